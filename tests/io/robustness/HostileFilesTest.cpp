// Hand-edited and hostile save files: each edit of the compact session loads
// to the expected result and leaves nothing registered once deleted; every
// kept fuzz finding loads to an end; the fuzz seeds hold every element.
#include "diffraction/PowderPattern.h"
#include "io/SaveFile.h"
#include "model/Crystal.h"
#include "optim/OptimizationObj.h"

#include "ProgramLoad.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

bool NoEmergencySave() { return true; }

// Reached from the test data directory through "..": it holds the regressions, the load seeds and
// the dictionary read below.
const std::string fuzzDir = std::string(ORRERY_TEST_DATA_DIR) + "/../io/fuzz";

// The text with `insert` placed before the first occurrence of `before`.
std::string Inserted(const std::string& text, const std::string& before, const std::string& insert)
{
    const std::size_t at = text.find(before);
    EXPECT_NE(at, std::string::npos) << before;
    return at == std::string::npos ? text : text.substr(0, at) + insert + text.substr(at);
}

// Joins count pieces; each gets its index, from 0 on, so that the pieces can carry different
// names.
std::string Repeated(int count, const std::function<std::string(int)>& piece)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += piece(i);
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// Holds the compact session as text. gtest builds the fixture anew for each test, and the edits
// work on copies, so each case starts from the unchanged file.
class HostileFiles : public ::testing::Test {
protected:
    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;
    std::string session_ = ReadFileText(CompactSessionFile());
};

TEST_F(HostileFiles, EditsOfTheCompactSessionLoadAsExpected)
{
    struct Case {
        std::string label;
        std::string text;
        bool ok;
        std::string says;  // in the message, or in a warning of a load that succeeds
        // Run on the loaded objects before they are deleted; null where the result and the message
        // are enough.
        std::function<void(NewTopLevelObjects&)> check;
    };
    // at(0) throws when the load made no such object, so the test fails instead of using an
    // invalid reference.
    const auto pattern = [](NewTopLevelObjects& made) -> PowderPattern& { return *made.patterns.Created().at(0); };
    const auto optimizer = [](NewTopLevelObjects& made) -> OptimizationObj& {
        return *made.optimizers.Created().at(0);
    };
    // The first three cases load with a warning and without the part that was refused; the other
    // five fail. Each names a text that the message or a warning has to contain.
    const std::vector<Case> cases = {
        {"a cost function the object lacks", Edited(session_, "FunctionId=\"1\"", "FunctionId=\"99\""), true,
         "no cost function FunctionId=\"99\"",
         [&](NewTopLevelObjects& made) { EXPECT_EQ(optimizer(made).GetCostFunctionCount(), 2); }},
        {"21 component references",
         Inserted(session_, "    <IobsSigmaWeightList", Repeated(19, [](int i) {
                      // Names b0 to b18, each background standing just before the component that
                      // refers to it. With the two components of the session that makes 21, one
                      // over the limit of 20.
                      std::string name(1, 'b');
                      name += std::to_string(i);
                      return "<PowderPatternBackground Name=\"" + name + "\"></PowderPatternBackground>\n"
                             "<PowderPatternComponent Scale=\"1\" Name=\"" + name + "\"/>\n";
                  })),
         true, "already holds 20 components",
         [&](NewTopLevelObjects& made) { EXPECT_EQ(pattern(made).GetComponents().GetCount(), 20); }},
        {"21 cost functions",
         Inserted(session_, "  </GlobalOptimObj>", Repeated(18, [](int) {
                      // The session has three cost functions, of which the first case keeps two;
                      // 18 more make 21, so the last one is refused.
                      return "<CostFunction ObjectType=\"Crystal\" ObjectName=\"PbSO4\" FunctionId=\"0\"/>\n";
                  })),
         true, "already 20 cost functions",
         [&](NewTopLevelObjects& made) { EXPECT_EQ(optimizer(made).GetCostFunctionCount(), 20); }},
        {"a grid step that is no number", Edited(session_, "TThetaStep=\"0.4\"", "TThetaStep=\"nan\""), false,
         "2theta step must be positive: nan",
         [&](NewTopLevelObjects& made) { EXPECT_EQ(pattern(made).GetPointCount(), 0); }},
        {"an unknown element symbol", Edited(session_, "Symbol=\"Pb\"", "Symbol=\"Xx\""), false, "Xx", nullptr},
        {"an unknown space group", Edited(session_, "SpaceGroup=\"P n m a\"", "SpaceGroup=\"P 99\""), false,
         "P 99", nullptr},
        {"a bond to a later row",
         Edited(session_, "<ZAtom Name=\"O2\" ScattPow=\"O\" BondAtom=\"S\"",
                  "<ZAtom Name=\"O2\" ScattPow=\"O\" BondAtom=\"O3\""),
         false, "O3", nullptr},
        {"a data set on a missing crystal",
         Edited(session_, "<DiffractionDataSingleCrystal Name=\"SX\" Crystal=\"PbSO4\"",
                  "<DiffractionDataSingleCrystal Name=\"SX\" Crystal=\"Nowhere\""),
         false, "Nowhere", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to exist before the load, as it tells the objects made from then on from those
        // already there.
        NewTopLevelObjects made;
        std::istringstream in(c.text);
        const LoadResult result = LoadObjectsFromStream(in);
        EXPECT_EQ(result.ok, c.ok) << result.message;
        // A failed load reports in its message, a successful one in its warnings; joined, one
        // search covers both.
        std::string said = result.message;
        for (const std::string& warning : result.warnings) said += "\n" + warning;
        EXPECT_TRUE(Contains(said, c.says)) << said;
        if (c.check) c.check(made);
        // Also holds for the failed loads: what was read before the error must not stay
        // registered.
        EXPECT_TRUE(made.DeleteAllAndCheck());
    }
}

TEST_F(HostileFiles, KeptFuzzFindingsLoadToAnEnd)
{
    long files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzDir + "/regressions")) {
        SCOPED_TRACE(entry.path().string());
        // The result is ignored, as a finding may load or fail; LoadIntoProgram itself checks that
        // the count of created objects agrees and that none stays registered.
        LoadIntoProgram(ReadFileText(entry.path()));
        ++files;
    }
    // Without this, an empty directory would pass with nothing tested.
    EXPECT_GT(files, 0);
}

// Every element of the format occurs in a fuzz seed, and every seed loads.
TEST_F(HostileFiles, FuzzSeedsHoldEveryElementAndLoad)
{
    std::vector<std::string> seeds = {std::string(ORRERY_TEST_DATA_DIR) + "/io/save-seed.xml", CompactSessionFile()};
    for (const auto& entry : std::filesystem::directory_iterator(fuzzDir + "/seeds/load")) {
        seeds.push_back(entry.path());
    }
    std::string all;
    for (const std::string& seed : seeds) {
        SCOPED_TRACE(seed);
        const std::string text = ReadFileText(seed);
        all += text;
        // The hand-made seed names a crystal it reads without its name.
        Crystal cimetidine(10.3f, 18.8f, 6.82f, 1.5707964f, 1.8570697f, 1.5707964f, "P 21/c", "Cimetidine");
        // Made after cimetidine, so that this local crystal is not taken for one the load created
        // and deleted with them.
        NewTopLevelObjects made;
        std::istringstream in(text);
        const LoadResult result = LoadObjectsFromStream(in);
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_TRUE(made.DeleteAllAndCheck());
    }
    // Kept by hand: a new element of the format is checked only once it is added here.
    const std::vector<std::string> elements = {
        "Tessera", "Crystal", "Par", "Option", "ScatteringPowerAtom", "RGBColour", "Atom", "AntiBumpDistance",
        "ZScatterer", "ZAtom", "PivotAtom", "Radiation", "LinearPolarRate", "DiffractionDataSingleCrystal",
        "MaxSinThetaOvLambda", "HKLIobsSigmaWeightList", "PowderPattern", "PowderPatternBackground",
        "TThetaIntensityList", "PowderPatternComponent", "IobsSigmaWeightList", "Exclude2Theta",
        "PowderPatternCrystal", "TextureMarchDollase", "TexturePhaseMarchDollase", "GlobalOptimObj", "TempMaxMin",
        "MutationMaxMin", "RefinedObject", "CostFunction"};
    const std::string dictionary = ReadFileText(fuzzDir + "/xml.dict");
    for (const std::string& element : elements) {
        // The blank or ">" ends the name, otherwise <PowderPatternBackground would satisfy
        // PowderPattern; the closing quote does the same in the dictionary.
        EXPECT_TRUE(Contains(all, "<" + element + " ") || Contains(all, "<" + element + ">")) << element;
        EXPECT_TRUE(Contains(dictionary, "\"<" + element + "\"")) << element;
    }
}
