// Starting, refusing and stopping runs, errors inside a run, and the merged
// list following objects that were added or deleted between runs.
#include "ConsoleLines.h"
#include "OptimToys.h"

#include "optim/MonteCarloObj.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/ObjectWindowDouble.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Tessera;
using namespace TestWindows;

namespace {

struct RunSetup {
    MonteCarloObj optimizer{"control"};
    std::unique_ptr<ToyObject> toy = MakeTargetToy("toy");

    // Option 0 selects the algorithm, so the same toy and cost serve both annealing and tempering
    // tests.
    explicit RunSetup(long algorithm)
    {
        optimizer.AddObjectToOptimize(*toy);
        optimizer.AddWeightedCostFunction(*toy, 0, 1);
        optimizer.GetOption(0).SetChoice(algorithm);
    }
};

// Runs a huge budget on a worker, waits until it has made trials, asks it to
// stop and returns the transcript.
std::string RunAndStop(RunSetup& s, long& trials)
{
    ConsoleCapture console;
    // Copied before the worker starts, because the run counts trials down from the other thread.
    const long budget = trials;
    std::thread worker([&] { s.optimizer.RunOptimization(trials, false, 0); });
    // The wait needs both conditions. A stop requested before the run has begun is ignored, and
    // the run would then go through its whole budget; the second condition makes sure that at
    // least 10 trials are done. The counter is read through an atomic_ref while the worker changes
    // it, and relaxed order is enough because no other data depends on the value.
    while (!s.optimizer.IsOptimizing()
           || std::atomic_ref<long>(trials).load(std::memory_order_relaxed) > budget - 10)
        std::this_thread::yield();
    s.optimizer.RequestStop();
    // The worker holds references to s and trials, and its last lines are printed as the run ends,
    // so the transcript is complete only after the join.
    worker.join();
    return console.Text();
}

TEST(RunControl, StopEndsAnAnnealingRunAfterTheCurrentTrial)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    long trials = 1'000'000'000;
    const std::string text = RunAndStop(s, trials);
    const std::vector<std::string> lines = Lines(text);
    const long stopped = FindLine(lines, "Refinement Stopped.");
    // At least 2, not 0, because the two lines before the message are read next.
    ASSERT_GE(stopped, 2);
    EXPECT_EQ(lines[stopped - 1], "");
    EXPECT_EQ(lines[stopped - 2], "");
    // Annealing's trial count starts at 1, even for a run without trials. After 25 trials, for
    // example, trials is 999,999,975 and the count is 26.
    EXPECT_EQ(s.optimizer.GetTrialCount(), 1'000'000'000 - trials + 1);
    ExpectAtBestConfiguration(s.optimizer);
    EXPECT_FALSE(s.optimizer.IsOptimizing());
    EXPECT_FALSE(s.optimizer.IsStopRequested());
}

TEST(RunControl, StopEndsATemperingRunAfterAWholeCycle)
{
    RunSetup s(MonteCarloObj::ParallelTempering);
    long trials = 1'000'000'000;
    const std::string text = RunAndStop(s, trials);
    EXPECT_GE(FindLine(Lines(text), "Refinement Stopped:{S}"), 0);
    // Tempering notices the stop only at the end of a cycle, and its count starts at 0. After
    // three cycles, for example, the count is 900 and trials is 999,999,100, without the extra 1
    // of annealing.
    EXPECT_EQ(s.optimizer.GetTrialCount() % 300, 0);
    EXPECT_EQ(s.optimizer.GetTrialCount(), 1'000'000'000 - trials);
    ExpectAtBestConfiguration(s.optimizer);
    EXPECT_FALSE(s.optimizer.IsOptimizing());
    EXPECT_FALSE(s.optimizer.IsStopRequested());
}

TEST(RunControl, StopRequestOutsideARunDoesNotStopTheNextOne)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    s.optimizer.RequestStop();
    EXPECT_FALSE(s.optimizer.IsStopRequested());
    long trials = 1000;
    s.optimizer.RunOptimization(trials, true, 0);
    // The full budget of 1000 plus the starting 1: the earlier request was dropped, not kept for
    // this run.
    EXPECT_EQ(s.optimizer.GetTrialCount(), 1001);
}

// RunOptimization has to claim the optimizer itself, so it is refused while the test holds the
// claim. The refusal must leave the budget and the toy's cost unevaluated, and must not release a
// claim it does not own.
TEST(RunControl, ASecondClaimIsRefusedAndARunOfAClaimedOptimizerTouchesNothing)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    ASSERT_TRUE(s.optimizer.ClaimRun());
    EXPECT_FALSE(s.optimizer.ClaimRun());
    const long evaluations = s.toy->CostEvaluations();
    long trials = 1000;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, false, 0);
    EXPECT_EQ(console.Text(),
              "MonteCarloObj::RunOptimization(): the optimization is already running !\n");
    EXPECT_EQ(trials, 1000);
    EXPECT_EQ(s.toy->CostEvaluations(), evaluations);
    EXPECT_TRUE(s.optimizer.IsOptimizing());

    // The window command's path: a claimed run runs and releases the claim.
    s.optimizer.RunClaimedOptimization(trials, true, 0);
    EXPECT_EQ(trials, 0);
    EXPECT_FALSE(s.optimizer.IsOptimizing());
}

TEST(RunControl, ARunStartedWhileTheObjectsEnterIsRefused)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    long innerTrials = 500;
    // The hook runs while the outer run is entering its objects, when that run already holds the
    // claim. The inner run has its own budget variable, so the 500 left in it shows that no inner
    // trial was made.
    s.toy->onEnter = [&] { s.optimizer.RunOptimization(innerTrials, false, 0); };
    long trials = 1000;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, true, 0);
    // The outer run is silent, so this one message comes from the refused inner run.
    EXPECT_EQ(console.Text(),
              "MonteCarloObj::RunOptimization(): the optimization is already running !\n");
    EXPECT_EQ(innerTrials, 500);
    EXPECT_EQ(trials, 0);
    EXPECT_EQ(s.optimizer.GetTrialCount(), 1001);
    EXPECT_FALSE(s.toy->IsInOptimization());
}

TEST(RunControl, ARunOnAnObjectThatIsAlreadyOptimizedIsRefusedWithoutLeavingIt)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    // Stands for another user of the toy that entered it first. The refused run must not undo this
    // entry, yet it must give up its own claim on the optimizer.
    s.toy->EnterOptimization(false, false);
    long trials = 1000;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, true, 0);
    EXPECT_EQ(console.Text(), "An object is already being optimized\n");
    EXPECT_EQ(trials, 1000);
    EXPECT_TRUE(s.toy->IsInOptimization());
    EXPECT_FALSE(s.optimizer.IsOptimizing());
    // The test made the entry, so the test ends it.
    s.toy->LeaveOptimization();
}

// Installed as the save function for the error test, so that nothing is written while errors are
// raised.
bool SaveNothing() { return true; }

TEST(RunControl, AnErrorInsideARunLeavesTheOptimizationAndPropagates)
{
    const ScopedObjectWindowDouble objectWindows;
    const ScopedSaveFunction noSave(&SaveNothing);
    struct Case {
        const char* label;
        std::function<void()> raise;
    };
    // The thrown integer shows that the clean-up does not depend on the exception being one of the
    // library's own types.
    const Case cases[] = {
        {"library exception", [] { throw TesseraException("toy failure"); }},
        {"plain integer", [] { throw 0; }},
    };
    for (long algorithm :
         {long(MonteCarloObj::SimulatedAnnealing), long(MonteCarloObj::ParallelTempering)}) {
        for (const Case& c : cases) {
            // A fresh set-up for each of the four pairs of algorithm and error, so no state
            // carries over from an earlier failure.
            RunSetup s(algorithm);
            s.toy->WXCreate(FakeParent());
            // Evaluation 1 is the starting cost, so evaluation 51 is trial 50.
            s.toy->onCostEvaluation = [&](long evaluation) {
                if (evaluation == 51) c.raise();
            };
            long trials = 1000;
            ConsoleCapture console;
            bool reached = false;
            try {
                s.optimizer.RunOptimization(trials, true, 0);
            } catch (const TesseraException&) {
                reached = true;
            } catch (int) {
                reached = true;
            }
            EXPECT_TRUE(reached) << c.label;
            EXPECT_FALSE(s.optimizer.IsOptimizing()) << c.label;
            EXPECT_FALSE(s.toy->IsInOptimization()) << c.label;
            const FakeWindow* window = FakeWindowOf(*s.toy);
            ASSERT_NE(window, nullptr);
            ASSERT_FALSE(window->EnableHistory().empty());
            // The last call recorded by the toy's window must enable it; otherwise an error would
            // leave the window locked for the user.
            EXPECT_TRUE(window->EnableHistory().back()) << c.label;
            // The next run starts normally.
            s.toy->onCostEvaluation = nullptr;
            trials = 100;
            s.optimizer.RunOptimization(trials, true, 0);
            // Annealing ends at exactly 0, but tempering completes its cycle and ends at 100 - 300
            // = -200.
            EXPECT_LE(trials, 0) << c.label;
        }
    }
}

TEST(RunControl, AnObjectAddedAfterARunJoinsTheMergedListAndEndsAtItsBest)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    auto later = MakeTargetToy("later"); // built before the first run
    // Only the cost function is registered here, not the object. The toy counts towards the cost,
    // but its parameters stay out of the merged list and FindPar returns -1.
    s.optimizer.AddWeightedCostFunction(*later, 0, 1);
    long trials = 2000;
    s.optimizer.RunOptimization(trials, true, 0);
    EXPECT_EQ(s.optimizer.GetRefParList().FindPar(later->ValuePointer(0)), -1);

    // The merged list already exists from the first run, so the second run has to notice the new
    // object and rebuild it.
    s.optimizer.AddObjectToOptimize(*later);
    trials = 2000;
    s.optimizer.RunOptimization(trials, true, 0);
    for (long i = 0; i < 7; ++i)
        EXPECT_GE(s.optimizer.GetRefParList().FindPar(later->ValuePointer(i)), 0) << i;
    ExpectAtBestConfiguration(s.optimizer);
}

TEST(RunControl, AParameterListPointingToADeletedObjectIsNeverRead)
{
    RunSetup s(MonteCarloObj::SimulatedAnnealing);
    auto child = MakeTargetToy("child");
    s.toy->AddSubObject(*child);
    long trials = 500;
    s.optimizer.RunOptimization(trials, true, 0);
    // Seven parameters of the toy plus seven of its sub-object.
    ASSERT_EQ(s.optimizer.GetRefParList().GetParameterCount(), 14);

    // After these two lines the merged list of the first run still refers to parameters of a
    // destroyed object, so the next run must drop them before it reads any.
    s.toy->RemoveSubObject(*child);
    child.reset();
    trials = 500;
    ConsoleCapture console;
    s.optimizer.RunOptimization(trials, false, 0);
    const std::vector<std::string> lines = Lines(console.Text());
    ASSERT_FALSE(lines.empty());
    // The list is already empty when the run first prints it, so no entry of the deleted child was
    // followed. It is then refilled with the toy's seven parameters.
    EXPECT_EQ(lines.front(), "Refinable Object:, with 0 parameters");
    EXPECT_EQ(s.optimizer.GetRefParList().GetParameterCount(), 7);
    ExpectAtBestConfiguration(s.optimizer);
}

} // namespace
