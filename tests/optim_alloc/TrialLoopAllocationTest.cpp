// The trial loops allocate nothing: runs that differ only in their budget make
// the same number of allocations. A test program of its own, because it
// replaces the global operator new to count them.
#include "../optim/OptimToys.h"

#include "optim/MonteCarloObj.h"
#include "support/ConsoleCapture.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

using namespace Tessera;

namespace {

// Allocations made by one silent run of `budget` trials on a fresh optimizer
// and toy (the set-up itself is not counted).
long AllocationsOfRun(long algorithm, long budget)
{
    MonteCarloObj m("allocations");
    auto toy = MakeTargetToy("toy");
    m.AddObjectToOptimize(*toy);
    m.AddWeightedCostFunction(*toy, 0, 1);
    if (algorithm == MonteCarloObj::SimulatedAnnealing)
        m.ConfigureSimulatedAnnealing(ScheduleSmart, 1, 1e-6f, ScheduleExponential, 8, 0.125f, 0, 0,
                                      0);
    long trials = budget;
    const ConsoleCapture console; // tempering prints its tables even when silent
    const long before = CountingNew::Allocations();
    m.RunOptimization(trials, true, 0);
    return CountingNew::Allocations() - before;
}

TEST(TrialLoop, AnnealingAllocatesTheSameWhateverTheBudget)
{
    AllocationsOfRun(MonteCarloObj::SimulatedAnnealing, 10); // one-time set-up of the process
    const long short_run = AllocationsOfRun(MonteCarloObj::SimulatedAnnealing, 1000);
    EXPECT_GT(short_run, 0);
    EXPECT_EQ(AllocationsOfRun(MonteCarloObj::SimulatedAnnealing, 3000), short_run);
}

TEST(TrialLoop, TemperingAllocatesTheSameWhateverTheBudget)
{
    AllocationsOfRun(MonteCarloObj::ParallelTempering, 10);
    const long short_run = AllocationsOfRun(MonteCarloObj::ParallelTempering, 3000);
    EXPECT_GT(short_run, 0);
    EXPECT_EQ(AllocationsOfRun(MonteCarloObj::ParallelTempering, 6000), short_run);
}

} // namespace
