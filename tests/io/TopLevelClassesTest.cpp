// The save and the loader over the program's own registries and classes.
#include "io/EmergencySave.h"
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "optim/MonteCarloObj.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"

#include "support/ConsoleCapture.h"
#include "support/DigitPattern.h"
#include "support/FileText.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Tessera;

namespace {

// An optimizer that saves itself as a GlobalOptimObj element with one
// parameter and its first option.
class SavedOptimizer : public MonteCarloObj {
public:
    explicit SavedOptimizer(const std::string& name) : MonteCarloObj(name) {}

    void WriteXML(std::ostream& os, int indent) const override
    {
        XMLCrystTag tag("GlobalOptimObj");
        tag.AppendAttribute("Name", GetName());
        WriteIndent(os, indent);
        os << tag << '\n';
        weight_.WriteXML(os, indent + 1);
        os << '\n';
        GetOption(0).WriteXML(os, indent + 1);
        os << '\n';
        tag.SetEndTag(true);
        WriteIndent(os, indent);
        os << tag << '\n';
    }

private:
    float value_ = 0.5f;
    RefinablePar weight_{"Weight", &value_, 0, 1, ParTypeRoot, 0, true, false, true, false, 1, 1};
};

// Deletes, when it goes, every optimizer registered after its construction.
class NewOptimizers {
public:
    NewOptimizers() : before_(OptimizationObjRegistry.Snapshot()) {}
    ~NewOptimizers()
    {
        for (OptimizationObj* obj : Created()) delete obj;
    }
    NewOptimizers(const NewOptimizers&) = delete;
    NewOptimizers& operator=(const NewOptimizers&) = delete;

    std::vector<OptimizationObj*> Created() const
    {
        std::vector<OptimizationObj*> created;
        for (OptimizationObj* obj : OptimizationObjRegistry.Snapshot()) {
            if (std::find(before_.begin(), before_.end(), obj) == before_.end()) created.push_back(obj);
        }
        return created;
    }
    long Count() const { return long(Created().size()); }

private:
    std::vector<OptimizationObj*> before_;
};

const std::string element =
    "  <GlobalOptimObj Name=\"NAME\">\n"
    "    <Par Refined=\"1\" Limited=\"1\" Min=\"0\" Max=\"1\" Name=\"Weight\">0.5</Par>\n"
    "    <Option Name=\"Algorithm\" Choice=\"1\" ChoiceName=\"Parallel Tempering\"/>\n"
    "  </GlobalOptimObj>\n";

std::string ElementOf(const std::string& name)
{
    std::string text = element;
    return text.replace(text.find("NAME"), 4, name);
}

} // namespace

TEST(SaveFileOfTheProgram, SavesAndLoadsTheOptimizers)
{
    ScopedWorkDir dir;
    NewOptimizers optimizers;
    new SavedOptimizer("first");
    new SavedOptimizer("second");
    ASSERT_TRUE(SaveAllObjectsToXML("all.xml").ok);
    const std::string content = ReadFileText("all.xml");
    const std::size_t body = content.find("\">\n") + 3;
    EXPECT_EQ(content.substr(body), ElementOf("first") + ElementOf("second") + "</Tessera>");
    EXPECT_EQ(std::system("xmllint --noout all.xml"), 0) << content;

    const LoadResult loaded = LoadAllObjectsFromXML("all.xml");
    EXPECT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loaded.created, 2);
    EXPECT_EQ(optimizers.Count(), 4);
}

TEST(SaveFileOfTheProgram, LoadsAGlobalOptimObjElementAsAMonteCarloObject)
{
    const std::vector<std::pair<std::string, long>> cases = {
        {"<Tessera></Tessera><GlobalOptimObj Name=\"a\"></GlobalOptimObj>", 1},
        {"<Tessera><GlobalOptimObj Name=\"a\"/><Other/><GlobalOptimObj/></Tessera>", 2},
        {"<Tessera></GlobalOptimObj></Tessera>", 0},
    };
    for (const auto& [text, count] : cases) {
        NewOptimizers optimizers;
        std::istringstream in(text);
        const LoadResult result = LoadObjectsFromStream(in);
        EXPECT_TRUE(result.ok) << text << "\n" << result.message;
        EXPECT_EQ(optimizers.Count(), count) << text;
        for (OptimizationObj* obj : optimizers.Created()) {
            EXPECT_NE(dynamic_cast<MonteCarloObj*>(obj), nullptr) << text;
        }
    }
}

TEST(SaveFileOfTheProgram, LibraryErrorSavesEveryOptimizer)
{
    ScopedWorkDir dir;
    NewOptimizers optimizers;
    new SavedOptimizer("first");
    new SavedOptimizer("second");
    const long saved = OptimizationObjRegistry.GetCount();
    ConsoleCapture console;
    TesseraException error("abc");
    const std::vector<std::string> files = dir.FileNames();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(MatchesDigitPattern(files[0], "Tessera####-##-##_##-##-##.xml")) << files[0];
    EXPECT_EQ(console.Text(), "Meridian ++ exception thrown!!\n  Message: abc\n"
                              "Attempting to save Tessera++ environment to file:" + files[0] + "\n");
    const LoadResult loaded = LoadAllObjectsFromXML(files[0]);
    EXPECT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loaded.created, saved);
}

TEST(SaveFileOfTheProgram, EmergencySavesWhileAnotherThreadAddsOptimizers)
{
    ScopedWorkDir dir;
    NewOptimizers optimizers;
    ConsoleCapture console;
    std::thread adding([] {
        for (int i = 0; i < 2000; ++i) new MonteCarloObj("added");
    });
    for (int i = 0; i < 50; ++i) TesseraException error("while adding");
    adding.join();
    EXPECT_EQ(optimizers.Count(), 2000);
    const std::string text = console.Text();
    EXPECT_EQ(text.find("Sorry"), std::string::npos);
}
