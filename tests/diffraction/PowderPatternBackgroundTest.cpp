/*
 * Checks the background component, which holds points of 2theta and intensity, exposes each
 * intensity as a refinable parameter and interpolates the points onto the grid of its pattern.
 * Points come from a text file in degrees or from vectors in radians. Import tests use a bare
 * background; interpolation tests need one inside a pattern, because the grid belongs to the
 * pattern. Results are read through GetCalcPattern, which recomputes after a change of grid,
 * points or interpolation. Some tests write their small input files into the working directory.
 */
#include "diffraction/PowderPatternBackground.h"

#include "LibraryCapture.h"
#include "diffraction/PowderPattern.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

using namespace Tessera;

namespace {

constexpr float Deg = 0.017453292f;

// Holds the pairs 10 100, 20 200 and 30 100, on which the expected numbers of several tests rest.
const std::string ThreePointsFile = ORRERY_TEST_DATA_DIR "/powder/background.txt";

// The temporary stream is closed at the end of the statement, so the text is on disk before an
// import opens the file. An existing file is overwritten, which lets a loop reuse one name.
void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(name) << text;
}

// A pattern owning one background, on a grid given in degrees.
struct PatternWithBackground {
    // The default member initializer creates the background before this body runs, so it can be
    // added here. The pattern takes it over, and nothing in this struct deletes it.
    PatternWithBackground(float firstDeg, float stepDeg, long count)
    {
        pattern.Set2ThetaGrid(firstDeg * Deg, stepDeg * Deg, count);
        pattern.AddComponent(*background);
    }
    PowderPattern pattern;
    PowderPatternBackground* background = new PowderPatternBackground;
};

} // namespace

TEST(PowderPatternBackground, ImportReadsPairsInDegreesAndMakesOneFixedParameterPerPoint)
{
    MessageRecorder messages;
    PowderPatternBackground bg;
    bg.ImportUserBackground(ThreePointsFile);

    ASSERT_EQ(bg.GetPointCount(), 3);
    const float twoTheta[] = {10 * Deg, 20 * Deg, 30 * Deg};
    const float intensity[] = {100, 200, 100};
    ASSERT_EQ(bg.GetParameterCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(bg.GetPoints2Theta()(i), twoTheta[i]);
        EXPECT_FLOAT_EQ(bg.GetPointIntensities()(i), intensity[i]);
        const RefinablePar& par = bg.GetPar(i);
        EXPECT_EQ(par.GetName(), "Background_Point_" + std::to_string(i));
        // Looking up the address of a stored intensity must give the same parameter: parameters
        // refer straight into the intensity vector, so they are valid only as long as that storage
        // stays in place.
        EXPECT_EQ(bg.GetPar(bg.GetPointIntensities().GetDataPointer() + i), &par);
        EXPECT_EQ(par.GetType(), ParTypeBackground);
        // A range of 0 to 1000 is stored although HasLimits is false, so both facts are checked
        // separately.
        EXPECT_FLOAT_EQ(par.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(par.GetMax(), 1000.0f);
        EXPECT_FALSE(par.HasLimits());
        EXPECT_TRUE(par.IsFixed());
        EXPECT_TRUE(par.IsUsed());
        EXPECT_FLOAT_EQ(par.GetOptimStep(), 10.0f);
        // 0.001 of the point's own intensity: 0.1 for the points at 100 and 0.2 for the one at
        // 200.
        EXPECT_FLOAT_EQ(par.GetDerivativeStep(), 0.001f * intensity[i]); // relative
    }
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Imported 3 background points"});

    // A parameter change is a change of the points.
    const RefinableObjClock before = bg.GetPointsClock();
    // The parameter writes through to the second intensity and also ticks the points clock, on
    // which the recalculation of the pattern depends. The clock was copied beforehand, so the
    // comparison sees its old state.
    bg.GetPar(1).SetValue(250.0f);
    EXPECT_FLOAT_EQ(bg.GetPointIntensities()(1), 250.0f);
    EXPECT_TRUE(bg.GetPointsClock() > before);
}

TEST(PowderPatternBackground, ReadingStopsAtTheFirstIncompletePair)
{
    struct Case {
        const char* text;
        long points;
    };
    // In the case with a word, 20 is read but its intensity is not, so 20 is dropped with it and
    // the valid pair 30 100 behind it is never reached.
    const Case cases[] = {
        {"10 100 20 200 30 100", 3},     // the last pair ends at the end of the file
        {"10 100 20 200 30 100\n", 3},
        {"10 100 20 200 30", 2},         // a lone 2theta is dropped
        {"10 100 20 oops 30 100", 1},    // a word ends the data
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile("bg.txt", c.text);
        MessageRecorder messages;
        PowderPatternBackground bg;
        bg.ImportUserBackground("bg.txt");
        EXPECT_EQ(bg.GetPointCount(), c.points);
        // Parameters must match the points in number, also when an empty file gives none.
        EXPECT_EQ(bg.GetParameterCount(), c.points);
    }

    // Vectors grow past their first 100 points.
    std::string many;
    // Pair i is i and 2 * i, so point 99, the last of the first 100, must hold 198 and point 249
    // must hold 498. A value lost while the vectors grow would show in one of them.
    for (int i = 0; i < 250; ++i) many += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    WriteFile("many.txt", many);
    MessageRecorder messages;
    PowderPatternBackground bg;
    bg.ImportUserBackground("many.txt");
    ASSERT_EQ(bg.GetPointCount(), 250);
    EXPECT_FLOAT_EQ(bg.GetPointIntensities()(99), 198.0f);
    EXPECT_FLOAT_EQ(bg.GetPointIntensities()(249), 498.0f);
    EXPECT_EQ(bg.GetPar(249).GetName(), "Background_Point_249");
}

TEST(PowderPatternBackground, SecondImportReplacesThePointsAndTheirParameters)
{
    MessageRecorder messages;
    PowderPatternBackground bg;
    bg.ImportUserBackground(ThreePointsFile);
    // Spline is chosen between the imports so that the linear setting found below can only come
    // from the second import.
    bg.SetInterpolation(PowderPatternBackground::SplineInterpolation);
    WriteFile("two.txt", "40 7 50 8");
    bg.ImportUserBackground("two.txt");

    EXPECT_EQ(bg.GetInterpolation(), PowderPatternBackground::LinearInterpolation);
    // Two, not five: the parameters of the first import have to go before new ones are made, and
    // the names count from 0 again.
    ASSERT_EQ(bg.GetParameterCount(), 2);
    EXPECT_EQ(bg.GetPar(0).GetName(), "Background_Point_0");
    EXPECT_EQ(bg.GetPar(1).GetName(), "Background_Point_1");
    // The new parameters must refer to the new intensity storage; one left on the old vector would
    // change nothing in the background.
    EXPECT_EQ(bg.GetPar(bg.GetPointIntensities().GetDataPointer() + 1), &bg.GetPar(1));
    bg.GetPar(0).SetValue(9.0f);
    EXPECT_FLOAT_EQ(bg.GetPointIntensities()(0), 9.0f);
}

TEST(PowderPatternBackground, MissingFileRaisesAndKeepsThePoints)
{
    MessageRecorder messages;
    PowderPatternBackground bg;
    bg.ImportUserBackground(ThreePointsFile);
    SilentErrors silent;
    try {
        bg.ImportUserBackground("no/such/file.txt");
        // Records a failure without leaving the test, so the checks on the kept points still run.
        ADD_FAILURE() << "accepted";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "PowderPatternBackground::ImportUserBackground() : Error opening "
                               "file for input:no/such/file.txt");
    }
    // The old points may be given up only once the new file is open, or a wrong name would cost
    // the user the background.
    EXPECT_EQ(bg.GetPointCount(), 3);
    EXPECT_EQ(bg.GetParameterCount(), 3);
}

TEST(PowderPatternBackground, LinearInterpolationExtendsTheEndSegments)
{
    MessageRecorder messages;
    // Grid point i lies at 5 + i degrees, so the grid reaches 5 degrees beyond the points on
    // either side.
    PatternWithBackground p(5.0f, 1.0f, 31);
    p.background->ImportUserBackground(ThreePointsFile);
    const CrystVector<float>& calc = p.background->GetCalcPattern();
    ASSERT_EQ(calc.GetElementCount(), 31);
    // The first segment rises by 10 per degree, which gives 100 - 5 * 10 = 50 here; the last one
    // falls by 10 per degree and gives 50 again at 35 degrees.
    EXPECT_NEAR(calc(0), 50.0f, 1e-3);   // 5 degrees, below the first point
    EXPECT_NEAR(calc(10), 150.0f, 1e-3); // 15
    EXPECT_NEAR(calc(20), 150.0f, 1e-3); // 25
    EXPECT_NEAR(calc(30), 50.0f, 1e-3);  // 35, beyond the last point

    // Nothing changed: no recomputation.
    const RefinableObjClock computed = p.background->GetCalcClock();
    p.background->CalcPowderPattern();
    // Equal stamps show that the call returned without computing, not just that it gave the same
    // values.
    EXPECT_EQ(p.background->GetCalcClock().Stamp(), computed.Stamp());

    // A new grid, a point moved or another interpolation recomputes.
    p.pattern.Set2ThetaGrid(5.0f * Deg, 2.0f * Deg, 16);
    // The getter itself brings the pattern up to date. On the new grid point 5 lies at 5 + 5 * 2 =
    // 15 degrees.
    EXPECT_EQ(p.background->GetCalcPattern().GetElementCount(), 16);
    EXPECT_NEAR(p.background->GetCalcPattern()(5), 150.0f, 1e-3);
    p.background->GetPar(1).SetValue(300.0f);
    // Half-way between 100 at 10 degrees and the new 300 at 20 degrees.
    EXPECT_NEAR(p.background->GetCalcPattern()(5), 200.0f, 1e-3);
    const RefinableObjClock linear = p.background->GetCalcClock();
    p.background->SetInterpolation(PowderPatternBackground::SplineInterpolation);
    p.background->CalcPowderPattern();
    EXPECT_TRUE(p.background->GetCalcClock() > linear);
}

TEST(PowderPatternBackground, SegmentMovesOnByOnePointPerGridPoint)
{
    // Points of y = x^2 one degree apart, a grid five degrees apart: at 15
    // degrees the segment is only the one from 11 to 12 degrees.
    MessageRecorder messages;
    // Grid points at 10, 15 and 20 degrees.
    PatternWithBackground p(10.0f, 5.0f, 3);
    std::string text;
    for (int x = 10; x <= 20; ++x) text += std::to_string(x) + " " + std::to_string(x * x) + "\n";
    WriteFile("dense.txt", text);
    p.background->ImportUserBackground("dense.txt");
    const CrystVector<float>& calc = p.background->GetCalcPattern();
    EXPECT_NEAR(calc(0), 100.0f, 1e-2);
    // The line through 121 at 11 and 144 at 12 degrees, carried on 4 degrees: 213, where the curve
    // itself has 225. Linear values follow the points only if these are no denser than the grid.
    EXPECT_NEAR(calc(1), 121.0f + 23.0f * 4, 1e-2);
    EXPECT_NEAR(calc(2), 144.0f + 25.0f * 8, 1e-2); // segment 12..13
}

TEST(PowderPatternBackground, DegeneratePointSetsGiveFiniteValues)
{
    // Values at 10 and 30 degrees, linear then spline. Of two points with the
    // same 2theta the later one starts the next segment; the spline keeps only
    // the later one.
    struct Case {
        const char* what;
        CrystVector<float> twoTheta, intensity;
        float linear10, linear30, spline10, spline30;
    };
    // With the first 2theta repeated, both methods use the line from 20 to 40 degrees, 5 per
    // degree. Repeated inside, linear gives 50 at 10 degrees from the earlier point, while the
    // spline sees 0, 200, 400 and gives 100. Repeated last, linear stays at 300 beyond the end,
    // but the spline runs on at 15 per degree to 450.
    const Case cases[] = {
        {"no point", {}, {}, 0, 0, 0, 0},
        {"one point", VectorFromList({20 * Deg}), VectorFromList({70}), 70, 70, 70, 70},
        {"repeated first 2theta", VectorFromList({20 * Deg, 20 * Deg, 40 * Deg}),
         VectorFromList({50, 100, 200}), 50, 150, 50, 150},
        {"repeated 2theta inside", VectorFromList({0, 20 * Deg, 20 * Deg, 40 * Deg}),
         VectorFromList({0, 100, 200, 400}), 50, 300, 100, 300},
        {"repeated last 2theta", VectorFromList({0, 20 * Deg, 20 * Deg}),
         VectorFromList({0, 100, 300}), 50, 300, 150, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Grid points at 0, 10, 20, 30 and 40 degrees, so indices 1 and 3 are the two compared
        // values.
        PatternWithBackground p(0.0f, 10.0f, 5);
        p.background->SetPoints(c.twoTheta, c.intensity);
        const CrystVector<float>& calc = p.background->GetCalcPattern();
        ASSERT_EQ(calc.GetElementCount(), 5);
        // A segment of zero width must not lead to a division by zero. This also covers the grid
        // points without an expected number.
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isfinite(calc(i))) << i;
        EXPECT_NEAR(calc(1), c.linear10, 1e-2);
        EXPECT_NEAR(calc(3), c.linear30, 1e-2);

        p.background->SetInterpolation(PowderPatternBackground::SplineInterpolation);
        const CrystVector<float>& spline = p.background->GetCalcPattern();
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isfinite(spline(i))) << i;
        EXPECT_NEAR(spline(1), c.spline10, 1e-2);
        EXPECT_NEAR(spline(3), c.spline30, 1e-2);
    }
}

TEST(PowderPatternBackground, SplineReproducesAQuadraticBackground)
{
    // Points every 5 degrees in file order with one pair swapped: the spline
    // sorts them.
    const auto quadratic = [](float t) { return 1000.0f + 500.0f * (t - 0.6f) * (t - 0.6f); };
    CrystVector<float> twoTheta(11), intensity(11);
    for (int i = 0; i < 11; ++i) {
        // Swaps entries 3 and 4, so 30 degrees comes before 25.
        const int j = i == 3 ? 4 : i == 4 ? 3 : i;
        twoTheta(i) = (10 + 5 * j) * Deg;
        intensity(i) = quadratic(twoTheta(i));
    }
    PatternWithBackground p(10.0f, 0.1f, 501);
    p.background->SetPoints(twoTheta, intensity);
    p.background->SetInterpolation(PowderPatternBackground::SplineInterpolation);
    const CrystVector<float>& calc = p.background->GetCalcPattern();
    // Stepping t in radians with the pattern's own minimum and step evaluates the quadratic where
    // the pattern does. The ratio makes the tolerance relative.
    float t = p.pattern.Get2ThetaMin();
    for (int i = 0; i < 501; ++i, t += p.pattern.Get2ThetaStep()) {
        EXPECT_NEAR(calc(i) / quadratic(t), 1.0f, 1e-3) << i;
    }

    // Beyond the points: straight lines with the end slopes.
    PatternWithBackground wide(0.0f, 10.0f, 8);
    wide.background->SetPoints(twoTheta, intensity);
    wide.background->SetInterpolation(PowderPatternBackground::SplineInterpolation);
    const CrystVector<float>& w = wide.background->GetCalcPattern();
    // Entries 0, 1, 9 and 10 are outside the swapped pair, so their vector order is also their
    // 2theta order. The grid ends at 0 and 70 degrees, 10 degrees outside the points.
    const float firstSlope = (intensity(1) - intensity(0)) / (twoTheta(1) - twoTheta(0));
    EXPECT_NEAR(w(0), intensity(0) - firstSlope * 10 * Deg, 1e-2);
    const float lastSlope = (intensity(10) - intensity(9)) / (twoTheta(10) - twoTheta(9));
    EXPECT_NEAR(w(7), intensity(10) + lastSlope * 10 * Deg, 1e-2);
}

TEST(PowderPatternBackground, HasNoIntegrationLimitsAndOneGeneGroup)
{
    MessageRecorder messages;
    PowderPatternBackground bg;
    bg.ImportUserBackground(ThreePointsFile);
    const CrystVector<long> limits(1);
    // Both pointers start non-null, so finding null afterwards proves that the call set them.
    const CrystVector<long>* first = &limits;
    const CrystVector<long>* last = &limits;
    bg.GetIntegrationLimits(first, last);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(last, nullptr);

    // The list holds another object's parameter, then the three points.
    RefinableObj list(true);
    // The list must not own what it holds: otherPar is on the stack and the rest belongs to bg.
    list.SetOwnsParameters(false);
    float other = 0.0f;
    RefinablePar otherPar("other", &other, 0, 1, ParTypeRoot, 0, false, false, true, false, 1, 1);
    list.AddParameter(&otherPar);
    list.AddParametersFrom(bg);
    CrystVector<unsigned int> groups(4);
    groups.Fill(0);
    unsigned int next = 5;
    // Entry 0 is not a background parameter and keeps its group. The three points share group 5,
    // and next moves on by one, not by three, ready for the next object.
    bg.AssignGeneGroups(list, groups, next);
    EXPECT_EQ(groups(0), 0u);
    EXPECT_EQ(groups(1), 5u);
    EXPECT_EQ(groups(2), 5u);
    EXPECT_EQ(groups(3), 5u);
    EXPECT_EQ(next, 6u);
}

TEST(PowderPatternBackground, IsAComponentThatTakesNoScale)
{
    // No pattern takes this one over, so the test deletes it itself.
    auto* bg = new PowderPatternBackground;
    EXPECT_FALSE(bg->IsScalable());
    EXPECT_EQ(bg->GetObjectType(), "PowderPatternBackground");
    // Construction enters the component in the registry and destruction removes it, after which
    // the index is negative.
    EXPECT_GE(PowderPatternComponentRegistry().IndexOf(bg), 0);
    // Both calls are made without a parent pattern and have to return normally.
    bg->SetMaxSinThetaOvLambda(0.3f);
    bg->PrepareForCalculation();
    delete bg;
    EXPECT_LT(PowderPatternComponentRegistry().IndexOf(bg), 0);
}
