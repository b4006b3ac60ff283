/*
 * Writes a Monte Carlo optimizer as a GlobalOptimObj element and loads such elements back,
 * checking options, ranges, references and cost functions. A Session holds the crystal, the
 * pattern and the optimizer; it must exist before Load is called, because the element's references
 * are resolved by class and name against live objects. Written turns an optimizer into text, Load
 * turns text into a second optimizer, and Entries reduces the cost functions to plain values that
 * can be compared.
 */
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "io/SaveFile.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"

#include "support/ConsoleCapture.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Replaces the exception's save in the tests that expect an error, so that raising it writes no
// file.
bool NoEmergencySave() { return true; }

// What Session's optimizer writes at level 1. Session sets no options or ranges, so those lines
// show the values a new optimizer starts with. The text is compared byte for byte, including the
// spelling of each FunctionName, so a changed description must be changed here too.
const std::string Golden =
    "  <GlobalOptimObj Name=\"MC\">\n"
    "    <Option Name=\"Algorithm\" Choice=\"1\" ChoiceName=\"Parallel Tempering\"/>\n"
    "    <Option Name=\"Temperature Schedule\" Choice=\"4\" ChoiceName=\"Smart\"/>\n"
    "    <TempMaxMin>1 1e-06</TempMaxMin>\n"
    "    <Option Name=\"Displacement Amplitude Schedule\" Choice=\"3\" ChoiceName=\"Exponential\"/>\n"
    "    <MutationMaxMin>8 0.125</MutationMaxMin>\n"
    "    <RefinedObject ObjectType=\"Crystal\" ObjectName=\"C\"/>\n"
    "    <RefinedObject ObjectType=\"PowderPattern\" ObjectName=\"P\"/>\n"
    "    <CostFunction ObjectType=\"Crystal\" ObjectName=\"C\" FunctionId=\"0\" "
    "FunctionName=\"Anti-bump, pro-merge cost function\" Weight=\"1\"/>\n"
    "    <CostFunction ObjectType=\"PowderPattern\" ObjectName=\"P\" FunctionId=\"1\" "
    "FunctionName=\"weigthed R-factor (best scale)\" Weight=\"1\"/>\n"
    "  </GlobalOptimObj>\n";

// Removes two blanks from the start of every line: the element one level up.
std::string OneLevelUp(const std::string& text)
{
    std::string result;
    std::istringstream lines(text);
    // Each line needs at least two characters, since substr(2) throws on a shorter one. Every line
    // gets a newline back, so the result ends in one.
    for (std::string line; std::getline(lines, line);) result += line.substr(2) + "\n";
    return result;
}

std::string Written(const OptimizationObj& optimizer, int level = 1)
{
    std::ostringstream out;
    optimizer.WriteXML(out, level);
    return out.str();
}

// An empty crystal "C" and an empty pattern "P", and the optimizer "MC"
// refining both with their cost functions 0 and 1 at weight 1.
struct Session {
    // Must stay the first member: members are initialized in this order, so it is already in place
    // when the three objects are made. Load relies on it listing "MC" as the first optimizer.
    NewTopLevelObjects made;
    Crystal* crystal = new Crystal;
    PowderPattern* pattern = new PowderPattern;
    MonteCarloObj* optimizer = new MonteCarloObj("MC");

    Session()
    {
        crystal->SetName("C");
        pattern->SetName("P");
        // The order of these calls is the order of the RefinedObject and CostFunction lines in
        // Golden: first the crystal, then the pattern.
        optimizer->AddObjectToOptimize(*crystal);
        optimizer->AddObjectToOptimize(*pattern);
        optimizer->AddWeightedCostFunction(*crystal, 0, 1);
        optimizer->AddWeightedCostFunction(*pattern, 1, 1);
    }
};

// The optimizer that a file holding the objects of `session` and this
// element loads, or null.
MonteCarloObj* Load(const Session& session, const std::string& element, LoadResult& result)
{
    std::istringstream in("<Tessera>\n" + element + "</Tessera>");
    result = LoadObjectsFromStream(in);
    // The list holds Session's "MC" and the optimizer just loaded, so exactly two are expected and
    // the new one is the last. A further Load in the same session gives null unless the earlier
    // result was deleted. A load that failed can still return an optimizer, so callers check the
    // result separately.
    const std::vector<OptimizationObj*> created = session.made.optimizers.Created();
    return created.size() == 2 ? dynamic_cast<MonteCarloObj*>(created.back()) : nullptr;
}

// One cost function as plain values, naming its object by class and name, so that an expected list
// can be written down literally.
struct Entry {
    std::string type;
    std::string name;
    long id;
    float weight;
};

std::vector<Entry> Entries(const OptimizationObj& optimizer)
{
    std::vector<Entry> entries;
    for (long i = 0; i < optimizer.GetCostFunctionCount(); ++i) {
        const RefinableObj& obj = optimizer.GetCostFunctionObject(i);
        entries.push_back({obj.GetObjectType(), obj.GetName(), optimizer.GetCostFunctionId(i),
                           optimizer.GetCostFunctionWeight(i)});
    }
    return entries;
}

// Weights are compared exactly. That works because the tests use values such as 0.25, 0.5 and
// small whole numbers, which a float holds without rounding.
bool operator==(const Entry& a, const Entry& b)
{
    return a.type == b.type && a.name == b.name && a.id == b.id && a.weight == b.weight;
}

// Lets a failed comparison print an entry as readable text, such as Crystal:C:0:0.5.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.type << ":" << e.name << ":" << e.id << ":" << e.weight;
}

// The attributes come as ready text, so that a test can leave out or garble FunctionId and Weight.
std::string CostLine(const std::string& type, const std::string& name, const std::string& attributes)
{
    return "<CostFunction ObjectType=\"" + type + "\" ObjectName=\"" + name + "\" " + attributes + "/>\n";
}

} // namespace

TEST(GlobalOptimObjXml, WritesTheElementAndPrintsItAtLevelZero)
{
    Session session;
    EXPECT_EQ(Written(*session.optimizer), Golden);

    ConsoleCapture console;
    session.optimizer->Print();
    // Print gives the element at level 0, that is Golden with two blanks fewer on each line.
    EXPECT_EQ(console.Text(), OneLevelUp(Golden));

    // Read back, it writes the same: options, ranges and references survive.
    LoadResult result;
    MonteCarloObj* loaded = Load(session, Golden, result);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Written(*loaded), Golden);
}

TEST(GlobalOptimObjXml, ReadsBackObjectsCostFunctionsOptionsAndRanges)
{
    ConsoleCapture console;
    Session session;
    MonteCarloObj& mc = *session.optimizer;
    // Gives the pattern a second cost function, so one object has to come back under two entries.
    mc.AddWeightedCostFunction(*session.pattern, 3, 0.25f);
    // Moves all three options and all four range ends away from the values in Golden. A reader
    // that skipped one would leave a new optimizer's own value there and fail the checks below.
    mc.GetOption(0).SetChoice(MonteCarloObj::SimulatedAnnealing);
    mc.GetOption(1).SetChoice(3);  // Exponential
    mc.GetOption(2).SetChoice(4);  // Smart
    mc.SetTemperatureMax(0.1f);
    mc.SetTemperatureMin(1e-4f);
    mc.SetAmplitudeMax(4);
    mc.SetAmplitudeMin(0.1f);

    // Whatever the file says as FunctionName, the id decides.
    std::string text = Written(mc);
    const std::string description = "FunctionName=\"weigthed R-factor (best scale)\"";
    // Changes only the first place where the description occurs. The final comparison with the
    // text of mc shows that the edited name is not kept: the loaded optimizer writes the
    // description that belongs to the id.
    text.replace(text.find(description), description.size(), "FunctionName=\"edited by hand\"");

    LoadResult result;
    MonteCarloObj* loaded = Load(session, text, result);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(loaded->GetName(), "MC");
    for (long i = 0; i < 3; ++i) EXPECT_EQ(loaded->GetOption(i).GetChoice(), mc.GetOption(i).GetChoice()) << i;
    // The exact comparison holds although the file has only six significant digits: 0.1f is
    // written as 0.1, which parses to the same float.
    EXPECT_EQ(loaded->GetTemperatureMax(), 0.1f);
    EXPECT_EQ(loaded->GetTemperatureMin(), 1e-4f);
    EXPECT_EQ(loaded->GetAmplitudeMax(), 4.0f);
    EXPECT_EQ(loaded->GetAmplitudeMin(), 0.1f);
    ASSERT_EQ(loaded->GetRefinedObjects().GetCount(), 2);
    EXPECT_EQ(loaded->GetRefinedObjects().Get(0), session.crystal);
    EXPECT_EQ(loaded->GetRefinedObjects().Get(1), session.pattern);
    EXPECT_EQ(Entries(*loaded), Entries(mc));
    // Entries compares only class and name, so this checks that the third entry refers to the very
    // same pattern.
    EXPECT_EQ(&loaded->GetCostFunctionObject(2), session.pattern);
    EXPECT_EQ(Written(*loaded), Written(mc));
}

TEST(GlobalOptimObjXml, TellsObjectsOfOneNameApartByTheirClass)
{
    ConsoleCapture console;
    Session session;
    // With both objects called "X", only ObjectType can tell them apart. The element also lists
    // them in the reverse of Session's order, and the loaded optimizer must keep the order of the
    // element.
    session.crystal->SetName("X");
    session.pattern->SetName("X");
    const std::string element = "<GlobalOptimObj Name=\"m\">\n"
                                "<RefinedObject ObjectType=\"PowderPattern\" ObjectName=\"X\"/>\n"
                                "<RefinedObject ObjectType=\"Crystal\" ObjectName=\"X\"/>\n" +
                                CostLine("PowderPattern", "X", "FunctionId=\"1\" Weight=\"2\"") +
                                CostLine("Crystal", "X", "FunctionId=\"0\" Weight=\"3\"") + "</GlobalOptimObj>\n";
    LoadResult result;
    MonteCarloObj* loaded = Load(session, element, result);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRefinedObjects().Get(0), session.pattern);
    EXPECT_EQ(loaded->GetRefinedObjects().Get(1), session.crystal);
    EXPECT_EQ(Entries(*loaded), (std::vector<Entry>{{"PowderPattern", "X", 1, 2}, {"Crystal", "X", 0, 3}}));
}

TEST(GlobalOptimObjXml, SkipsCostFunctionsItCannotAddWithAWarning)
{
    ConsoleCapture console;
    Session session;
    struct Case {
        std::string attributes;
        std::string warning;  // empty: the entry loads
        Entry entry;
    };
    // An id that is out of range, negative, unreadable or absent drops the entry with a warning.
    // The weight is treated more mildly: an absent one becomes 1 silently, and an unreadable one
    // such as "heavy" becomes 1 with a warning, but the entry stays.
    const std::vector<Case> cases = {
        {"FunctionId=\"99\" Weight=\"1\"", "PowderPattern \"P\": no cost function FunctionId=\"99\"", {}},
        {"FunctionId=\"-1\" Weight=\"1\"", "PowderPattern \"P\": no cost function FunctionId=\"-1\"", {}},
        {"FunctionId=\"x\" Weight=\"1\"", "PowderPattern \"P\": no cost function FunctionId=\"x\"", {}},
        {"Weight=\"1\"", "PowderPattern \"P\": no cost function FunctionId=\"\"", {}},
        {"FunctionId=\"2\"", "", {"PowderPattern", "P", 2, 1}},
        {"FunctionId=\"2\" Weight=\"heavy\"", "PowderPattern \"P\" FunctionId=\"2\": cannot read Weight=\"heavy\"",
         {"PowderPattern", "P", 2, 1}},
    };
    for (const Case& c : cases) {
        const std::string element = "<GlobalOptimObj Name=\"m\">\n" +
                                    CostLine("PowderPattern", "P", c.attributes) +
                                    CostLine("Crystal", "C", "FunctionId=\"0\" Weight=\"0.5\"") +
                                    "</GlobalOptimObj>\n";
        LoadResult result;
        MonteCarloObj* loaded = Load(session, element, result);
        ASSERT_TRUE(result.ok) << c.attributes << ": " << result.message;
        ASSERT_NE(loaded, nullptr);
        std::vector<Entry> expected;
        if (!c.entry.type.empty()) expected.push_back(c.entry);
        expected.push_back({"Crystal", "C", 0, 0.5f});
        EXPECT_EQ(Entries(*loaded), expected) << c.attributes;
        if (c.warning.empty()) {
            EXPECT_TRUE(result.warnings.empty()) << c.attributes;
        } else {
            ASSERT_EQ(result.warnings.size(), 1u) << c.attributes;
            EXPECT_NE(result.warnings[0].find(c.warning), std::string::npos) << result.warnings[0];
        }
        // Load accepts exactly two optimizers in the session, so the one from this round must be
        // gone before the next.
        delete loaded;
    }
}

TEST(GlobalOptimObjXml, KeepsTwentyCostFunctions)
{
    ConsoleCapture console;
    Session session;
    std::string element = "<GlobalOptimObj Name=\"m\">\n";
    // Writes 21 entries with the weights 0 to 20, so that a weight tells which entry was kept.
    for (int i = 0; i < 21; ++i) element += CostLine("Crystal", "C", "FunctionId=\"0\" Weight=\"" + std::to_string(i) + "\"");
    element += "</GlobalOptimObj>\n";
    LoadResult result;
    MonteCarloObj* loaded = Load(session, element, result);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetCostFunctionCount(), 20);
    // The last entry kept has weight 19, so the entry refused is the twenty-first, with weight 20,
    // and no earlier one was pushed out.
    EXPECT_EQ(loaded->GetCostFunctionWeight(19), 19.0f);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("already 20 cost functions"), std::string::npos) << result.warnings[0];
}

TEST(GlobalOptimObjXml, FailsOnAReferenceToNoObjectKeepingWhatCameBefore)
{
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    ConsoleCapture console;
    Session session;
    // The second reference asks for a crystal named "P". That name belongs to the pattern, so the
    // search by class and name must fail. The first reference is valid and comes before it, so it
    // must survive.
    const std::string element = "<GlobalOptimObj Name=\"m\">\n"
                                "<RefinedObject ObjectType=\"Crystal\" ObjectName=\"C\"/>\n"
                                "<RefinedObject ObjectType=\"Crystal\" ObjectName=\"P\"/>\n"
                                "</GlobalOptimObj>\n";
    LoadResult result;
    MonteCarloObj* loaded = Load(session, element, result);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("element GlobalOptimObj \"m\": ObjRegistry<T>::Find(P,Crystal): Not found !!"),
              std::string::npos)
        << result.message;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetRefinedObjects().GetCount(), 1);
    EXPECT_EQ(loaded->GetRefinedObjects().Get(0), session.crystal);
}

TEST(GlobalOptimObjXml, WriterLeavesOutACostFunctionItsObjectLacks)
{
    ConsoleCapture console;
    Session session;
    // The crystal has no cost function 7. Adding it is accepted all the same, and only the writer
    // leaves it out, which is why the text still equals Golden.
    session.optimizer->AddWeightedCostFunction(*session.crystal, 7, 1);
    // Must be alive before the optimizer is written, since it gathers the warnings given while it
    // exists.
    XmlWarningCollector warnings;
    EXPECT_EQ(Written(*session.optimizer), Golden);
    const std::vector<std::string> texts = warnings.Take();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("cost function 7 of Crystal \"C\""), std::string::npos) << texts[0];
}

TEST(OptimizationObj, CostFunctionOfAnObjectThatCannotPrepareLeavesNoEntry)
{
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    ConsoleCapture console;
    Session session;
    // A phase without a crystal cannot prepare its reflections.
    session.pattern->AddComponent(*new PowderPatternDiffraction);
    // Session could add this same function while the pattern was empty; with the new phase, the
    // preparation raises. The failed call has to undo itself: the count stays at Session's two
    // entries, and neither the pattern nor its phase may be left marked as in optimization.
    EXPECT_ANY_THROW(session.optimizer->AddWeightedCostFunction(*session.pattern, 1, 1));
    EXPECT_EQ(session.optimizer->GetCostFunctionCount(), 2);
    EXPECT_FALSE(session.pattern->IsInOptimization());
    EXPECT_FALSE(session.pattern->GetComponents().Get(0)->IsInOptimization());
}
