// The acceptance tests, schedules, world tables, adaptations, exchange pass
// and progress percentage, each checked on a table of cases.
#include "optim/MonteCarloSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// NaN compares false with everything, itself included, so the rows that use it show which
// comparison decides a case before the temperature or the cost enters the arithmetic.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One row for either acceptance function. r is the raw draw, and the rows imply u = (r + 1) /
// 32767: r 0 gives the smallest u, 1/32767, r 32766 gives exactly 1, and r 32767 gives slightly
// more than 1. The meaning of cost and other depends on the test that uses the row.
struct AcceptanceCase {
    const char* label;
    float cost;
    float other;
    float temperature;
    int r;
    bool accepted;
};

// A move is accepted while u < exp((other - cost) / temperature). Equal costs give exp(0) = 1, so
// the two top draws are refused, whereas the downhill row has exp(5), about 148, which no draw
// reaches. A temperature that is zero, negative or NaN refuses even a downhill move.
TEST(MetropolisAccepts, Cases)
{
    const AcceptanceCase cases[] = {
        {"equal cost, r 32765", 1, 1, 0.1f, 32765, true},
        {"equal cost, r 32766 gives u = 1", 1, 1, 0.1f, 32766, false},
        {"equal cost, r 32767 gives u > 1", 1, 1, 0.1f, 32767, false},
        {"equal cost, r 0", 1, 1, 0.1f, 0, true},
        // Uphill by T: accepted while u < exp(-1), that is r + 1 <= 12054.
        {"uphill by T, r 12053", 1.1f, 1, 0.1f, 12053, true},
        {"uphill by T, r 12054", 1.1f, 1, 0.1f, 12054, false},
        {"downhill, r 32767", 0.5f, 1, 0.1f, 32767, true},
        {"temperature 0", 1, 1, 0, 0, false},
        {"temperature 0, downhill", 0.5f, 1, 0, 0, false},
        {"negative temperature", 0.5f, 1, -1, 0, false},
        {"NaN temperature", 1, 1, nan, 0, false},
        {"NaN cost", nan, 1, 0.1f, 0, false},
    };
    for (const AcceptanceCase& c : cases)
        EXPECT_EQ(MetropolisAccepts(c.cost, c.other, c.temperature, c.r), c.accepted) << c.label;
}

// The sense is opposite to the Metropolis test: a higher cost in world k favours the exchange,
// because it brings the lower cost into the colder world. The condition is ln(u) < (cost - other)
// / temperature. One T better gives -1, hence the same limit of r + 1 <= 12054. A worse world k is
// exchanged even at temperature 0 or NaN, so that outcome must not depend on the division.
TEST(ExchangeAccepts, Cases)
{
    // cost = world k, other = world k-1.
    const AcceptanceCase cases[] = {
        {"equal, r 32765", 2, 2, 1, 32765, true},
        {"equal, r 32766", 2, 2, 1, 32766, false},
        {"equal, r 32767", 2, 2, 1, 32767, false},
        {"world k worse, r 32767", 3, 2, 1, 32767, true},
        {"world k better by T, r 12054", 1, 2, 1, 12054, false},
        {"world k better by T, r 12053", 1, 2, 1, 12053, true},
        {"temperature 0, world k worse", 3, 2, 0, 32767, true},
        {"temperature 0, equal", 2, 2, 0, 0, false},
        {"temperature 0, world k better", 1, 2, 0, 0, false},
        {"NaN temperature, world k worse", 3, 2, nan, 32767, true},
    };
    for (const AcceptanceCase& c : cases)
        EXPECT_EQ(ExchangeAccepts(c.cost, c.other, c.temperature, c.r), c.accepted) << c.label;
}

// current matters only to the smart schedule, and trial only to the schedules that follow the
// run's progress. choice is a plain long so that a row can also pass a number that names no
// schedule, such as 9.
struct ScheduleCase {
    const char* label;
    long choice;
    float current;
    ScheduleRange range;
    long trial;
    long recentAccepted;
    float expected;
};

// Budget 1000; expected values computed independently in double.
TEST(AnnealingTemperature, Cases)
{
    // The minimum comes first in a ScheduleRange. The expected values follow max
    // (min/max)^(t/1000) for exponential, min ln 1000 / ln(t + 1) for Boltzmann and min 1000 / t
    // for Cauchy. At t 101 Cauchy gives 0.001 x 1000 / 101 = 0.0099. Boltzmann therefore starts
    // near 0.01 here, far below the maximum of 1.
    const ScheduleRange r{0.001f, 1};
    const ScheduleCase cases[] = {
        {"constant", ScheduleConstant, 0.5f, r, 101, 0, 0.001f},
        {"unknown choice is constant", 9, 0.5f, r, 101, 0, 0.001f},
        {"exponential t 1", ScheduleExponential, 0.5f, r, 1, 0, 0.9931160484209338f},
        {"exponential t 501", ScheduleExponential, 0.5f, r, 501, 0, 0.03140508693876217f},
        {"exponential t 901", ScheduleExponential, 0.5f, r, 901, 0, 0.001981527025805098f},
        {"boltzmann t 1", ScheduleBoltzmann, 0.5f, r, 1, 0, 0.009965784284662087f},
        {"boltzmann t 101", ScheduleBoltzmann, 0.5f, r, 101, 0, 0.0014935774885294567f},
        {"cauchy t 101", ScheduleCauchy, 0.5f, r, 101, 0, 0.009900990099009901f},
        {"smart 40 accepted: x 2/3", ScheduleSmart, 0.3f, r, 101, 40, 0.2f},
        {"smart 5 accepted: x 1.5", ScheduleSmart, 0.3f, r, 101, 5, 0.45f},
        {"smart 20 accepted: unchanged", ScheduleSmart, 0.3f, r, 101, 20, 0.3f},
        {"smart 0 accepted at trial 1: x 1.5", ScheduleSmart, 0.3f, r, 1, 0, 0.45f},
        {"smart raised above the maximum", ScheduleSmart, 0.9f, r, 101, 5, 1},
        {"smart lowered below the minimum", ScheduleSmart, 0.0012f, r, 101, 40, 0.001f},
    };
    // The expected values were rounded from double, so the comparison allows a few units in the
    // last place instead of asking for identical bits.
    for (const ScheduleCase& c : cases)
        EXPECT_FLOAT_EQ(
            AnnealingTemperature(c.choice, c.current, c.range, c.trial, 1000, c.recentAccepted),
            c.expected)
            << c.label;
}

// The smart rule works against the temperature rule: many acceptances enlarge the moves, few
// shrink them. Both results are held to the range, so 0.2 halved to 0.1 becomes 0.125, and 5
// doubled to 10 becomes 8. The Cauchy row is 0.125 x 1000 / 500 = 0.25.
TEST(AnnealingAmplitude, Cases)
{
    const ScheduleRange r{0.125f, 8};
    const ScheduleCase cases[] = {
        {"constant", ScheduleConstant, 2, r, 101, 0, 0.125f},
        {"exponential t 1", ScheduleExponential, 2, r, 1, 0, 7.966798024755665f},
        {"exponential t 1000", ScheduleExponential, 2, r, 1000, 0, 0.125f},
        {"cauchy t 500", ScheduleCauchy, 2, r, 500, 0, 0.25f},
        {"smart 40 accepted: doubled", ScheduleSmart, 2, r, 101, 40, 4},
        {"smart 5 accepted: halved", ScheduleSmart, 2, r, 101, 5, 1},
        {"smart 20 accepted: unchanged", ScheduleSmart, 2, r, 101, 20, 2},
        {"smart halved below the minimum", ScheduleSmart, 0.2f, r, 101, 5, 0.125f},
        {"smart doubled above the maximum", ScheduleSmart, 5, r, 101, 40, 8},
    };
    for (const ScheduleCase& c : cases)
        EXPECT_FLOAT_EQ(
            AnnealingAmplitude(c.choice, c.current, c.range, c.trial, 1000, c.recentAccepted),
            c.expected)
            << c.label;
}

// The tables have 30 worlds, from the hottest at index 0 to the coldest at 29. The ends are
// compared exactly because a power evaluated in float can miss the limit by a last digit, which a
// tolerant comparison would let pass. The temperatures must also fall strictly from world to
// world.
TEST(TemperingWorldTables, ExponentialEndpointsAreExact)
{
    const ScheduleRange ranges[] = {
        {1e-6f, 1}, {0.003f, 0.03f}, {0.125f, 8}, {0.25f, 16}, {0.001f, 0.1f}};
    for (const ScheduleRange& r : ranges) {
        const CrystVector<float> t = TemperingWorldTemperatures(ScheduleExponential, r);
        const CrystVector<float> a = TemperingWorldAmplitudes(ScheduleExponential, r);
        EXPECT_EQ(t(0), r.max);
        EXPECT_EQ(t(29), r.min);
        EXPECT_EQ(a(0), r.max);
        EXPECT_EQ(a(29), r.min);
        for (int j = 1; j < 30; ++j)
            EXPECT_LT(t(j), t(j - 1)) << j;
    }
}

// These two schedules are built up from the minimum and need not reach the maximum: Cauchy's world
// 0 is 30 times the minimum, 30e-6, although the range goes up to 1.
TEST(TemperingWorldTables, CauchyAndBoltzmann)
{
    const ScheduleRange temperatures{1e-6f, 1};
    const CrystVector<float> cauchy = TemperingWorldTemperatures(ScheduleCauchy, temperatures);
    EXPECT_FLOAT_EQ(cauchy(0), 30e-6f);
    EXPECT_EQ(cauchy(29), 1e-6f);

    const ScheduleRange amplitudes{0.125f, 8};
    const CrystVector<float> boltzmann = TemperingWorldAmplitudes(ScheduleBoltzmann, amplitudes);
    // ln 29 / ln(j + 1): world 1 is 0.125 ln 29 / ln 2, world 28 exactly the minimum.
    EXPECT_FLOAT_EQ(boltzmann(1), 0.6072476243909466f);
    EXPECT_EQ(boltzmann(28), 0.125f);

    // Temperatures use ln 30 where amplitudes use ln 29, so the temperature reaches its minimum at
    // world 29, one world later than the amplitude.
    const CrystVector<float> hot = TemperingWorldTemperatures(ScheduleBoltzmann, temperatures);
    EXPECT_FLOAT_EQ(hot(1), 4.906890595608518e-06f); // 1e-6 ln 30 / ln 2
    EXPECT_FLOAT_EQ(hot(29), 1e-6f);
}

// The Boltzmann divisor ln(j + 1) is zero for world 0, so that entry needs a value of its own,
// finite and not below world 1. The range {6, 8} is the hard case: the plain formula gives 6 ln 29
// / ln 2, about 29, for world 1, well above the maximum.
TEST(TemperingWorldTables, WorldZeroIsFiniteAndHottest)
{
    struct Case {
        const char* label;
        CrystVector<float> table;
    };
    const ScheduleRange t{1e-6f, 1}, a{0.125f, 8};
    const Case cases[] = {
        {"boltzmann temperature", TemperingWorldTemperatures(ScheduleBoltzmann, t)},
        {"boltzmann amplitude", TemperingWorldAmplitudes(ScheduleBoltzmann, a)},
        {"cauchy amplitude", TemperingWorldAmplitudes(ScheduleCauchy, a)},
        {"boltzmann amplitude, large minimum", TemperingWorldAmplitudes(ScheduleBoltzmann, {6, 8})},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(std::isfinite(c.table(0))) << c.label;
        EXPECT_GE(c.table(0), c.table(1)) << c.label;
    }
}

// All worlds start at the geometric mean of the limits: sqrt(0.01 x 1) = 0.1 for temperatures and
// sqrt(0.5 x 8) = 2 for amplitudes. An unknown choice is treated as constant.
TEST(TemperingWorldTables, ConstantAndSmartStartAlike)
{
    for (long choice : {long(ScheduleConstant), long(ScheduleSmart), 9L}) {
        const CrystVector<float> t = TemperingWorldTemperatures(choice, {0.01f, 1});
        const CrystVector<float> a = TemperingWorldAmplitudes(choice, {0.5f, 8});
        for (int j = 0; j < 30; ++j) {
            EXPECT_FLOAT_EQ(t(j), 0.1f) << choice;
            EXPECT_FLOAT_EQ(a(j), 2) << choice;
        }
    }
}

// Each threshold that the acceptance rate passes adds another factor to those before it, so an
// extreme rate moves the temperature up to sixfold in one step.
TEST(TemperingSmart, TemperatureLadderIsCumulative)
{
    struct Case {
        double rate;
        float expected;
    };
    const ScheduleRange wide{1e-6f, 100};
    const Case cases[] = {
        {0.97, 1.0f},   // x 2/3 x 0.5 x 0.5 = / 6
        {0.9, 2.0f},    // x 2/3 x 0.5
        {0.5, 4.0f},    // x 2/3
        {0.2, 6.0f},    // unchanged
        {0.05, 9.0f},   // x 1.5
        {0.02, 18.0f},  // x 1.5 x 2
        {0.005, 36.0f}, // x 1.5 x 2 x 2 = x 6
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TemperingSmartTemperature(6, c.rate, wide), c.expected) << c.rate;
    EXPECT_EQ(TemperingSmartTemperature(6, 0.005, {1, 10}), 10);
    EXPECT_EQ(TemperingSmartTemperature(6, 0.97, {2, 10}), 2);
}

// Unlike the temperature, the amplitude grows with a high rate and shrinks with a low one, by a
// factor of 2 in these cases, and stays inside the range.
TEST(TemperingSmart, Amplitude)
{
    const ScheduleRange r{0.125f, 8};
    EXPECT_EQ(TemperingSmartAmplitude(2, 0.5, r), 4);
    EXPECT_EQ(TemperingSmartAmplitude(2, 0.2, r), 2);
    EXPECT_EQ(TemperingSmartAmplitude(2, 0.05, r), 1);
    EXPECT_EQ(TemperingSmartAmplitude(0.2f, 0.05, r), 0.125f);
    EXPECT_EQ(TemperingSmartAmplitude(5, 0.5, r), 8);
}

// Set contents are labels in a table indexed by set number, so that a swap of
// contents can be told from a swap of indices.
struct ExchangeFixture {
    // Slots 0 to 9 stay empty. Set numbers start at 10, so a pass that handed world indices to the
    // swap callback would exchange empty strings and leave the labels where they were. The table
    // has room for at most ten worlds.
    std::vector<std::string> contents = std::vector<std::string>(20);
    CrystVector<long> sets;
    CrystVector<float> costs;
    CrystVector<float> temperatures;

    ExchangeFixture(std::vector<float> worldCosts, float temperature)
        : sets(int(worldCosts.size())), costs(int(worldCosts.size())),
          temperatures(int(worldCosts.size()))
    {
        for (int k = 0; k < costs.GetElementCount(); ++k) {
            sets(k) = 10 + k;
            costs(k) = worldCosts[k];
            temperatures(k) = temperature;
            contents[10 + k] = "world " + std::to_string(k);
        }
    }
    // Runs one pass in which every draw returns r. The pass changes costs in place, while the
    // contents move only through the callback, which receives set numbers.
    void Pass(int r)
    {
        TemperingExchangePass(
            costs, temperatures, sets,
            [this](long below, long k) { std::swap(contents[below], contents[k]); },
            [r] { return r; });
    }
};

TEST(TemperingExchangePass, EqualCostsSwapUnlessTheDrawIsTop)
{
    struct Case {
        int r;
        bool swapped;
    };
    for (const Case& c :
         {Case{0, true}, Case{32765, true}, Case{32766, false}, Case{32767, false}}) {
        ExchangeFixture f({2, 2}, 1);
        f.Pass(c.r);
        EXPECT_EQ(f.contents[11], c.swapped ? "world 0" : "world 1") << c.r;
        EXPECT_EQ(f.contents[10], c.swapped ? "world 1" : "world 0") << c.r;
    }
}

TEST(TemperingExchangePass, BetterConfigurationClimbsSeveralWorlds)
{
    // World 0 holds the best configuration; every colder world holds a worse
    // one, so each exchange happens whatever the draw.
    ExchangeFixture f({1, 5, 6, 7}, 1);
    // The pairs are taken from hot to cold, so the costs go 1 5 6 7, 5 1 6 7, 5 6 1 7, 5 6 7 1 and
    // the best configuration crosses all worlds in one pass. In the opposite order it would
    // advance by a single world.
    f.Pass(32767);
    EXPECT_EQ(f.contents[13], "world 0");
    EXPECT_EQ(f.contents[10], "world 1");
    EXPECT_EQ(f.contents[11], "world 2");
    EXPECT_EQ(f.contents[12], "world 3");
    EXPECT_EQ(f.costs(3), 1);
    EXPECT_EQ(f.costs(0), 5);
    // The set numbers keep their places; only the contents behind them and the costs are
    // exchanged.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f.sets(k), 10 + k);
}

TEST(TemperingExchangePass, WorseConfigurationStaysHot)
{
    // A better world k: exchanged only when ln(u) < (c_k - c_k-1) / T_k.
    ExchangeFixture f({5, 1}, 1);
    // The limit is (1 - 5) / 1 = -4, and the top draw has ln(u) just above 0, so nothing moves and
    // the second pass starts from the same state.
    f.Pass(32767);
    EXPECT_EQ(f.contents[11], "world 1");
    f.Pass(0); // ln(1/32767) = -10.4 < -4
    EXPECT_EQ(f.contents[11], "world 0");
    EXPECT_EQ(f.costs(1), 5);
}

// The count is taken out of 1000. In double, 290 / 1000 x 100 is slightly below 29 and truncates
// to 28, and 580 likewise gives 57. Rounding, or the integer form 290 x 100 / 1000, would give 29
// and change the reported number.
TEST(AcceptedPercent, TruncatesTheDoubleProduct)
{
    struct Case {
        long accepted;
        long percent;
    };
    for (const Case& c : {Case{290, 28}, Case{580, 57}, Case{0, 0}, Case{1000, 100}, Case{999, 99}})
        EXPECT_EQ(AcceptedPercent(c.accepted), c.percent) << c.accepted;
}

} // namespace
