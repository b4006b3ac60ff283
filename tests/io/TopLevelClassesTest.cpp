// The save and the loader over the program's own top-level classes and their
// global registries. Every test deletes the objects it made or loaded.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "io/EmergencySave.h"
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"

#include "support/ConsoleCapture.h"
#include "support/DigitPattern.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Tessera;

namespace {

// A top-level class without an element body of its own, saved as its element
// with one parameter and one option at level 1.
template <class Base>
class SavedAs : public Base {
public:
    // The first two arguments are the element to write and the object's name; the rest go to the
    // base constructor. That is why "run" appears twice for a MonteCarloObj.
    template <class... BaseArguments>
    SavedAs(std::string elementName, const std::string& name, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), elementName_(std::move(elementName))
    {
        // Static, so the names stay valid for as long as an option could refer to them.
        static const std::string optionName = "Use Dynamical Occupancy Correction";
        static const std::string choiceNames[] = {"No", "Yes"};
        option_.Init(2, &optionName, choiceNames);
        // Selects "Yes", the choice that ElementOf expects in the text.
        option_.SetChoice(1);
        this->SetName(name);
    }

    // The parameter and the option do not end their own line, so a line break follows each of
    // them. The result has to match ElementOf character by character when indent is 1.
    void WriteXML(std::ostream& os, int indent) const override
    {
        XMLCrystTag tag(elementName_);
        tag.AppendAttribute("Name", this->GetName());
        WriteIndent(os, indent);
        os << tag << '\n';
        x_.WriteXML(os, indent + 1);
        os << '\n';
        option_.WriteXML(os, indent + 1);
        os << '\n';
        // The same tag object is written again as the end tag, which leaves out its attributes.
        tag.SetEndTag(true);
        WriteIndent(os, indent);
        os << tag << '\n';
    }

private:
    std::string elementName_;
    float value_ = 0.5f;
    // Built from the address of value_, which is declared before it and so already holds 0.5.
    RefinablePar x_{"x", &value_, 0, 1, ParTypeRoot, 0, true, false, true, false, 1, 1};
    RefObjOpt option_;
};

// The expected text at level 1: two blanks before the element and four before its contents. A
// change to SavedAs::WriteXML must be repeated here.
std::string ElementOf(const std::string& element, const std::string& name)
{
    return "  <" + element + " Name=\"" + name + "\">\n"
           "    <Par Refined=\"1\" Limited=\"1\" Min=\"0\" Max=\"1\" Name=\"x\">0.5</Par>\n"
           "    <Option Name=\"Use Dynamical Occupancy Correction\" Choice=\"1\" ChoiceName=\"Yes\"/>\n"
           "  </" + element + ">\n";
}

// A new object of a class that writes its own element.
template <class T>
T* NewNamed(const std::string& name)
{
    T* obj = new T;
    obj->SetName(name);
    return obj;
}

// Uses level 1 because that is the depth of a top-level object inside the root element of a save.
std::string ElementText(const RefinableObj& obj)
{
    std::ostringstream text;
    obj.WriteXML(text, 1);
    return text.str();
}

} // namespace

TEST(SaveFileOfTheProgram, WritesEachTopLevelClassInRegistryOrder)
{
    ScopedWorkDir dir;
    NewTopLevelObjects made;
    // The objects are made in a mixed order on purpose. The save must group them as crystals,
    // single-crystal data, patterns and optimizers, and keep the order of creation within a class:
    // "first" before "second".
    new SavedAs<MonteCarloObj>("GlobalOptimObj", "run", "run");
    new SavedAs<Crystal>("Crystal", "first");
    const PowderPattern* pattern = NewNamed<PowderPattern>("pattern");
    const DiffractionDataSingleCrystal* data = NewNamed<DiffractionDataSingleCrystal>("data");
    new SavedAs<Crystal>("Crystal", "second");
    ASSERT_TRUE(SaveAllObjectsToXML("all.xml").ok);
    const std::string content = ReadFileText("all.xml");
    // Skips the root start tag with its attributes. The first quote, bracket and line break in a
    // row end that tag, and 3 is their length.
    const std::size_t body = content.find("\">\n") + 3;
    EXPECT_EQ(content.substr(body), ElementOf("Crystal", "first") + ElementOf("Crystal", "second") +
                                        ElementText(*data) + ElementText(*pattern) +
                                        ElementOf("GlobalOptimObj", "run") + "</Tessera>");
    // Needs xmllint on the path; it exits with 0 when the file is well formed.
    EXPECT_EQ(std::system("xmllint --noout all.xml"), 0) << content;

    const LoadResult loaded = LoadAllObjectsFromXML("all.xml");
    EXPECT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loaded.created, 5);
    // The originals still exist, so each count doubles: two crystals become 4, and the single
    // object of each other class becomes 2.
    EXPECT_EQ(made.Counts(), (std::vector<long>{4, 2, 2, 2}));
}

TEST(SaveFileOfTheProgram, LoadsEachKnownTopLevelElement)
{
    // New crystals, single-crystal data sets, powder patterns and optimizers.
    const std::vector<std::pair<std::string, std::vector<long>>> cases = {
        {"<Tessera></Tessera><GlobalOptimObj Name=\"a\"></GlobalOptimObj>", {0, 0, 0, 1}},
        {"<Tessera><Unknown><Crystal Name=\"a\"></Crystal></Unknown></Tessera>", {1, 0, 0, 0}},
        {"<Tessera></Crystal></DiffractionDataSingleCrystal></PowderPattern></GlobalOptimObj></Tessera>",
         {0, 0, 0, 0}},
        {"<Tessera><Crystal Name=\"a\"/><DiffractionDataSingleCrystal/><PowderPattern/><GlobalOptimObj/>"
         "</Tessera>",
         {1, 1, 1, 1}},
    };
    // Expected counts show that structure is not enforced: an element after the closing root tag
    // or inside an unknown one still loads, stray end tags create nothing, and an empty tag
    // creates an object.
    for (const auto& [text, counts] : cases) {
        NewTopLevelObjects made;
        std::istringstream in(text);
        const LoadResult result = LoadObjectsFromStream(in);
        EXPECT_TRUE(result.ok) << text << "\n" << result.message;
        EXPECT_EQ(made.Counts(), counts) << text;
        // The registry hands out base pointers, so the cast checks which class the loader really
        // made.
        for (OptimizationObj* obj : made.optimizers.Created()) {
            EXPECT_NE(dynamic_cast<MonteCarloObj*>(obj), nullptr) << text;
        }
    }
}

TEST(SaveFileOfTheProgram, LibraryErrorSavesEveryTopLevelObject)
{
    ScopedWorkDir dir;
    NewTopLevelObjects made;
    new SavedAs<Crystal>("Crystal", "crystal");
    NewNamed<DiffractionDataSingleCrystal>("data");
    NewNamed<PowderPattern>("pattern");
    new SavedAs<MonteCarloObj>("GlobalOptimObj", "run", "run");
    const std::vector<long> saved = made.Counts();
    ConsoleCapture console;
    // Constructing the exception is enough to trigger the save; it is never thrown. The console is
    // captured just before, so its text holds nothing but this report.
    TesseraException error("abc");
    const std::vector<std::string> files = dir.FileNames();
    ASSERT_EQ(files.size(), 1u);
    // Each # stands for one digit, as the name contains the time of the save.
    EXPECT_TRUE(MatchesDigitPattern(files[0], "Tessera####-##-##_##-##-##.xml")) << files[0];
    EXPECT_EQ(console.Text(), "Meridian ++ exception thrown!!\n  Message: abc\n"
                              "Attempting to save Tessera++ environment to file:" + files[0] + "\n");

    const LoadResult loaded = LoadAllObjectsFromXML(files[0]);
    EXPECT_TRUE(loaded.ok) << loaded.message;
    // Loading adds one copy of every saved object to the originals, which are still registered.
    EXPECT_EQ(made.Counts(), (std::vector<long>{2 * saved[0], 2 * saved[1], 2 * saved[2], 2 * saved[3]}));
}

TEST(SaveFileOfTheProgram, EmergencySavesWhileAnotherThreadAddsOptimizers)
{
    ScopedWorkDir dir;
    NewMembers<OptimizationObj> optimizers(OptimizationObjRegistry);
    ConsoleCapture console;
    // The thread registers optimizers while the loop below constructs exceptions, and each of
    // those walks the same registry to save it. How the two interleave differs between runs.
    std::thread adding([] {
        for (int i = 0; i < 2000; ++i) new MonteCarloObj("added");
    });
    for (int i = 0; i < 50; ++i) TesseraException error("while adding");
    // Must come before the count, which is 2000 only once the thread has finished.
    adding.join();
    EXPECT_EQ(optimizers.Count(), 2000);
    EXPECT_EQ(console.Text().find("Sorry"), std::string::npos) << console.Text();
}
