// The part of a run that the window shares with its worker, on plain threads:
// the worker decrements the counter while the window commits counts, asks for
// a stop and lets go of the state first; and the registry of runs.
#include "gui/GuiThread.h"
#include "gui/data/RunRegistry.h"
#include "optim/MonteCarloObj.h"
#include "optim/OptimToys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace Tessera;

namespace {

std::atomic<int> postedCalls{0};
void CountPost(std::function<void()>)
{
    ++postedCalls;
}

} // namespace

TEST(RunState, TheWorkerKeepsTheCounterAliveAfterTheWindowLetGo)
{
    const GuiPostFunction saved = SetGuiPostFunction(&CountPost);
    postedCalls = 0;
    ToyObject toy("toy");
    toy.AddValue(1, -10, 10, true);
    MonteCarloObj optimizer("rounds");
    optimizer.GetOption(0).SetChoice(MonteCarloObj::SimulatedAnnealing);
    optimizer.AddObjectToOptimize(toy);
    optimizer.AddWeightedCostFunction(toy, 0, 1);
    constexpr int Rounds = 1000;
    for (int round = 0; round < Rounds; ++round) {
        auto state = std::make_shared<RunState>();
        state->StoreTrials(50);
        ASSERT_TRUE(optimizer.ClaimRun());
        std::thread worker([&optimizer, state] {
            optimizer.RunClaimedOptimization(state->trialsLeft, true, 0);
            state->ended.store(true);
            PostToGui([] {});
        });
        state->StoreTrials(40 + round % 7); // a count committed during the run
        optimizer.RequestStop();
        state.reset();
        worker.join();
        EXPECT_FALSE(optimizer.IsOptimizing());
    }
    EXPECT_EQ(postedCalls.load(), Rounds);
    SetGuiPostFunction(saved);
}

TEST(RunRegistry, FindsRunsByOptimizerAndByHeldObject)
{
    ToyObject a("a"), b("b"), c("c");
    MonteCarloObj first("first"), second("second");
    RunRegistry runs;
    const RunRegistry::RunId one = runs.Add(first, std::make_shared<RunState>(), {&a, &b});
    const RunRegistry::RunId two = runs.Add(second, std::make_shared<RunState>(), {&c});
    EXPECT_NE(one, two);
    EXPECT_TRUE(runs.HoldsAnyOf({&c}));
    EXPECT_FALSE(runs.HoldsAnyOf({}));
    runs.Remove(two);
    EXPECT_FALSE(runs.HoldsAnyOf({&c}));
    EXPECT_TRUE(runs.HoldsAnyOf({&c, &b}));
    EXPECT_TRUE(runs.HasRunOf(first));
    EXPECT_FALSE(runs.HasRunOf(second));
    runs.Remove(two); // twice: nothing
    runs.Remove(one);
    EXPECT_TRUE(runs.IsEmpty());
}
