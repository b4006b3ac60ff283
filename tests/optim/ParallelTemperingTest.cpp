// Parallel tempering: whole cycles of 300 trials, the always-printed tables,
// the report transcript, the return-to-best rules and a small problem.
#include "ConsoleLines.h"
#include "OptimToys.h"

#include "optim/MonteCarloObj.h"
#include "support/ConsoleCapture.h"
#include "support/OptimizationWindowDouble.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tessera;
using namespace TestWindows;

namespace {

// A named optimizer keeps its default choices: parallel tempering, Smart
// temperatures, exponential amplitudes.
struct TemperingSetup {
    MonteCarloObj optimizer{"tempering"};
    std::unique_ptr<ToyObject> toy = MakeTargetToy("toy");

    // Cost function 0 of the toy enters at weight 1, so the overall cost is the toy's own cost.
    TemperingSetup()
    {
        optimizer.AddObjectToOptimize(*toy);
        optimizer.AddWeightedCostFunction(*toy, 0, 1);
    }
};

TEST(ParallelTempering, ABudgetOfOneMakesAWholeCycle)
{
    TemperingSetup s;
    long trials = 1;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, true, 0);
    // The budget is checked only between whole cycles of 300 trials, so a budget of 1 still runs
    // one cycle and ends at 1 - 300 = -299.
    EXPECT_EQ(trials, -299);
    EXPECT_EQ(s.optimizer.GetTrialCount(), 300);
    ExpectAtBestConfiguration(s.optimizer);
}

TEST(ParallelTempering, SilentZeroBudgetPrintsOnlyTablesAndParametersAndRestoresTheStart)
{
    TemperingSetup s;
    std::vector<float> start;
    for (long i = 0; i < 7; ++i)
        start.push_back(s.toy->Value(i));
    long trials = 0;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, true, 0);
    const std::vector<std::string> lines = Lines(console.Text());
    ASSERT_EQ(lines.size(), 30u + 1 + 30 + 1 + 7);
    EXPECT_EQ(lines[30], "");
    EXPECT_EQ(lines[61], "");
    EXPECT_EQ(lines[31], "8");
    // rfind with position 0 matches only at the start of the line, so this is a prefix test for
    // "p0 : " to "p6 : ".
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(
            lines[62 + i].rfind(std::string(1, 'p').append(std::to_string(i)).append(" : "), 0), 0u)
            << lines[62 + i];
    EXPECT_EQ(trials, 0);
    for (long i = 0; i < 7; ++i)
        EXPECT_EQ(s.toy->Value(i), start[i]);
}

// With cycles of 300 trials the reports fall after cycles 4, 7 and 10. The budget of 3000 is
// exactly ten cycles, so nothing is overrun and trials ends at 0.
TEST(ParallelTempering, ReportsFallAfter1200_2100And3000Trials)
{
    // Declared first, so the double is in place when WXCreate makes the window and is destroyed
    // after the optimizer.
    ScopedOptimizationWindowDouble windows;
    TemperingSetup s;
    s.optimizer.WXCreate(FakeParent());
    long trials = 3000;
    ConsoleCapture console;
    RunOnFreshThread(s.optimizer, trials);
    EXPECT_EQ(trials, 0);
    EXPECT_EQ(OptimizationWindowOf(s.optimizer)->TrialCountsAtTrialsLeft(),
              (std::vector<long>{1200, 2100, 3000}));
}

TEST(ParallelTempering, TranscriptOfAReport)
{
    TemperingSetup s;
    // Replaces the default Smart temperatures; the report line below expects world 0 at exactly
    // temperature 1.
    s.optimizer.GetOption(1).SetChoice(ScheduleExponential);
    // Four cycles end exactly at the first report, so the transcript holds one report and one
    // acceptance line for each of the 30 worlds.
    long trials = 1200;
    ConsoleCapture console;
    RunOnFreshThread(s.optimizer, trials, false);
    const std::vector<std::string> lines = Lines(console.Text());

    const long started = FindLine(lines, "Starting Parallel Tempering Optimization");
    ASSERT_GE(started, 0);
    // The listing of the merged list left fixed notation with 12 decimals.
    EXPECT_EQ(lines[started + 1], "1.000000000000");
    EXPECT_GE(FindLine(lines, "Gene Group:1 :p0 : {*}"), 0);
    const long report = FindLine(lines, "Trial :1200 Best Cost={S} Elapsed time : {*}");
    ASSERT_GE(report, 0);
    // The elapsed-time line left general notation with the decimal point shown.
    EXPECT_EQ(lines[report + 1].rfind("   World :0 Temp.: 1.00000000000 Mutation Ampl.: "
                                      "8.00000000000 Current Cost=",
                                      0),
              0u)
        << lines[report + 1];
    EXPECT_EQ(CountMatchingLines(lines, "   World :{D} Temp.: {*} Accepting {D}% moves"), 30);
    // size() is unsigned, so with fewer than two lines the subtraction below would wrap around to
    // a huge index.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Overall cost:", 0), 0u);
    EXPECT_TRUE(MatchesLinePattern(lines.back(), "Elapsed time : {D}.{#}{#} s.")) << lines.back();
}

TEST(ParallelTempering, RevertsTwiceThenRestartsRandomlyAndEndsAtTheOverallBest)
{
    // Every trial is uphill, so no report finds a new best.
    ToyObject toy("uphill");
    toy.AddValue(10, 0, 0, false);
    toy.cost = [](ToyObject& t) { return 0.125f * t.Value(0); };
    toy.move = [](ToyObject& t) { t.Value(0) += 1; };
    MonteCarloObj m("reverting");
    m.AddObjectToOptimize(toy);
    m.AddWeightedCostFunction(toy, 0, 1);
    // The last argument is the number of trials allowed without a new best. At 1, each of the
    // reports at 1200, 2100 and 3000 trials exceeds it, which gives two reverts and then one
    // random restart.
    m.ConfigureSimulatedAnnealing(ScheduleExponential, 1, 1e-6f, ScheduleExponential, 8, 0.125f, 0,
                                  0, 1);
    // ConfigureSimulatedAnnealing also selects annealing, so tempering has to be chosen after it.
    m.GetOption(0).SetChoice(MonteCarloObj::ParallelTempering);
    long trials = 3000;
    ConsoleCapture console;
    m.RunOptimization(trials, false, 0);
    const std::vector<std::string> lines = Lines(console.Text());
    EXPECT_EQ(CountMatchingLines(
                  lines, "More than 1trials since best!: reverting all worlds to best config"),
              2);
    EXPECT_EQ(CountMatchingLines(
                  lines, "More than 1trials since best!: Again!!! Restart from random config"),
              1);
    // The random restart kept the start as the overall best, and it is restored.
    EXPECT_EQ(toy.Value(0), 10);
    // 0.125 x 10 = 1.25 is exact in binary floating point, which allows an equality check.
    EXPECT_EQ(m.GetOverallCost(), 1.25f);
}

TEST(ParallelTempering, SolvesTheTargetToy)
{
    TemperingSetup s;
    // Not a multiple of 300: the run takes 67 cycles, or 20100 trials.
    long trials = 20000;
    RunOnFreshThread(s.optimizer, trials);
    EXPECT_LT(s.optimizer.GetBestCost(), 1e-4f);
    ExpectAtBestConfiguration(s.optimizer);
}

} // namespace
