// A file may ask for sizes that exhaust memory: reflection lists over a huge
// (h, k, l) box, profile matrices, lists of millions of rows. Each is refused
// with a message before anything large is allocated.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "io/ElementText.h"
#include "io/SaveFile.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"
#include "refinable/TesseraException.h"

#include "diffraction/AtomicStructure.h"
#include "support/ConsoleCapture.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Exceptions are expected throughout these tests. With this function installed they do not write a
// save file.
bool NoEmergencySave() { return true; }

// Sets a process-wide limit for its lifetime.
class ScopedLimit {
public:
    // The setter installs the new limit and returns the one it replaces, which is kept for the
    // destructor.
    ScopedLimit(long (*set)(long), long limit) : set_(set), previous_(set(limit)) {}
    // Runs when a failed ASSERT leaves the test early or an exception passes through, so a tiny
    // limit does not reach the tests that follow.
    ~ScopedLimit() { set_(previous_); }
    // A copy would restore the old limit a second time, possibly while another limit is meant to
    // be in force.
    ScopedLimit(const ScopedLimit&) = delete;
    ScopedLimit& operator=(const ScopedLimit&) = delete;

private:
    long (*set_)(long);
    long previous_;
};

// Each row ends with a line break, and a count of 0 gives an empty string.
std::string Rows(int count, const std::string& row)
{
    std::string rows;
    for (int i = 0; i < count; ++i) rows += row + "\n";
    return rows;
}

// A pattern "P" with one phase on the crystal, observed from 2theta0 in steps
// of 0.02 degrees, and an optimizer with its cost function when asked.
std::string PatternFile(const std::string& crystal, float wavelength, float twoTheta0, int points,
                        bool withCostFunction)
{
    std::ostringstream text;
    // The phase is defined before the component that refers to it by name. The wavelength and
    // start angle come from the caller and decide how many reflections fall in range: a short
    // wavelength and a high angle give a huge list.
    text << "<Tessera>\n"
         << "<PowderPattern Name=\"P\">\n"
         << "<Radiation><Option Name=\"Radiation\" Choice=\"1\"/><Option Name=\"Spectrum\" Choice=\"0\"/>"
         << "<Par Refined=\"0\" Limited=\"0\" Min=\"0.01\" Max=\"20\" Name=\"Wavelength\">" << wavelength
         << "</Par></Radiation>\n"
         << "<PowderPatternCrystal Name=\"P phase\" Crystal=\"" << crystal << "\"></PowderPatternCrystal>\n"
         << "<PowderPatternComponent Scale=\"1\" Name=\"P phase\"/>\n"
         << "<IobsSigmaWeightList TThetaMin=\"" << twoTheta0 << "\" TThetaStep=\"0.02\">\n"
         << Rows(points, "1 1 1") << "</IobsSigmaWeightList>\n"
         << "</PowderPattern>\n";
    // The optimizer follows the pattern because its cost function refers to "P" by name. Loading
    // this element is also what makes the program generate the reflections, so a refusal is
    // reported for it.
    if (withCostFunction) {
        text << "<GlobalOptimObj Name=\"MC\">"
             << "<CostFunction ObjectType=\"PowderPattern\" ObjectName=\"P\" FunctionId=\"1\" Weight=\"1\"/>"
             << "</GlobalOptimObj>\n";
    }
    text << "</Tessera>";
    return text.str();
}

LoadResult Load(const std::string& text)
{
    std::istringstream in(text);
    return LoadObjectsFromStream(in);
}

Crystal* NewCubicCrystal(float a, const std::string& name)
{
    // The cell angles are in radians, so a right angle is pi/2.
    constexpr float right = std::numbers::pi_v<float> / 2;
    return new Crystal(a, a, a, right, right, right, "P1", name);
}

// The number that follows `before` in text.
long NumberAfter(const std::string& text, const std::string& before)
{
    // Returns -1 when the text is absent. Callers therefore check that the result is above 1
    // before they rely on it.
    const std::size_t at = text.find(before);
    return at == std::string::npos ? -1 : std::stol(text.substr(at + before.size()));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// Members are built in this order and destroyed in reverse, so the save function is already
// replaced and the console captured when the crystal is made. Files that say Crystal="PbSO4" refer
// to the crystal held here.
class SizeLimits : public ::testing::Test {
protected:
    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;
    AtomicStructure pbso4_{PbSO4};
};

TEST_F(SizeLimits, HklBoxesAboveTheLimitAreRefusedOnLoading)
{
    const std::string refusal = " exceed the limit of 5000000; reduce the 2theta range or the cell";
    // With a = 12 and a wavelength of 0.05, h alone reaches about 2 * 12 * 0.996 / 0.05 = 478, and
    // 478^3 is already 109 million. With a = 100 it reaches about 3985, whose cube no longer fits
    // in 32 bits, so the count must not overflow into a small number.
    for (const float a : {12.0f, 100.0f}) {
        NewTopLevelObjects made;
        NewCubicCrystal(a, "C");
        const LoadResult result = Load(PatternFile("C", 0.05f, 170, 1, true));
        EXPECT_FALSE(result.ok) << a;
        EXPECT_TRUE(Contains(result.message, "element GlobalOptimObj \"MC\": ScatteringData::GenHKLFullSpace(): "))
            << result.message;
        // The angle comes from the single point at 170 degrees plus one step of 0.02: 170.02 / 2 =
        // 85.01.
        EXPECT_TRUE(Contains(result.message, " hkl triples up to theta = 85.01" + refusal)) << result.message;
    }

    // PbSO4's own box at the limit loads; one triple less refuses it and
    // leaves the pattern out of every optimization.
    const std::string file = PatternFile("PbSO4", 1.5406f, 10, 2501, true);
    long triples = 0;
    {
        NewTopLevelObjects made;
        // A limit of 1 makes the load fail with a message that states the number of triples. The
        // test reads the number from there instead of fixing it in the code.
        const ScopedLimit limit(&ScatteringData::SetHklTripleLimit, 1);
        const LoadResult result = Load(file);
        triples = NumberAfter(result.message, "GenHKLFullSpace(): ");
        // Rejects the -1 of a message without the number, and makes sure that triples - 1 is still
        // a usable limit.
        ASSERT_GT(triples, 1) << result.message;
    }
    // The limit is inclusive: a box of exactly that many triples loads, and one more than allowed
    // is refused.
    for (const long limit : {triples, triples - 1}) {
        NewTopLevelObjects made;
        const ScopedLimit scoped(&ScatteringData::SetHklTripleLimit, limit);
        const LoadResult result = Load(file);
        EXPECT_EQ(result.ok, limit == triples) << limit << ": " << result.message;
        // The refused load still creates the pattern and the optimizer. These are ASSERTs because
        // the lines below index into both lists.
        ASSERT_EQ(made.patterns.Count(), 1);
        ASSERT_EQ(made.optimizers.Count(), 1);
        const OptimizationObj& optimizer = *made.optimizers.Created()[0];
        // A cost function that could not be prepared is not added to the optimizer.
        EXPECT_EQ(optimizer.GetCostFunctionCount(), limit == triples ? 1 : 0) << limit;
        PowderPattern& pattern = *made.patterns.Created()[0];
        // Checked in both passes: neither a completed load nor a refused one may leave the pattern
        // or its phase marked as being optimized.
        EXPECT_FALSE(pattern.IsInOptimization()) << limit;
        EXPECT_FALSE(pattern.GetComponents().Get(0)->IsInOptimization()) << limit;
    }
}

TEST_F(SizeLimits, ProfileMatricesAboveTheLimitAreRefusedBeforeTheyAreBuilt)
{
    const std::string file = PatternFile("PbSO4", 1.5406f, 10, 2501, true);
    long values = 0;
    {
        NewTopLevelObjects made;
        ASSERT_TRUE(Load(file).ok);
        // Set after the load, so that the refusal comes from computing the pattern and not from
        // reading it.
        const ScopedLimit limit(&PowderPatternDiffraction::SetProfileValueLimit, 1);
        try {
            made.patterns.Created()[0]->GetCalc();
            FAIL() << "a limit of 1 computed the pattern";
        } catch (const TesseraException& error) {
            const std::string text = error.what();
            // The size is rows times values per row. If both numbers are missing, -1 * -1 gives 1,
            // which the check for more than 1 below still rejects.
            values = NumberAfter(text, "needs ") * NumberAfter(text, " profile rows of ");
        }
        ASSERT_GT(values, 1);
    }
    NewTopLevelObjects made;
    ASSERT_TRUE(Load(file).ok);
    PowderPattern& pattern = *made.patterns.Created()[0];
    {
        const ScopedLimit limit(&PowderPatternDiffraction::SetProfileValueLimit, values - 1);
        try {
            pattern.GetCalc();
            FAIL() << "the pattern was computed";
        } catch (const TesseraException& error) {
            const std::string text = error.what();
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the message begins with the text.
            EXPECT_EQ(text.rfind("PowderPatternDiffraction::BuildProfileMatrix(): phase \"P phase\" needs ", 0), 0u)
                << text;
            EXPECT_TRUE(Contains(text, "above the limit of " + std::to_string(values - 1) +
                                           " values; use a coarser 2theta step or fewer reflections"))
                << text;
        }
    }
    // The same pattern that was refused above must now compute, so a refusal may not leave it half
    // built. The limit equals the size needed and is therefore just enough.
    const ScopedLimit limit(&PowderPatternDiffraction::SetProfileValueLimit, values);
    EXPECT_EQ(pattern.GetCalc().GetElementCount(), 2501);
}

TEST_F(SizeLimits, ListsOfMoreRowsThanTheLimitAreRefused)
{
    // Two separate limits are lowered: one for rows of lists in general and one for background
    // points.
    const ScopedLimit points(&SetListRowLimit, 100);
    const ScopedLimit background(&SetBackgroundRowLimit, 100);
    // One kind of list: the element name, a function that builds a whole file with a given number
    // of rows, one that reads back how many arrived, and the owner as the message names it.
    struct Case {
        std::string list;
        std::function<std::string(int)> file;
        std::function<long(NewTopLevelObjects&)> rowsLoaded;
        std::string owner;
    };
    const std::vector<Case> cases = {
        {"IobsSigmaWeightList",
         [](int rows) {
             return "<Tessera><PowderPattern Name=\"P\"><IobsSigmaWeightList TThetaMin=\"10\" TThetaStep=\"0.02\">" +
                    Rows(rows, "1 1 1") + "</IobsSigmaWeightList></PowderPattern></Tessera>";
         },
         [](NewTopLevelObjects& made) { return made.patterns.Created()[0]->GetPointCount(); }, "PowderPattern \"P\""},
        {"TThetaIntensityList",
         [](int rows) {
             std::string list;
             // Each point gets its own angle, from 10 up to 109 degrees for 100 rows.
             for (int i = 0; i < rows; ++i) list += std::to_string(10 + i) + " 100 0\n";
             return "<Tessera><PowderPattern Name=\"P\"><PowderPatternBackground Name=\"B\"><TThetaIntensityList>" +
                    list + "</TThetaIntensityList></PowderPatternBackground></PowderPattern></Tessera>";
         },
         [](NewTopLevelObjects& made) {
             // A background that failed to read is not kept.
             const auto created = made.unattachedComponents.Created();
             // After a refused list there may be no background at all, so the empty case is
             // handled before the first element is used and then counts as 0 rows.
             auto* background = created.empty() ? nullptr : dynamic_cast<PowderPatternBackground*>(created[0]);
             return background == nullptr ? 0 : background->GetPointCount();
         },
         "PowderPatternBackground \"B\""},
        {"HKLIobsSigmaWeightList",
         [](int rows) {
             std::string list;
             // h runs from 1 upwards, so each row is a different reflection and 100 rows give a
             // count of 100.
             for (int i = 0; i < rows; ++i) list += std::to_string(i + 1) + " 0 0 10 1 1\n";
             return "<Tessera><DiffractionDataSingleCrystal Name=\"D\" Crystal=\"PbSO4\"><HKLIobsSigmaWeightList>" +
                    list + "</HKLIobsSigmaWeightList></DiffractionDataSingleCrystal></Tessera>";
         },
         [](NewTopLevelObjects& made) { return made.singleCrystalData.Created()[0]->GetReflectionCount(); },
         "DiffractionDataSingleCrystal \"D\""},
    };
    for (const Case& c : cases) {
        for (const int rows : {101, 100}) {
            NewTopLevelObjects made;
            const LoadResult result = Load(c.file(rows));
            EXPECT_EQ(result.ok, rows == 100) << c.list << " " << rows << ": " << result.message;
            // A list that is one row too long leaves nothing behind, not its first 100 rows.
            EXPECT_EQ(c.rowsLoaded(made), rows == 100 ? 100 : 0) << c.list << " " << rows;
            if (rows == 101) {
                EXPECT_TRUE(Contains(result.message, c.owner + ": <" + c.list + "> holds more than 100 rows"))
                    << result.message;
            }
        }
    }
}
