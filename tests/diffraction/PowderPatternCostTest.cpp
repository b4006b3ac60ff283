/*
 * Checks how a pattern compares observed with calculated intensities: scale fits, the four R
 * factors, excluded regions, integration intervals and the text table. Tests set a uniform grid,
 * add phases whose intensity at point i is a plain function, in many cases a linear background
 * too, and build the observed data from the same functions, so the right answer is known. Cost
 * functions 0 to 3 fit the scales and then return R, Rw and their integrated forms, whereas R()
 * and its relatives use the scales as they stand. The grid must be set before SetObs, which takes
 * its length from it.
 */
#include "diffraction/PowderPattern.h"

#include "LibraryCapture.h"
#include "ShapedPhase.h"
#include "diffraction/PowderPatternBackground.h"
#include "support/VectorFromList.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Tessera;

namespace {

constexpr float Deg = 0.017453292f;
// First 2theta and step in radians; point i lies at 10 + 0.1 * i degrees.
constexpr float Start = 10 * Deg;
constexpr float Step = 0.1f * Deg;

using Intervals = std::vector<std::pair<long, long>>;

// A pattern of count points from 10 degrees in steps of 0.1 degree.
std::unique_ptr<PowderPattern> MakePattern(int count)
{
    auto pattern = std::make_unique<PowderPattern>();
    pattern->Set2ThetaGrid(Start, Step, count);
    return pattern;
}

// 2theta half-way between points i and i + 1.
float Between(float i)
{
    // Region edges placed between grid points do not depend on float rounding there. Between(9) is
    // 9.5 steps from the start, and a fractional argument shifts the edge: Between(12.3f) is at
    // 12.8 steps.
    return Start + (i + 0.5f) * Step;
}

// Calls obs once per point in index order, so a function that draws random numbers gives the same
// data for the same seed. The pattern must already have its grid.
void SetObs(PowderPattern& pattern, const std::function<float(int)>& obs)
{
    CrystVector<float> values(static_cast<int>(pattern.GetPointCount()));
    for (int i = 0; i < values.GetElementCount(); ++i) values(i) = obs(i);
    pattern.SetPowderPatternObs(values);
}

// The scale factor of the a-th scalable component: its parameters follow the
// three 2theta corrections.
float Scale(const PowderPattern& pattern, int a)
{
    // A background has no scale and is not counted in a, whether it was added before or after the
    // phases.
    return pattern.GetPar(3 + a).GetValue();
}

// Background a + b * (2theta in degrees), interpolated between two points.
PowderPatternBackground* LinearBackground(float a, float b)
{
    auto* background = new PowderPatternBackground;
    // For a = 50 and b = 2 the points are 50 at 0 and 410 at 180 degrees, which gives 70 at 10
    // degrees. The caller hands the result to a pattern, which then owns it.
    background->SetPoints(VectorFromList({0, 180 * Deg}), VectorFromList({a, a + 180 * b}));
    return background;
}

// A sawtooth of period 7 on a slow rise: 1 at point 0, 7.6 at point 6, 1.7 at point 7. It is never
// below 1 on the grid, so data made from it stay positive.
float Shape(int i)
{
    return 1.0f + static_cast<float>(i % 7) + 0.1f * static_cast<float>(i);
}

// Pairs the two parallel vectors; the last point belongs to its interval. It builds nothing, so
// PrepareIntegrationIntervals has to run first.
Intervals IntervalsOf(const PowderPattern& pattern)
{
    Intervals result;
    for (int i = 0; i < pattern.GetIntervalFirst().GetElementCount(); ++i) {
        result.emplace_back(pattern.GetIntervalFirst()(i), pattern.GetIntervalLast()(i));
    }
    return result;
}

} // namespace

TEST(PowderPatternCost, BestRFitsTheScaleAndUpdatesCalcWithoutANewSum)
{
    auto pattern = MakePattern(100);
    auto* phase = new ShapedPhase(Shape);
    pattern->AddComponent(*phase);
    SetObs(*pattern, [](int i) { return 2 * Shape(i); });

    // The scale starts at 1, so a value near 0 is possible only if the fit to 2 comes before R is
    // taken.
    const float r = pattern->GetCostFunctionValue(0);
    EXPECT_NEAR(Scale(*pattern, 0), 2.0f, 1e-6f);
    EXPECT_LT(r, 1e-6f);

    // The fit ticks the scale clock before the calc clock: the calculated
    // pattern is kept as the fit left it.
    SetObs(*pattern, [](int i) { return 5 * Shape(i); });
    pattern->FitScaleFactorForR();
    // Copied before GetCalc, which would tick the clock if it summed the components again.
    const RefinableObjClock fitted = pattern->GetCalcClock();
    const CrystVector<float>& calc = pattern->GetCalc();
    EXPECT_FALSE(pattern->GetCalcClock() > fitted);
    // The fit has to bring the calculated pattern to the new scale itself, since no later sum does
    // it.
    for (int i = 0; i < 100; i += 33) EXPECT_NEAR(calc(i), 5 * Shape(i), 1e-4f);
}

TEST(PowderPatternCost, EveryFitFindsThePhaseScaleOverALinearBackground)
{
    struct Case {
        const char* name;
        // A pointer to member lets the four fits go through identical checks.
        void (PowderPattern::*fit)();
    };
    const Case cases[] = {{"R", &PowderPattern::FitScaleFactorForR},
                          {"Rw", &PowderPattern::FitScaleFactorForRw},
                          {"integrated R", &PowderPattern::FitScaleFactorForIntegratedR},
                          {"integrated Rw", &PowderPattern::FitScaleFactorForIntegratedRw}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pattern = MakePattern(100);
        pattern->AddComponent(*LinearBackground(50, 2));
        auto* phase = new ShapedPhase(Shape);
        // Points 10, 11 and 61 to 69 lie in no interval, so the integrated fits see less data than
        // the others; with exact data they must find the same scale.
        phase->SetLimits({{0, 9}, {12, 30}, {31, 60}, {70, 99}});
        pattern->AddComponent(*phase);
        // The background is filled in by this calculation. It is then copied, because the observed
        // data are built from it while the pattern goes on changing.
        pattern->GetCalc();
        const CrystVector<float> background = pattern->GetBackgroundCalc();
        ASSERT_EQ(background.GetElementCount(), 100);
        SetObs(*pattern, [&](int i) { return background(i) + 3 * Shape(i); });

        (pattern.get()->*c.fit)();
        // 3 is the factor of the phase alone. A fit that scaled the background along with it, or
        // did not subtract it, would give another number.
        EXPECT_NEAR(Scale(*pattern, 0), 3.0f, 1e-5f);
        EXPECT_LT(pattern->R(), 1e-6f);
    }
}

TEST(PowderPatternCost, ExcludedRegionsLeaveOutTheirRawGridPoints)
{
    auto pattern = MakePattern(50);
    auto* phase = new ShapedPhase(Shape);
    pattern->AddComponent(*phase);
    // Points 0 to 9 differ a lot, point 10 by 1, the rest not at all.
    SetObs(*pattern, [](int i) { return Shape(i) + (i < 10 ? 100.0f : i == 10 ? 1.0f : 0.0f); });
    // No fit runs here, so the scale stays 1. With points 0 to 9 excluded, only point 10 differs,
    // by 1, and R is the root of 1 over the sum of obs^2 from point 10 on.
    double sumObsSq = 0;
    for (int i = 10; i < 50; ++i) sumObsSq += double(pattern->GetObs()(i)) * pattern->GetObs()(i);
    const float expected = static_cast<float>(std::sqrt(1 / sumObsSq));

    // The region may begin before the grid; its part on the grid is points 0 to 9.
    pattern->Exclude2ThetaRange(Start - 5 * Step, Between(9));
    EXPECT_NEAR(pattern->R(), expected, 1e-6f * expected);
    // A region inside the first one excludes nothing more.
    pattern->Exclude2ThetaRange(Between(2), Between(6));
    // Points 2 to 6 are excluded already. Taking them out of the sums once per region would change
    // R, so overlapping regions have to count as their union.
    EXPECT_NEAR(pattern->R(), expected, 1e-6f * expected);
}

TEST(PowderPatternCost, IntegrationIntervalsAreSortedClippedSplitAndTrimmed)
{
    struct Case {
        const char* name;
        Intervals limits;
        // Excluded regions as point indices lo, hi (with 2theta half a step on).
        Intervals regions;
        // Inclusive first and last points, in rising order and without overlap.
        Intervals expected;
    };
    // Overlapping intervals are cut in the middle: 15 and 20 average to 17.5, so one ends at 17
    // and the next starts at 18. With 20 as the one shared point, the first keeps it. Limits are
    // clipped to points 0 to 99, and an interval wholly outside is dropped.
    const Case cases[] = {
        {"overlap split", {{10, 20}, {15, 30}}, {}, {{10, 17}, {18, 30}}},
        {"touching", {{10, 20}, {20, 30}}, {}, {{10, 20}, {21, 30}}},
        {"unsorted", {{15, 30}, {10, 20}}, {}, {{10, 17}, {18, 30}}},
        {"beyond the used points", {{90, 120}, {100, 110}}, {}, {{90, 99}}},
        {"below point 0", {{-5, 3}, {-9, -2}}, {}, {{0, 3}}},
        {"region trims the end", {{40, 60}}, {{50, 70}}, {{40, 50}}},
        {"region drops the inside", {{55, 65}}, {{50, 70}}, {}},
        {"region trims the start", {{60, 80}}, {{50, 70}}, {{70, 80}}},
        {"region inside the interval", {{40, 80}}, {{50, 70}}, {{40, 80}}},
        {"two regions", {{10, 25}, {65, 80}}, {{20, 30}, {60, 70}}, {{10, 20}, {70, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pattern = MakePattern(100);
        auto* phase = new ShapedPhase(Shape);
        phase->SetLimits(c.limits);
        pattern->AddComponent(*phase);
        SetObs(*pattern, [](int i) { return 1.0f + static_cast<float>(i); });
        // A region runs from lo + 0.5 to hi + 0.5, so an interval that ends in it is cut back to
        // lo and one that starts in it moves up to hi: 40 to 60 becomes 40 to 50, and 60 to 80
        // becomes 70 to 80. A region wholly inside an interval does not split it.
        for (const auto& [lo, hi] : c.regions) {
            pattern->Exclude2ThetaRange(Between(lo), Between(hi));
        }
        // The interval vectors are brought up to date by this call, after the limits, the data and
        // the regions are in place.
        pattern->PrepareIntegrationIntervals();
        EXPECT_EQ(IntervalsOf(*pattern), c.expected);
    }
}

TEST(PowderPatternCost, IntervalsHoldObservedSumsAndInverseVariancesAndAreCached)
{
    auto pattern = MakePattern(100);
    auto* phase = new ShapedPhase(Shape);
    phase->SetLimits({{10, 12}, {20, 20}});
    pattern->AddComponent(*phase);
    SetObs(*pattern, [](int i) { return 4.0f * static_cast<float>(i); });
    pattern->PrepareIntegrationIntervals();
    ASSERT_EQ(pattern->GetIntegratedObs().GetElementCount(), 2);
    EXPECT_FLOAT_EQ(pattern->GetIntegratedObs()(0), 4.0f * (10 + 11 + 12));
    // The variance of a point equals its intensity here, so the variances add up to the observed
    // sum: 4 * 33 = 132 and a weight of 1 / 132.
    EXPECT_FLOAT_EQ(pattern->GetIntegratedWeight()(0), 1.0f / (4.0f * (10 + 11 + 12)));
    // An interval may consist of a single point, here 4 * 20.
    EXPECT_FLOAT_EQ(pattern->GetIntegratedObs()(1), 80.0f);

    // Unchanged inputs keep the intervals; new limits rebuild them.
    const RefinableObjClock built = pattern->GetIntegrationClock();
    pattern->PrepareIntegrationIntervals();
    EXPECT_FALSE(pattern->GetIntegrationClock() > built);
    // The phase changes its limits without telling the pattern, which has to notice at the next
    // call.
    phase->SetLimits({{30, 40}});
    pattern->PrepareIntegrationIntervals();
    EXPECT_EQ(IntervalsOf(*pattern), (Intervals{{30, 40}}));
}

TEST(PowderPatternCost, RFactorsEqualADoubleRecomputationOverThePointSet)
{
    // A fixed seed makes the observed data the same in each run.
    SeedRandom(7);
    const int n = 300;
    auto pattern = MakePattern(n);
    pattern->AddComponent(*LinearBackground(20, 0.5f));
    // A peak every 50 points.
    auto* phase = new ShapedPhase([](int i) {
        // The peak is centred on the 25th point of each period, where x is 0 and the intensity
        // 100; at x = -25 it has fallen to about 0.2.
        const float x = static_cast<float>(i % 50 - 25);
        return 100.0f * std::exp(-0.01f * x * x);
    });
    // Two pairs overlap and the excluded regions cut into several intervals, so the integrated
    // factors are tested on split and trimmed intervals.
    phase->SetLimits({{5, 40}, {35, 80}, {120, 160}, {200, 250}, {240, 299}});
    pattern->AddComponent(*phase);
    // Random data unrelated to the peaks leave large differences, so the residual sums are not
    // dominated by rounding.
    SetObs(*pattern, [](int) { return 10.0f + 200.0f * NextRandom() / RandomMax; });
    pattern->Exclude2ThetaRange(Start - 2 * Step, Between(12.3f));
    pattern->Exclude2ThetaRange(Between(100), Between(130.4f));
    // Lies inside the region before it, so its points must be left out once, not twice.
    pattern->Exclude2ThetaRange(Between(110), Between(115));
    // The R functions below do not fit; this gives them a scale other than the initial 1.
    pattern->FitScaleFactorForRw();

    const CrystVector<float>& calc = pattern->GetCalc();
    const CrystVector<float>& obs = pattern->GetObs();
    const CrystVector<float>& sigma = pattern->GetSigma();
    const CrystVector<float>& weight = pattern->GetWeight();
    std::vector<bool> used(n, true);
    for (int r = 0; r < pattern->GetExcludedMin().GetElementCount(); ++r) {
        // A region takes the points from the floor of its lower edge up to, but not including, the
        // ceiling of its upper edge. Edges at 100.5 and 130.9 steps exclude points 100 to 130.
        const double first = std::floor((pattern->GetExcludedMin()(r) - Start) / Step);
        const double end = std::ceil((pattern->GetExcludedMax()(r) - Start) / Step);
        for (int k = 0; k < n; ++k) {
            // Marking points rather than subtracting sums makes nested regions harmless and
            // ignores the parts beyond the grid.
            if (k >= first && k < end) used[k] = false;
        }
    }
    // Element 0 is the numerator and element 1 the denominator of each factor.
    double r[2] = {0, 0}, rw[2] = {0, 0};
    for (int k = 0; k < n; ++k) {
        if (!used[k]) continue;
        const double d = double(calc(k)) - obs(k);
        r[0] += d * d;
        r[1] += double(obs(k)) * obs(k);
        rw[0] += weight(k) * d * d;
        rw[1] += weight(k) * double(obs(k)) * obs(k);
    }
    pattern->PrepareIntegrationIntervals();
    const Intervals intervals = IntervalsOf(*pattern);
    // Stops the test if hardly any interval is left, where the comparison would prove little.
    ASSERT_GE(intervals.size(), 3u);
    double ir[2] = {0, 0}, irw[2] = {0, 0};
    for (const auto& [first, last] : intervals) {
        double c = 0, o = 0, variance = 0;
        // Calculated and observed are summed first and squared afterwards, so deviations of
        // opposite sign within an interval cancel. Excluded points are not looked up again:
        // regions act on these factors through the trimmed intervals alone.
        for (long p = first; p <= last; ++p) {
            c += calc(p);
            o += obs(p);
            variance += double(sigma(p)) * sigma(p);
        }
        ir[0] += (c - o) * (c - o);
        ir[1] += o * o;
        // The inverse of the summed variances is the weight of the interval.
        irw[0] += (c - o) * (c - o) / variance;
        irw[1] += o * o / variance;
    }
    const auto expectNear = [](float actual, const double sums[2]) {
        const double expected = std::sqrt(sums[0] / sums[1]);
        // The tolerance is relative, one part in a million, as the four factors differ in size.
        EXPECT_NEAR(actual, expected, 1e-6 * expected);
    };
    expectNear(pattern->R(), r);
    expectNear(pattern->Rw(), rw);
    expectNear(pattern->IntegratedR(), ir);
    expectNear(pattern->IntegratedRw(), irw);
}

TEST(PowderPatternCost, CostFunctionsHaveTheirNamesAndUnknownIndicesFail)
{
    auto pattern = MakePattern(10);
    EXPECT_EQ(pattern->GetCostFunctionCount(), 4);
    // Compared character for character, spacing and spelling included.
    const char* names[] = {"Best R", "Best Rw", "Best R, integrated", "Best Rw,integrated"};
    const char* descriptions[] = {"unweighted R-factor (best scale)",
                                  "weigthed R-factor (best scale)",
                                  "unweighted R-factor (best scale), integrated",
                                  "weigthed R-factor (best scale), integrated"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pattern->GetCostFunctionName(i), names[i]);
        EXPECT_EQ(pattern->GetCostFunctionDescription(i), descriptions[i]);
    }
    EXPECT_EQ(pattern->GetLSQFunctionCount(), 1);

    struct Case {
        // Wraps the different getters in one type; each lambda calls with an index just outside 0
        // to 3 or with -1.
        std::function<void()> call;
        const char* line;
    };
    const Case cases[] = {
        {[&] { pattern->GetCostFunctionName(4); },
         "RefinableObj::GetCostFunctionName(): Not Found !\n"},
        {[&] { pattern->GetCostFunctionDescription(-1); },
         "RefinableObj::GetCostFunctionDescription(): Not Found !\n"},
        {[&] { pattern->GetCostFunctionValue(4); },
         "RefinableObj::GetCostFunctionValue(): Not Found !\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        // The exception is a plain int, and the message is printed rather than carried by it. Each
        // case has its own capture, so the text must be exactly that one line.
        EXPECT_THROW(c.call(), int);
        EXPECT_EQ(console.Text(), c.line);
    }
}

TEST(PowderPatternCost, PatternTableListsEveryPointInColumnsOfTwelve)
{
    PowderPattern pattern;
    pattern.SetName("short");
    pattern.Set2ThetaGrid(10 * Deg, 0.5f * Deg, 3);
    pattern.SetPowderPatternObs(VectorFromList({4, 9, 16}));
    // Calculated values are 0, 1.5 and 3, as the scale is still 1.
    pattern.AddComponent(*new ShapedPhase([](int i) { return 1.5f * static_cast<float>(i); }));
    std::ostringstream out;
    pattern.WritePatternTable(out);

    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "PowderPattern : short");
    std::getline(lines, line);
    EXPECT_EQ(line, "      2Theta      Obs          Sigma        Calc        Weight");
    const char* starts[] = {"     10.0000 ", "     10.5000 ", "     11.0000 "};
    for (const char* start : starts) {
        std::getline(lines, line);
        EXPECT_EQ(line.substr(0, 13), start);
        // Five columns, each 12 characters wide and followed by a space, also after the last one.
        EXPECT_EQ(line.size(), 5u * 13u);
    }
    // The loop leaves the last row in line: intensity 16 has a sigma of 4 and a weight of 1 / 16.
    EXPECT_EQ(line, "     11.0000      16.0000       4.0000       3.0000       0.0625 ");
    // Nothing, not even an empty line, may follow the last point.
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(PowderPatternCost, FitsWithoutASolutionKeepTheScalesAndRStaysFinite)
{
    struct Case {
        const char* name;
        // One function per phase; an empty list leaves the background alone.
        std::vector<std::function<float(int)>> phases;
    };
    // None of these has a unique best scale: there is no unknown, the only unknown has no effect,
    // or two unknowns have the same effect and the equations are singular.
    const Case cases[] = {
        {"no scalable component", {}},
        {"a phase that calculates nothing", {[](int) { return 0.0f; }}},
        {"two identical phases", {Shape, Shape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pattern = MakePattern(60);
        pattern->AddComponent(*LinearBackground(5, 0));
        for (const auto& shape : c.phases) {
            auto* phase = new ShapedPhase(shape);
            // Gives the integrated functions intervals to work on. Without a phase there are none,
            // and those functions return 1, which also meets the checks below.
            phase->SetLimits({{0, 29}, {30, 59}});
            pattern->AddComponent(*phase);
        }
        // The constant 10 against a background of 5 keeps the data from being matched exactly, so
        // the value must be above 0.
        SetObs(*pattern, [](int i) { return 10.0f + Shape(i); });
        for (long f = 0; f < 4; ++f) {
            const float value = pattern->GetCostFunctionValue(f);
            EXPECT_TRUE(std::isfinite(value));
            EXPECT_GT(value, 0.0f);
            for (int a = 0; a < static_cast<int>(c.phases.size()); ++a) {
                // Exact equality, because a fit without a solution must leave the scale alone
                // rather than arrive near 1.
                EXPECT_EQ(Scale(*pattern, a), 1.0f);
            }
        }
    }
}

TEST(PowderPatternCost, NothingToCompareGivesOneAndAConsoleLine)
{
    // Only a background, an excluded region and no interval at all.
    auto pattern = MakePattern(40);
    // Integration limits come from the phases, so a background alone leads to no interval.
    pattern->AddComponent(*LinearBackground(5, 0));
    SetObs(*pattern, [](int i) { return 6.0f + static_cast<float>(i); });
    pattern->Exclude2ThetaRange(Between(3), Between(8));
    {
        // The inner block ends this capture before the next one starts.
        ConsoleCapture console;
        EXPECT_EQ(pattern->GetCostFunctionValue(2), 1.0f);
        EXPECT_EQ(pattern->GetCostFunctionValue(3), 1.0f);
        // Searches rather than compares, since the capture holds the output of both calls.
        EXPECT_NE(console.Text().find("PowderPattern::IntegratedRw()"), std::string::npos);
    }
    // Every observed intensity 0.
    SetObs(*pattern, [](int) { return 0.0f; });
    ConsoleCapture console;
    // With intensities of 0 the denominator is 0; returning 1 avoids the division and keeps the
    // cost function finite.
    EXPECT_EQ(pattern->GetCostFunctionValue(0), 1.0f);
    EXPECT_EQ(pattern->GetCostFunctionValue(1), 1.0f);
    EXPECT_EQ(console.Text(),
              "PowderPattern::R(): no observed intensity to compare with, returning 1\n"
              "PowderPattern::Rw(): no observed intensity to compare with, returning 1\n");
}

// The point-by-point fit and its R factor against long-double sums of the
// same formulas, down to Rw 1e-4 where the numerator is a small difference.
TEST(PowderPatternCost, BestRAndRwEqualLongDoubleSumsDownToSmallResiduals)
{
    // Height 1000, centred on point period / 2 of each period: 30 of 60, or 22 of 45. The
    // different periods keep two phases from having the same shape, so both scales can be
    // determined.
    const auto peak = [](int i, int period, float width) {
        const float x = static_cast<float>(i % period - period / 2);
        return 1000.0f * std::exp(-width * x * x);
    };
    const int n = 2001;
    // The loops run 2 * 2 * 2 * 2 * 3 = 48 combinations, each on a new pattern.
    for (int phases : {1, 2})
        for (bool background : {false, true})
            for (bool excluded : {false, true})
                for (bool weighted : {false, true})
                    for (float noise : {1e-2f, 1e-3f, 1e-4f}) {
                        SCOPED_TRACE(testing::Message() << phases << " phases, background " << background
                                                        << ", excluded " << excluded << ", weighted " << weighted
                                                        << ", noise " << noise);
                        // Reseeding gives each combination the same random sequence, so the noise
                        // differs only in size.
                        SeedRandom(3);
                        auto pattern = MakePattern(n);
                        if (background) pattern->AddComponent(*LinearBackground(40, 0.3f));
                        std::vector<ShapedPhase*> shaped;
                        // The lambda refers to peak, which is declared outside the loops and so
                        // outlives the pattern that calls it.
                        shaped.push_back(new ShapedPhase([&](int i) { return peak(i, 60, 0.01f); }));
                        if (phases == 2) shaped.push_back(new ShapedPhase([&](int i) { return peak(i, 45, 0.03f); }));
                        for (ShapedPhase* phase : shaped) pattern->AddComponent(*phase);
                        // Observed: scales 2.5 and 0.7 over the background, with
                        // a relative noise of the given size.
                        SetObs(*pattern, [&](int i) {
                            double truth = 2.5 * peak(i, 60, 0.01f) + (phases == 2 ? 0.7 * peak(i, 45, 0.03f) : 0);
                            // The same line as the background component, at 10 + 0.1 * i degrees.
                            if (background) truth += 40 + 0.3 * (10 + 0.1 * i);
                            // 2 * x - 1 maps 0 to -1 and 1 to 1, so a point deviates by at most
                            // the fraction noise of its true value.
                            return static_cast<float>(truth * (1 + noise * (2.0f * NextRandom() / RandomMax - 1)));
                        });
                        if (excluded) {
                            pattern->Exclude2ThetaRange(Between(100), Between(180.5f));
                            pattern->Exclude2ThetaRange(Between(1500), Between(1600));
                        }
                        // Comes before the calculated pattern is read, so that the sums below use
                        // the fitted scales.
                        const float r = pattern->GetCostFunctionValue(weighted ? 1 : 0);

                        const CrystVector<float>& calc = pattern->GetCalc();
                        const CrystVector<float>& obs = pattern->GetObs();
                        long double numerator = 0, denominator = 0;
                        for (int k = 0; k < n; ++k) {
                            // The regions end at 181 and 1600.5 steps, so 100 to 180 and 1500 to
                            // 1600 are left out.
                            if (excluded && ((k >= 100 && k < 181) || (k >= 1500 && k < 1601))) continue;
                            const long double w = weighted ? pattern->GetWeight()(k) : 1.0L;
                            // The difference is taken point by point in long double. At a noise of
                            // 1e-4 the numerator is about 1e-8 of the denominator, less than the
                            // relative precision of float, so it would be lost as the difference
                            // of two large float sums.
                            const long double d = (long double)calc(k) - obs(k);
                            numerator += w * d * d;
                            denominator += w * obs(k) * obs(k);
                        }
                        const double expected = std::sqrt(double(numerator / denominator));
                        // Confirms that the fit really reached the small residual that this
                        // combination is meant to test.
                        EXPECT_LT(expected, 3 * noise);
                        EXPECT_NEAR(r, expected, 1e-6 * expected);
                        // The allowed error grows with the noise: 0.075 at 1e-2 and 0.00075 at
                        // 1e-4.
                        EXPECT_NEAR(Scale(*pattern, 0), 2.5f, 2.5f * 3 * noise);
                        if (phases == 2) {
                            // The second phase is weaker and narrower, so its scale gets a
                            // relative tolerance ten times as wide.
                            EXPECT_NEAR(Scale(*pattern, 1), 0.7f, 0.7f * 30 * noise);
                        }
                    }
}

TEST(PowderPatternCost, ANaNObservedPointKeepsTheScalesAndGivesOne)
{
    auto pattern = MakePattern(100);
    pattern->AddComponent(*new ShapedPhase(Shape));
    // One NaN turns each sum it enters into NaN. The fit must then leave the scale at 1 instead of
    // storing NaN, which would spoil later calculations as well.
    SetObs(*pattern, [](int i) { return i == 57 ? std::nanf("") : 3 * Shape(i); });
    const struct {
        long function;
        const char* line;
    } cases[] = {{0, "PowderPattern::R(): no observed intensity to compare with, returning 1\n"},
                 {1, "PowderPattern::Rw(): no observed intensity to compare with, returning 1\n"}};
    // Both cases use the same pattern, so the second also relies on the first having left the
    // scale alone. The console line is the one printed for intensities of 0.
    for (const auto& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(pattern->GetCostFunctionValue(c.function), 1.0f);
        EXPECT_EQ(Scale(*pattern, 0), 1.0f);
        EXPECT_EQ(console.Text(), c.line);
    }
}
