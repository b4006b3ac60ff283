// Simulated annealing: trial accounting, acceptance statistics, console
// transcript, the restart rules and a small structure-like problem.
#include "ConsoleLines.h"
#include "OptimToys.h"

#include "optim/MonteCarloObj.h"
#include "support/ConsoleCapture.h"
#include "support/OptimizationWindowDouble.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Tessera;
using namespace TestWindows;

namespace {

// An optimizer on one object, with the object's cost function at weight 1.
struct AnnealingSetup {
    MonteCarloObj optimizer{"annealing"};
    std::unique_ptr<ToyObject> toy = MakeTargetToy("toy");

    AnnealingSetup()
    {
        optimizer.AddObjectToOptimize(*toy);
        optimizer.AddWeightedCostFunction(*toy, 0, 1);
        optimizer.ConfigureSimulatedAnnealing(ScheduleSmart, 1, 1e-6f, ScheduleExponential, 8,
                                              0.125f, 0, 0, 0);
    }
};

// A toy whose every trial is uphill by 0.125: the move adds 1 to its one
// parameter and the cost is 0.125 x the parameter. valueAtMove records the
// value each move starts from.
struct UphillToy {
    ToyObject toy{"uphill"};
    std::vector<float> valueAtMove;

    explicit UphillToy(float start)
    {
        toy.AddValue(start, 0, 0, false);
        toy.cost = [](ToyObject& t) { return 0.125f * t.Value(0); };
        toy.move = [this](ToyObject& t) {
            valueAtMove.push_back(t.Value(0));
            t.Value(0) += 1;
        };
        valueAtMove.reserve(20000);
    }
};

TEST(SimulatedAnnealing, ZeroBudgetMakesNoTrialAndReportsTheStart)
{
    AnnealingSetup s;
    const float start = s.toy->Value(0);
    long trials = 0;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, false, 0);
    EXPECT_EQ(trials, 0);
    EXPECT_EQ(s.optimizer.GetTrialCount(), 1);
    EXPECT_EQ(s.toy->Value(0), start);
    const std::vector<std::string> lines = Lines(console.Text());
    const long started = FindLine(lines, "Starting Simulated Annealing Optimization");
    ASSERT_GE(started, 0);
    EXPECT_EQ(CountMatchingLines(lines, "ToyObject:toy:Toy cost={S}, weight=1.000000000000"), 2);
    EXPECT_TRUE(MatchesLinePattern(lines.back(), "Elapsed time : {D}.{#}{#} s.")) << lines.back();
}

TEST(SimulatedAnnealing, BudgetOf1000CountsAndReportsOnce)
{
    ScopedOptimizationWindowDouble windows;
    AnnealingSetup s;
    s.optimizer.WXCreate(FakeParent());
    long trials = 1000;
    ConsoleCapture console;
    RunOnFreshThread(s.optimizer, trials, false);
    EXPECT_EQ(trials, 0);
    EXPECT_EQ(s.optimizer.GetTrialCount(), 1001);
    EXPECT_EQ(OptimizationWindowOf(s.optimizer)->TrialCountsAtTrialsLeft(),
              std::vector<long>{1000});

    const std::vector<std::string> lines = Lines(console.Text());
    const long started = FindLine(lines, "Starting Simulated Annealing Optimization");
    ASSERT_GE(started, 0);
    EXPECT_TRUE(
        MatchesLinePattern(lines[started + 1], "ToyObject:toy:Toy cost={S}, weight=1.000000000000"))
        << lines[started + 1];
    EXPECT_EQ(CountMatchingLines(lines, "Trial :{D} Temp={S} Mutation Ampl.: {S} Best Cost={*}"),
              1);
    EXPECT_EQ(CountMatchingLines(lines, "Trial :1000 Temp={S} Mutation Ampl.: {S} Best "
                                        "Cost={S} Current Cost={S} Accepting {D}% moves"),
              1);
    EXPECT_GE(
        CountMatchingLines(lines, "Trial :{D} Temp={S} Mutation Ampl.: {S} NEW Best Cost={S}"), 1);
    EXPECT_TRUE(MatchesLinePattern(lines.back(), "Elapsed time : {D}.{#}{#} s.")) << lines.back();
    ExpectAtBestConfiguration(s.optimizer);
}

TEST(SimulatedAnnealing, SilentRunPrintsNothing)
{
    AnnealingSetup s;
    long trials = 2000;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, true, 0);
    EXPECT_EQ(console.Text(), "");
}

// Every trial is uphill by 0.125 at a constant temperature: the fraction of
// accepted trials estimates exp(-0.125 / T).
TEST(SimulatedAnnealing, UphillTrialsAreAcceptedWithTheBoltzmannProbability)
{
    constexpr long trialCount = 20000;
    for (const float ratio : {0.1f, 1.0f, 3.0f}) {
        UphillToy uphill(0);
        MonteCarloObj m("statistics");
        m.AddObjectToOptimize(uphill.toy);
        m.AddWeightedCostFunction(uphill.toy, 0, 1);
        const float temperature = 0.125f / ratio;
        m.ConfigureSimulatedAnnealing(ScheduleConstant, temperature, temperature, ScheduleConstant,
                                      1, 1, 0, 0, 0);
        SeedRandom(12345);
        long trials = trialCount;
        m.RunOptimization(trials, true, 0);

        // Each accepted trial leaves its +1 in place; the last move starts
        // from the start value plus the trials accepted before it.
        ASSERT_EQ(long(uphill.valueAtMove.size()), trialCount);
        const double accepted = uphill.valueAtMove.back();
        const double fraction = accepted / (trialCount - 1);
        const double p = std::exp(-0.125 / double(temperature));
        const double sigma = std::sqrt(p * (1 - p) / (trialCount - 1));
        EXPECT_NEAR(fraction, p, 3 * sigma) << "delta / T = " << ratio;
        // Nothing improved on the start, so the start is restored.
        EXPECT_EQ(uphill.toy.Value(0), 0);
    }
}

TEST(SimulatedAnnealing, ReturnsToTheBestConfigurationAfterTooManyTrialsWithoutImprovement)
{
    UphillToy uphill(0);
    MonteCarloObj m("back to best");
    m.AddObjectToOptimize(uphill.toy);
    m.AddWeightedCostFunction(uphill.toy, 0, 1);
    m.ConfigureSimulatedAnnealing(ScheduleConstant, 10, 10, ScheduleConstant, 1, 1, 0, 0, 50);
    long trials = 200;
    ConsoleCapture console;
    m.RunOptimization(trials, false, 0);
    // trialsSinceBest passes 50 after trials 52, 103 and 154.
    EXPECT_EQ(CountMatchingLines(Lines(console.Text()),
                                 "51 trials since best configuration. Going back to Best config."),
              3);
    EXPECT_GT(uphill.valueAtMove[51], 0);
    EXPECT_EQ(uphill.valueAtMove[52], 0);
}

TEST(SimulatedAnnealing, RestartsFromARandomConfigurationWithTheWholeBudget)
{
    // One parameter in [0, 100] started at 50, cost = its value, and a
    // temperature that rejects every uphill move: an attempt ends above the
    // threshold 20 exactly when it starts above it.
    ToyObject toy("restart");
    toy.AddValue(50, 0, 100, true);
    toy.cost = [](ToyObject& t) { return t.Value(0); };
    toy.move = [](ToyObject& t) { t.Value(0) += 1; };
    MonteCarloObj m("restart");
    m.AddObjectToOptimize(toy);
    m.AddWeightedCostFunction(toy, 0, 1);
    m.ConfigureSimulatedAnnealing(ScheduleConstant, 0.01f, 0.01f, ScheduleConstant, 1, 1, 100, 20,
                                  0);
    SeedRandom(3);
    long trials = 150;
    ConsoleCapture console;
    m.RunOptimization(trials, false, 0);
    const long randomStarts = CountMatchingLines(
        Lines(console.Text()),
        "101 trials done and still above20.000000000000Randomizing and restarting");
    EXPECT_GE(randomStarts, 1);
    EXPECT_EQ(trials, -100 * randomStarts);
    EXPECT_EQ(m.GetTrialCount(), 151);
    EXPECT_LE(toy.Value(0), 20);
}

// Limits and budgets typed by the user: a temperature of 0, an infinite
// amplitude (every move gives an infinite or undefined cost) and a negative
// budget all end at a valid configuration that is the best one seen.
TEST(SimulatedAnnealing, BadLimitsAndBudgetsEndAtAValidBestConfiguration)
{
    struct Case {
        const char* label;
        float temperatureMin;
        float amplitude;
        long budget;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"temperature 0", 0, 1, 1000},
        {"infinite amplitude", 0.01f, infinity, 1000},
        {"negative budget", 0.01f, 1, -5},
    };
    for (const Case& c : cases) {
        ToyObject toy("bad input");
        toy.AddValue(2, 0, 0, false);
        toy.AddValue(0.5f, 0, 1, true);
        MonteCarloObj m("bad input");
        m.AddObjectToOptimize(toy);
        m.AddWeightedCostFunction(toy, 0, 1);
        m.ConfigureSimulatedAnnealing(ScheduleSmart, 1, c.temperatureMin, ScheduleConstant,
                                      c.amplitude, c.amplitude, 0, 0, 0);
        long trials = c.budget;
        m.RunOptimization(trials, true, 0);
        EXPECT_TRUE(std::isfinite(m.GetBestCost())) << c.label;
        EXPECT_LE(m.GetBestCost(), 2 * 2 + 0.5f * 0.5f) << c.label;
        EXPECT_EQ(m.GetOverallCost(), m.GetBestCost()) << c.label;
        EXPECT_EQ(trials, std::min(c.budget, 0L)) << c.label;
    }
}

TEST(SimulatedAnnealing, SolvesTheTargetToy)
{
    AnnealingSetup s;
    long trials = 20000;
    RunOnFreshThread(s.optimizer, trials);
    EXPECT_LT(s.optimizer.GetBestCost(), 1e-4f);
    ExpectAtBestConfiguration(s.optimizer);
    EXPECT_FALSE(s.toy->IsInOptimization());
}

} // namespace
