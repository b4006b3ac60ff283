/*
 * Exercises a powder pattern as the owner of its components: how they are attached, prepared and
 * summed over a 2theta grid, with backgrounds taken as they are and phases multiplied by a scale
 * parameter. Angles are in radians throughout. Many tests copy a clock, make a change and compare
 * stamps, which shows whether a result was recomputed or left alone. Components are created with
 * new and handed to the pattern, which deletes them. Refused input must leave the earlier state as
 * it was, and several tests check that after catching the exception.
 */
#include "diffraction/PowderPattern.h"

#include "LibraryCapture.h"
#include "TestPhase.h"
#include "diffraction/PowderPatternBackground.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

constexpr float Deg = 0.017453292f;

// The parameter of that name, or a test failure.
RefinablePar& ParNamed(RefinableObj& obj, const std::string& name)
{
    for (long i = 0; i < obj.GetParameterCount(); ++i) {
        if (obj.GetPar(i).GetName() == name) return obj.GetPar(i);
    }
    // This failure does not stop the test, and a reference has to be returned, so the first
    // parameter stands in. A pattern has its three corrections from construction, so index 0
    // exists there.
    ADD_FAILURE() << "no parameter " << name;
    return obj.GetPar(0);
}

// A background at the same level everywhere.
PowderPatternBackground* FlatBackground(float level)
{
    // Two equal points at 0 and 180 degrees span every grid used here, so the level is the same at
    // each point. The caller must pass the result to AddComponent, which takes over ownership.
    auto* bg = new PowderPatternBackground;
    bg->SetPoints(VectorFromList({0, 180 * Deg}), VectorFromList({level, level}));
    return bg;
}

} // namespace

TEST(PowderPattern, ConstructionRegistersTheObjectAndMakesTheCorrections)
{
    auto* pattern = new PowderPattern;
    EXPECT_EQ(pattern->GetObjectType(), "PowderPattern");
    EXPECT_EQ(pattern->GetName(), "");
    EXPECT_GE(PowderPatternRegistry().IndexOf(pattern), 0);
    EXPECT_GE(TopRefinableObjRegistry.IndexOf(pattern), 0);
    EXPECT_GE(RefinableObjRegistry.IndexOf(pattern), 0);
    EXPECT_EQ(PowderPatternRegistry().GetName(), "List of all PowderPattern objects");
    EXPECT_EQ(PowderPatternComponentRegistry().GetName(), "List of all PowderPattern Components");
    EXPECT_EQ(pattern->GetComponents().GetName(), "Powder Pattern Components");
    EXPECT_EQ(pattern->GetSubObjects().GetName(), "SubObjRegistry for a PowderPattern object");
    ASSERT_EQ(pattern->GetSubObjects().GetCount(), 1);
    // The radiation is a sub-object from the start, before any component is added.
    EXPECT_EQ(pattern->GetSubObjects().Get(0L), &pattern->GetRadiation());
    EXPECT_EQ(pattern->GetPointCount(), 0);
    EXPECT_FLOAT_EQ(pattern->GetMaxSinThetaOvLambda(), 10.0f);
    EXPECT_EQ(pattern->GetUsedPointCount(), 0);

    ASSERT_EQ(pattern->GetParameterCount(), 3);
    const char* names[] = {"2Theta0", "2ThetaDispl", "2ThetaTransp"};
    for (int i = 0; i < 3; ++i) {
        const RefinablePar& par = pattern->GetPar(i);
        EXPECT_EQ(par.GetName(), names[i]);
        EXPECT_EQ(par.GetType(), ParTypeReflectionPosition);
        EXPECT_FLOAT_EQ(par.GetMin(), -0.05f);
        EXPECT_FLOAT_EQ(par.GetMax(), 0.05f);
        EXPECT_TRUE(par.HasLimits());
        EXPECT_TRUE(par.IsFixed());
        EXPECT_FALSE(par.IsPeriodic());
        EXPECT_FLOAT_EQ(par.GetDerivativeStep(), 1e-6f);
        // Limits are held in radians but displayed in degrees: 0.05 rad is shown as about 2.865.
        EXPECT_FLOAT_EQ(par.GetDisplayMax(), 0.05f * 57.29578f);
    }
    // A copy of the clock, so the comparison below sees whether changing a correction ticked the
    // pattern's own clock.
    const RefinableObjClock before = pattern->Get2ThetaCorrClock();
    pattern->GetPar(2).SetValue(0.01f);
    EXPECT_TRUE(pattern->Get2ThetaCorrClock() > before);

    auto* bg = new PowderPatternBackground;
    pattern->AddComponent(*bg);
    delete pattern;
    EXPECT_LT(PowderPatternRegistry().IndexOf(pattern), 0);
    EXPECT_LT(TopRefinableObjRegistry.IndexOf(pattern), 0);
    EXPECT_LT(PowderPatternComponentRegistry().IndexOf(bg), 0); // deleted with the pattern
}

TEST(PowderPattern, AddComponentAttachesAndGivesScalableOnesAScaleFactor)
{
    PowderPattern pattern;
    auto* bg = new PowderPatternBackground;
    pattern.AddComponent(*bg);
    EXPECT_EQ(pattern.GetParameterCount(), 3); // a background takes no scale

    auto* phase = new TestPhase;
    phase->SetName("PbSO4");
    pattern.AddComponent(*phase);
    // The scale parameter takes the phase's name at the moment of adding; renaming the phase
    // afterwards must not change it, as the name check below shows.
    phase->SetName("renamed later");
    ASSERT_EQ(pattern.GetParameterCount(), 4);
    const RefinablePar& scale = pattern.GetPar(3);
    EXPECT_EQ(scale.GetName(), "Scale_PbSO4");
    EXPECT_EQ(scale.GetType(), ParTypeScaleFactor);
    EXPECT_FLOAT_EQ(scale.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(scale.GetMin(), 1e-10f);
    EXPECT_FLOAT_EQ(scale.GetMax(), 1e10f);
    EXPECT_FALSE(scale.HasLimits());
    EXPECT_TRUE(scale.IsFixed());
    EXPECT_FLOAT_EQ(scale.GetDerivativeStep(), 1e-4f); // relative to the value 1

    EXPECT_EQ(pattern.GetComponents().GetCount(), 2);
    EXPECT_EQ(pattern.GetComponents().Get(1L), phase);
    // The link runs both ways: the pattern lists the component as a sub-object, and the component
    // lists the pattern as a client.
    EXPECT_GE(pattern.GetSubObjects().IndexOf(phase), 0);
    EXPECT_GE(phase->GetClients().IndexOf(&pattern), 0);
    EXPECT_GE(bg->GetClients().IndexOf(&pattern), 0);
}

TEST(PowderPattern, ATwentyFirstComponentIsRefused)
{
    PowderPattern pattern;
    for (int i = 0; i < 20; ++i) pattern.AddComponent(*new TestPhase);
    // Three corrections plus one scale for each of the 20 phases.
    EXPECT_EQ(pattern.GetParameterCount(), 23);

    // On the stack, because a refused component is not taken over and remains the caller's to
    // destroy.
    TestPhase extra;
    SilentErrors silent;
    try {
        pattern.AddComponent(extra);
        ADD_FAILURE() << "accepted";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(),
                  "PowderPattern::AddComponent(): a powder pattern holds at most 20 components");
    }
    // The refusal has to come before any registration: no component, scale parameter, sub-object
    // or client link may be left behind.
    EXPECT_EQ(pattern.GetComponents().GetCount(), 20);
    EXPECT_EQ(pattern.GetParameterCount(), 23);
    EXPECT_LT(pattern.GetSubObjects().IndexOf(&extra), 0);
    EXPECT_EQ(extra.GetClients().GetCount(), 0);
}

TEST(PowderPattern, GridAndCorrections)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.02f * Deg, 1000);
    EXPECT_NEAR(pattern.Get2ThetaMax(), 30 * Deg, 1e-6); // one step beyond the last point

    const float min = pattern.Get2ThetaMin();
    const float step = pattern.Get2ThetaStep();
    EXPECT_EQ(pattern.GetPointIndexOf2Theta(min), 0);
    // Offsets of half a step stay clear of whole numbers, where float rounding could tip the
    // truncation either way: 2.5 gives 2, -1.5 gives -1, and 1500.5 gives 1500 although the grid
    // has only 1000 points.
    EXPECT_EQ(pattern.GetPointIndexOf2Theta(min + 2.5f * step), 2);
    EXPECT_EQ(pattern.GetPointIndexOf2Theta(min - 0.5f * step), 0); // toward zero
    EXPECT_EQ(pattern.GetPointIndexOf2Theta(min - 1.5f * step), -1);
    EXPECT_EQ(pattern.GetPointIndexOf2Theta(min + 1500.5f * step), 1500); // not clipped

    // The lookup applies the corrections to the angle before converting it to an index, so a
    // positive zero shift moves the first grid angle forward, and 2.86 is truncated to 2.
    ParNamed(pattern, "2Theta0").SetValue(0.001f);
    EXPECT_EQ(pattern.GetPointIndexOf2Theta(min), 2); // 0.001 rad is 2.86 steps

    // zero + displacement / cos(theta) + transparency * sin(2theta)
    ParNamed(pattern, "2ThetaDispl").SetValue(0.002f);
    ParNamed(pattern, "2ThetaTransp").SetValue(-0.003f);
    // The zero shift of 0.001 set above is still in force, so all three corrections take part: 1 +
    // 0.002279 + 0.001 - 0.002524 is about 1.000755.
    const double t = 1.0;
    const double expected = t + 0.002 / std::cos(t / 2) + double(0.001f) - 0.003 * std::sin(t);
    EXPECT_NEAR(pattern.Apply2ThetaCorrection(1.0f), expected, 1e-7);
}

TEST(PowderPattern, BadGridsAndRegionsAreRefused)
{
    PowderPattern pattern;
    // A valid grid comes first, so that each refused one has something it could wrongly overwrite.
    pattern.Set2ThetaGrid(0.2f, 0.001f, 100);
    const RefinableObjClock grid = pattern.Get2ThetaGridClock();
    SilentErrors silent;
    struct GridCase {
        float min, step;
        long count;
        const char* named;
    };
    // The last field is a piece of the expected message that includes the offending value, so a
    // case cannot pass by being refused for another reason.
    const GridCase grids[] = {
        {0.2f, 0.0f, 10, "positive: 0"},
        {0.2f, -0.01f, 10, "positive: -0.01"},
        {0.2f, INFINITY, 10, "positive: inf"},
        {NAN, 0.01f, 10, "finite: nan"},
        {0.2f, 0.01f, 0, ": 0"},
        {0.2f, 0.01f, -3, ": -3"},
    };
    for (const GridCase& c : grids) {
        SCOPED_TRACE(c.named);
        try {
            pattern.Set2ThetaGrid(c.min, c.step, c.count);
            ADD_FAILURE() << "accepted";
        } catch (const TesseraException& e) {
            EXPECT_NE(e.Message().find(c.named), std::string::npos) << e.Message();
        }
        EXPECT_EQ(pattern.GetPointCount(), 100);
        EXPECT_FLOAT_EQ(pattern.Get2ThetaStep(), 0.001f);
        // An unchanged stamp shows that the refusal came before the grid clock was ticked, so
        // results that depend on the grid stay valid.
        EXPECT_EQ(pattern.Get2ThetaGridClock().Stamp(), grid.Stamp());
    }

    // The upper end must lie strictly above the lower one, so an empty range is refused as well as
    // a reversed one, and neither end may be NaN or infinite.
    const std::pair<float, float> regions[] = {
        {0.5f, 0.5f}, {0.6f, 0.5f}, {NAN, 0.5f}, {0.1f, INFINITY}};
    for (const auto& [min, max] : regions) {
        try {
            pattern.Exclude2ThetaRange(min, max);
            ADD_FAILURE() << "accepted " << min << " " << max;
        } catch (const TesseraException& e) {
            // Built with stream formatting rather than written out, so the spelling of nan and inf
            // follows the platform.
            std::ostringstream both;
            both << "got " << min << " and " << max;
            EXPECT_NE(e.Message().find(both.str()), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(pattern.GetExcludedMin().GetElementCount(), 0);
}

TEST(PowderPattern, ExcludedRegionsStaySortedByTheirStart)
{
    PowderPattern pattern;
    const RefinableObjClock calc = pattern.GetCalcClock();
    // Added out of order on purpose: 0.5, 0.1, 0.3. Starts and ends are held in two separate
    // vectors, so an insertion has to shift both alike or a start would be paired with another
    // region's end.
    pattern.Exclude2ThetaRange(0.5f, 0.6f);
    pattern.Exclude2ThetaRange(0.1f, 0.2f);
    pattern.Exclude2ThetaRange(0.3f, 0.35f);
    const float mins[] = {0.1f, 0.3f, 0.5f};
    const float maxs[] = {0.2f, 0.35f, 0.6f};
    ASSERT_EQ(pattern.GetExcludedMin().GetElementCount(), 3);
    ASSERT_EQ(pattern.GetExcludedMax().GetElementCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(pattern.GetExcludedMin()(i), mins[i]);
        EXPECT_FLOAT_EQ(pattern.GetExcludedMax()(i), maxs[i]);
    }
    // Excluding a region does not tick the clock of the calculated pattern.
    EXPECT_EQ(pattern.GetCalcClock().Stamp(), calc.Stamp());
}

TEST(PowderPattern, UsedPointsEndAtTheSinThetaOverLambdaLimit)
{
    PowderPattern pattern;
    pattern.SetWavelength(1.5406f);
    EXPECT_FLOAT_EQ(pattern.GetWavelength(), 1.5406f);
    pattern.Set2ThetaGrid(10 * Deg, 0.02f * Deg, 5001); // 10 .. 110 degrees

    struct Case {
        float limit;
        long used;
    };
    // 2 asin(0.25 * 1.5406) = 45.3061 degrees lies in step 1765 of the grid:
    // points 0 .. 1764 are used.
    const Case cases[] = {{10.0f, 5001}, {0.25f, 1765}, {0.05f, 0}, {1.0f / 1.5406f, 5001},
                          {-1.0f, 5001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        pattern.SetMaxSinThetaOvLambda(c.limit);
        pattern.UpdateUsedPointCount();
        EXPECT_EQ(pattern.GetUsedPointCount(), c.used);
    }
    const float limitAngle = 2 * std::asin(0.25f * 1.5406f);
    EXPECT_NEAR(limitAngle / Deg, 45.3061f, 1e-3);
    // Checks the hand calculation above: 45.30 < 45.3061 <= 45.32 degrees. The used count is the
    // index of the step that holds the limit, not that index plus one.
    EXPECT_LT(pattern.Get2ThetaMin() + 1765 * pattern.Get2ThetaStep(), limitAngle);
    EXPECT_GE(pattern.Get2ThetaMin() + 1766 * pattern.Get2ThetaStep(), limitAngle);
}

TEST(PowderPattern, UsedPointCountTicksOnlyWhenItChanges)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.1f * Deg, 100);
    pattern.UpdateUsedPointCount();
    const RefinableObjClock all = pattern.GetUsedPointCountClock();
    pattern.UpdateUsedPointCount();
    // The second update finds the same count and must leave the stamp alone, so that anything
    // comparing against this clock sees no change.
    EXPECT_EQ(pattern.GetUsedPointCountClock().Stamp(), all.Stamp());
    pattern.SetMaxSinThetaOvLambda(0.1f);
    pattern.UpdateUsedPointCount();
    EXPECT_TRUE(pattern.GetUsedPointCountClock() > all);
}

TEST(PowderPattern, WithoutComponentsTheCalculatedPatternIsZero)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.1f * Deg, 50);
    const RefinableObjClock before = pattern.GetCalcClock();
    const CrystVector<float>& calc = pattern.GetCalc();
    ASSERT_EQ(calc.GetElementCount(), 50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(calc(i), 0.0f);
    // Reading the pattern yields zeros of the grid's length, but with nothing to sum the
    // calculation clock is not ticked.
    EXPECT_EQ(pattern.GetCalcClock().Stamp(), before.Stamp());
}

TEST(PowderPattern, SumsBackgroundsAsTheyAreAndPhasesScaled)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.1f * Deg, 50);
    // The phase sits between two backgrounds, so its scale must not spill over to either
    // neighbour: 10 + 3 stays 13. The phase gives i + 0.5 at point i, so point 4 comes to 13 + 2 *
    // 4.5 = 22.
    pattern.AddComponent(*FlatBackground(10.0f));
    auto* phase = new TestPhase(0.5f);
    pattern.AddComponent(*phase);
    pattern.AddComponent(*FlatBackground(3.0f));
    // The phase had no name when it was added, so its parameter is called just the prefix.
    ParNamed(pattern, "Scale_").SetValue(2.0f);

    const CrystVector<float>& calc = pattern.GetCalc();
    const CrystVector<float>& background = pattern.GetBackgroundCalc();
    ASSERT_EQ(calc.GetElementCount(), 50);
    ASSERT_EQ(background.GetElementCount(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NEAR(calc(i), 13.0f + 2.0f * (i + 0.5f), 1e-4) << i;
        EXPECT_NEAR(background(i), 13.0f, 1e-4) << i;
    }

    // Nothing changed: nothing is recomputed.
    const RefinableObjClock summed = pattern.GetCalcClock();
    // The phase counts its own calculations, which separates a repeated sum from a repeated phase
    // calculation: the pattern's clock shows the first, this counter the second.
    const int phaseRuns = phase->calculations;
    pattern.CalcPowderPattern();
    EXPECT_EQ(pattern.GetCalcClock().Stamp(), summed.Stamp());
    EXPECT_EQ(phase->calculations, phaseRuns);

    // A new scale re-sums without recomputing the phase.
    ParNamed(pattern, "Scale_").SetValue(3.0f);
    EXPECT_NEAR(pattern.GetCalc()(4), 13.0f + 3.0f * 4.5f, 1e-4);
    EXPECT_TRUE(pattern.GetCalcClock() > summed);
    EXPECT_EQ(phase->calculations, phaseRuns);

    // A changed component re-sums.
    const RefinableObjClock rescaled = pattern.GetCalcClock();
    phase->SetOffset(1.0f);
    // With the offset raised from 0.5 to 1, the phase gives 5 at point 4, and the scale of 3 set
    // before still applies: 13 + 15 = 28.
    EXPECT_NEAR(pattern.GetCalc()(4), 13.0f + 3.0f * 5.0f, 1e-4);
    EXPECT_TRUE(pattern.GetCalcClock() > rescaled);
}

TEST(PowderPattern, APhaseAloneLeavesTheBackgroundSumEmpty)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.1f * Deg, 20);
    pattern.AddComponent(*new TestPhase(1.0f));
    const CrystVector<float>& calc = pattern.GetCalc();
    ASSERT_EQ(calc.GetElementCount(), 20);
    EXPECT_FLOAT_EQ(calc(19), 20.0f);
    // The background sum has no elements at all, rather than one zero per point, so its length
    // must be checked before indexing.
    EXPECT_EQ(pattern.GetBackgroundCalc().GetElementCount(), 0);
}

TEST(PowderPattern, PointsBeyondTheLimitAreZeroedOnlyOutsideAnOptimization)
{
    PowderPattern pattern;
    pattern.SetWavelength(1.5406f);
    pattern.Set2ThetaGrid(10 * Deg, 1.0f * Deg, 100); // 10 .. 109 degrees
    pattern.AddComponent(*FlatBackground(5.0f));
    auto* phase = new TestPhase(0.0f);
    pattern.AddComponent(*phase);
    // Has to run before the limit is lowered: it fills all 100 points at scale 1, and those values
    // are what the checks beyond point 34 look for during the optimization.
    pattern.GetCalc(); // every point computed

    pattern.SetMaxSinThetaOvLambda(0.25f); // limit at 45.3 degrees: 35 points
    // Entering the optimization also prepares the components, which is how the phase learns the
    // new limit.
    pattern.EnterOptimization(true, false);
    EXPECT_FLOAT_EQ(phase->maxSinThetaOvLambda, 0.25f); // passed on by the preparation
    // The changed scale forces a new sum. It covers points 0 to 34 only: point 34 becomes 5 + 68 =
    // 73, while point 35 keeps its old 5 + 35 = 40.
    ParNamed(pattern, "Scale_").SetValue(2.0f);
    const CrystVector<float>& during = pattern.GetCalc();
    ASSERT_EQ(pattern.GetUsedPointCount(), 35);
    EXPECT_FLOAT_EQ(during(34), 5.0f + 2.0f * 34);
    EXPECT_FLOAT_EQ(during(35), 5.0f + 35); // untouched: the sum before the run
    EXPECT_FLOAT_EQ(during(99), 5.0f + 99);
    EXPECT_FLOAT_EQ(pattern.GetBackgroundCalc()(99), 5.0f);
    pattern.LeaveOptimization();

    // Changing the scale again makes the sum run once more, now outside the optimization, and this
    // time the points from 35 on are cleared in both the total and the background.
    ParNamed(pattern, "Scale_").SetValue(3.0f);
    const CrystVector<float>& after = pattern.GetCalc();
    EXPECT_FLOAT_EQ(after(34), 5.0f + 3.0f * 34);
    EXPECT_EQ(after(35), 0.0f);
    EXPECT_EQ(after(99), 0.0f);
    EXPECT_EQ(pattern.GetBackgroundCalc()(99), 0.0f);
}

TEST(PowderPattern, ANewGridIsSummedAgain)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 1.0f * Deg, 10);
    pattern.AddComponent(*new TestPhase(0.0f));
    EXPECT_EQ(pattern.GetCalc().GetElementCount(), 10);
    // Only the grid changes between the two reads. Both the sum and the phase's own values must
    // follow it from 10 to 30 points, or point 29 could not come out as 29.
    pattern.Set2ThetaGrid(10 * Deg, 0.5f * Deg, 30);
    const CrystVector<float>& calc = pattern.GetCalc();
    ASSERT_EQ(calc.GetElementCount(), 30);
    EXPECT_FLOAT_EQ(calc(29), 29.0f);
}

TEST(PowderPattern, ObservedDataDerivesSigmaAndWeights)
{
    MessageRecorder messages;
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.02f * Deg, 3);
    // Sigma is the square root of the absolute intensity, so -1e6 gives 1000. The weight is 1 /
    // sigma^2 with sigma raised to at least a thousandth of the largest, here 1: the sigma of 0
    // therefore gets weight 1 instead of a division by zero.
    pattern.SetPowderPatternObs(VectorFromList({0.0f, 1.0f, -1e6f}));
    const float sigma[] = {0, 1, 1000};
    const float weight[] = {1, 1, 1e-6f}; // sigma never counts as less than 0.001 * 1000
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(pattern.GetSigma()(i), sigma[i]);
        EXPECT_FLOAT_EQ(pattern.GetWeight()(i), weight[i]);
    }
    // Setting observed data has not ticked the integration clock.
    EXPECT_EQ(pattern.GetIntegrationClock().Stamp(), 0u);
    // The range in the message ends at the last point, 10 + 2 * 0.02 = 10.040 degrees, unlike
    // Get2ThetaMax, which lies one step further.
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{
                  "Changed powder pattern: 3 points, 2theta= 10.000 ->  10.040, step= 0.020"});

    // With every sigma zero, the floor of a thousandth of the largest is zero too and cannot
    // prevent the division, so the weights fall back to 1.
    pattern.SetPowderPatternObs(VectorFromList({0.0f, 0.0f, 0.0f}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pattern.GetWeight()(i), 1.0f); // no sigma at all
}

TEST(PowderPattern, ObservedDataOfTheWrongLengthIsRefused)
{
    MessageRecorder messages;
    PowderPattern pattern;
    pattern.Set2ThetaGrid(10 * Deg, 0.02f * Deg, 3);
    pattern.SetPowderPatternObs(VectorFromList({4, 9, 16}));
    // Starts after the accepted data, so the captured text begins with what the refused call
    // prints.
    SilentErrors silent;
    try {
        pattern.SetPowderPatternObs(VectorFromList({1, 2, 3, 4}));
        ADD_FAILURE() << "accepted";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "PowderPattern::SetPowderPatternObs(vect): The supplied vector of "
                               "observed intensities does not have the expected number of points!");
    }
    std::ostringstream line;
    line << "4 3 " << static_cast<const void*>(&pattern) << "\n";
    // Only the start of the output is compared: the supplied count, the expected count and the
    // address of the pattern.
    EXPECT_EQ(silent.Console().substr(0, line.str().size()), line.str());
    // The earlier data 4, 9, 16 and the sigmas derived from it must survive the refusal.
    ASSERT_EQ(pattern.GetObs().GetElementCount(), 3);
    EXPECT_FLOAT_EQ(pattern.GetObs()(2), 16.0f);
    EXPECT_FLOAT_EQ(pattern.GetSigma()(2), 4.0f);
}

TEST(PowderPattern, GeneGroupsJoinTheScalesAndTheCorrections)
{
    PowderPattern pattern;
    pattern.AddComponent(*new TestPhase);
    pattern.AddComponent(*FlatBackground(1.0f));
    pattern.AddComponent(*new TestPhase);
    RefinableObj list(true);
    // The list only borrows the pattern's parameters; if it owned them, they would be deleted
    // twice.
    list.SetOwnsParameters(false);
    list.AddParametersFrom(pattern);
    // Three corrections and two scales; the background between the phases adds no parameter.
    ASSERT_EQ(list.GetParameterCount(), 5);
    CrystVector<unsigned int> groups(5);
    groups.Fill(0);
    unsigned int next = 1;
    pattern.AssignGeneGroups(list, groups, next);
    const unsigned int expected[] = {1, 1, 1, 2, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(groups(i), expected[i]) << i;
    // Groups are numbered from the value passed in, and it is left at the next free number: 1 went
    // to the corrections, 2 to the scales.
    EXPECT_EQ(next, 3u);
}

TEST(PowderPattern, PreparationReachesEveryComponent)
{
    PowderPattern pattern;
    auto* first = new TestPhase;
    auto* second = new TestPhase;
    pattern.AddComponent(*first);
    pattern.AddComponent(*second);
    pattern.SetMaxSinThetaOvLambda(0.4f);
    // The setter does not reach the components, so code that changes the limit must run the
    // preparation before they can see it.
    EXPECT_EQ(first->maxSinThetaOvLambda, 0.0f); // stored only
    pattern.PrepareForCalculation();
    for (const TestPhase* phase : {first, second}) {
        EXPECT_FLOAT_EQ(phase->maxSinThetaOvLambda, 0.4f);
        EXPECT_EQ(phase->preparations, 1);
    }
}

TEST(PowderPattern, RadiationSettersForward)
{
    PowderPattern pattern;
    pattern.SetXRayTube("Cu", 0.5f);
    // The mean of the two copper K-alpha lines with the second weighted by 0.5: (1.54056 + 0.5 *
    // 1.54439) / 1.5 = 1.541837.
    EXPECT_NEAR(pattern.GetWavelength(), 1.541837f, 1e-6);
    EXPECT_EQ(pattern.GetRadiation().GetSpectrumType(), 1);
    pattern.SetRadiationType(0);
    EXPECT_EQ(pattern.GetRadiation().GetRadiationType(), 0);
    pattern.SetWavelength(2.4f);
    EXPECT_FLOAT_EQ(pattern.GetWavelength(), 2.4f);
}
