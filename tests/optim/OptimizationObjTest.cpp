// The optimizer's objects and lists: construction and registration, cost
// sums and reports, random starts, and the refusals of additions.
#include "OptimToys.h"

#include "optim/MonteCarloObj.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/ConsoleCapture.h"
#include "support/OptimizationWindowDouble.h"
#include "support/WindowDoubles.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Tessera;
using namespace TestWindows;

namespace {

// The registry gets its window first, so the optimizer receives one on construction without a
// WXCreate call of its own. The inner block ends the optimizer's life while the window doubles
// still exist, which lets the last checks see its removal and the destroy event.
TEST(MonteCarloObj, NamedOptimizerIsRegisteredWithItsOptionsSetAndLeavesWithItsWindow)
{
    ScopedRegistryWindowDouble<OptimizationObj> registryWindows;
    ScopedOptimizationWindowDouble optimizerWindows;
    OptimizationObjRegistry.WXCreate(FakeParent());
    // The registry is global, so the test compares with the count at this point instead of
    // assuming an empty list.
    const long listed = OptimizationObjRegistry.GetCount();
    {
        MonteCarloObj m("Change Me!");
        EXPECT_EQ(m.GetName(), "Change Me!");
        EXPECT_EQ(m.GetObjectType(), "MonteCarloObj");
        EXPECT_GE(OptimizationObjRegistry.IndexOf(&m), 0);
        const FakeOptimizationWindow* window = OptimizationWindowOf(m);
        // A fatal check, because the window is dereferenced right after it.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(
            window->OptionsAtCreation(),
            (std::vector<std::string>{"Algorithm=Parallel Tempering", "Temperature Schedule=Smart",
                                      "Displacement Amplitude Schedule=Exponential"}));
        EXPECT_EQ(m.GetTemperatureMax(), 1.0f);
        EXPECT_EQ(m.GetTemperatureMin(), 1e-6f);
        EXPECT_EQ(m.GetAmplitudeMax(), 8);
        EXPECT_EQ(m.GetAmplitudeMin(), 0.125f);
        // Renaming leaves the names of the two object registries as they were built. The destroy
        // event further down also still carries the first name.
        m.SetName("Renamed");
        EXPECT_EQ(m.GetRefinedObjects().GetName(),
                  "OptimizationObj: Change Me! RefinableObj registry");
        EXPECT_EQ(m.GetRecursiveRefinedObjects().GetName(),
                  "OptimizationObj: Change Me! recursive RefinableObj registry");
    }
    EXPECT_EQ(OptimizationObjRegistry.GetCount(), listed);
    EXPECT_EQ(Events().back(), "destroy optimizer Change Me!");
    // Undoes the WXCreate at the top, since the global registry outlives this test.
    OptimizationObjRegistry.WXDeletePeer();
}

// The toy is created before the counts are taken, so nothing its construction registers is
// attributed to the optimizer. The block covers a whole life of the internal optimizer, including
// additions and a run.
TEST(MonteCarloObj, InternalOptimizerLeavesTheGlobalRegistriesUntouched)
{
    auto toy = MakeTargetToy("toy");
    const long objects = RefinableObjRegistry.GetCount();
    // An object added and removed again would leave the count unchanged, so the list clock is
    // compared as well.
    const auto stamp = RefinableObjRegistry.GetListClock().Stamp();
    const long optimizers = OptimizationObjRegistry.GetCount();
    {
        MonteCarloObj internal{InternalUseOnly{}};
        EXPECT_EQ(internal.GetName(), "");
        EXPECT_EQ(internal.GetTemperatureMax(), 0.03f);
        EXPECT_EQ(internal.GetTemperatureMin(), 0.003f);
        EXPECT_EQ(internal.GetAmplitudeMax(), 16);
        EXPECT_EQ(internal.GetAmplitudeMin(), 0.125f);
        EXPECT_EQ(internal.GetOption(0).GetChoice(), MonteCarloObj::ParallelTempering);
        internal.AddObjectToOptimize(*toy);
        internal.AddWeightedCostFunction(*toy, 0, 1);
        internal.ConfigureSimulatedAnnealing(3, 0.1f, 0.001f, 3, 16, 0.25f, 0, 0, 0);
        // The run writes the remaining trials back into this variable; 0 afterwards means the
        // whole budget of 100 was used.
        long trials = 100;
        internal.RunOptimization(trials, true, 0);
        EXPECT_EQ(trials, 0);
    }
    EXPECT_EQ(RefinableObjRegistry.GetCount(), objects);
    EXPECT_EQ(RefinableObjRegistry.GetListClock().Stamp(), stamp);
    EXPECT_EQ(OptimizationObjRegistry.GetCount(), optimizers);

    // A named optimizer's merged list is an ordinary listed object.
    MonteCarloObj named("named");
    EXPECT_EQ(RefinableObjRegistry.GetCount(), objects + 1);
}

// Only a gives a share: 2 x 1.5 = 3. Had the negative weight counted, the sum would be 3 - 5 = -2.
TEST(OptimizationObj, WeightsNotAboveZeroArePrintedButNotSummed)
{
    MonteCarloObj m("weights");
    ToyObject a("a"), b("b"), c("c");
    a.cost = [](ToyObject&) { return 2.0f; };
    b.cost = [](ToyObject&) { return 3.0f; };
    c.cost = [](ToyObject&) { return 5.0f; };
    m.AddWeightedCostFunction(a, 0, 1.5f);
    m.AddWeightedCostFunction(b, 0, 0);
    m.AddWeightedCostFunction(c, 0, -1);
    EXPECT_EQ(m.GetOverallCost(), 3.0f);

    ConsoleCapture console;
    // The report shows the cost before weighting, 2 and not 3 for a, and includes the entries that
    // the sum leaves out.
    m.PrintCostReport();
    EXPECT_EQ(console.Text(), "ToyObject:a:Toy cost=2, weight=1.5\n"
                              "ToyObject:b:Toy cost=3, weight=0\n"
                              "ToyObject:c:Toy cost=5, weight=-1\n");
}

TEST(OptimizationObj, NoCostFunctionGivesZero)
{
    MonteCarloObj m("empty");
    EXPECT_EQ(m.GetOverallCost(), 0);
}

// Adding a cost function enters the object into optimization once and leaves it again, so
// afterwards the object is as free as before.
TEST(OptimizationObj, AddWeightedCostFunctionPreparesTheObjectAndShowsTheEntry)
{
    ScopedOptimizationWindowDouble windows;
    MonteCarloObj m("costs");
    m.WXCreate(FakeParent());
    ToyObject toy("toy");
    int entered = 0;
    toy.onEnter = [&] { ++entered; };
    m.AddWeightedCostFunction(toy, 0, 1);
    EXPECT_EQ(entered, 1);
    EXPECT_FALSE(toy.IsInOptimization());
    EXPECT_EQ(&m.GetCostFunctionObject(0), &toy);
    EXPECT_EQ(OptimizationWindowOf(m)->ShownCostFunctions(), std::vector<std::string>{"toy:0"});

    // Refused while the object is being optimized elsewhere.
    toy.EnterOptimization(false, false);
    // The object is still entered here, so this second addition must print its refusal and leave
    // the single entry alone. LeaveOptimization then balances the explicit EnterOptimization.
    ConsoleCapture console;
    m.AddWeightedCostFunction(toy, 0, 1);
    toy.LeaveOptimization();
    EXPECT_EQ(m.GetCostFunctionCount(), 1);
    EXPECT_EQ(console.Text(), "OptimizationObj::AddWeightedCostFunction(): cannot add a cost "
                              "function of ToyObject:toy while it is being optimized\n");
}

// The same function of the same object fills all 20 places, so repeated cost functions are
// separate entries, unlike repeated objects, which are kept once.
TEST(OptimizationObj, TwentyFirstCostFunctionIsRefused)
{
    MonteCarloObj m("full");
    ToyObject toy("toy");
    for (int i = 0; i < 20; ++i)
        m.AddWeightedCostFunction(toy, 0, 1);
    // The address is kept, not the value: a refused addition must not move the stored weights, or
    // references handed out earlier would dangle.
    const float* weights = &m.GetCostFunctionWeight(0);
    ConsoleCapture console;
    m.AddWeightedCostFunction(toy, 0, 1);
    EXPECT_EQ(m.GetCostFunctionCount(), 20);
    EXPECT_EQ(&m.GetCostFunctionWeight(0), weights);
    EXPECT_EQ(console.Text(), "OptimizationObj::AddWeightedCostFunction(): cannot add a cost "
                              "function of ToyObject:toy: too many cost functions (maximum 20)\n");
}

// The recursive registry counts the parent and its child, hence 2, while the plain one holds only
// what was added directly.
TEST(OptimizationObj, AddingAnObjectTwiceKeepsOneEntryOfItAndItsSubObjects)
{
    ScopedOptimizationWindowDouble windows;
    MonteCarloObj m("twice");
    m.WXCreate(FakeParent());
    ToyObject child("child"), parent("parent"); // the parent goes first
    parent.AddSubObject(child);
    m.AddObjectToOptimize(parent);
    m.AddObjectToOptimize(parent);
    EXPECT_EQ(m.GetRefinedObjects().GetCount(), 1);
    EXPECT_EQ(m.GetRecursiveRefinedObjects().GetCount(), 2);
    // The window is told once: it shows one line per object.
    EXPECT_EQ(OptimizationWindowOf(m)->ShownObjects(), std::vector<std::string>{"parent"});
}

// Reseeding with the same seed lets the test draw in advance the two numbers that the call will
// use: r1 for the limited parameter, r2 for the periodic one. A draw spent on the free or the
// fixed parameter would shift this sequence and break the expected values.
TEST(OptimizationObj, RandomizeConfigurationMovesOnlyWhatItMayAndShiftsPeriodicValues)
{
    MonteCarloObj m("random");
    ToyObject toy("toy");
    const long free = toy.AddValue(7, 0, 0, false); // neither: no draw
    const long limited = toy.AddValue(3, 2, 4, true);
    const long periodic = toy.AddValue(0.5f, 0, 0, false, true, 1);
    const long fixed = toy.AddValue(3, 2, 4, true);
    toy.GetPar(fixed).SetFixed(true);
    m.AddObjectToOptimize(toy);
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        const float r1 = float(NextRandom()) / RandomMax;
        const float r2 = float(NextRandom()) / RandomMax;
        // Read before the call, because the periodic value carries over from one seed to the next
        // and is never reset to 0.5.
        const float before = toy.Value(periodic);
        SeedRandom(seed);
        m.RandomizeConfiguration();
        EXPECT_EQ(toy.Value(free), 7);
        EXPECT_EQ(toy.Value(fixed), 3);
        EXPECT_GE(toy.Value(limited), 2);
        EXPECT_LE(toy.Value(limited), 4);
        EXPECT_FLOAT_EQ(toy.Value(limited), 2 + r1 * 2);
        // Shifted from where it was, by at most one period, then wrapped.
        float shifted = before + r2;
        // One subtraction is enough, as both terms are at most 1. For example, 0.5 shifted by 0.7
        // gives 1.2 and wraps to 0.2.
        if (shifted > 1) shifted -= 1;
        EXPECT_FLOAT_EQ(toy.Value(periodic), shifted) << seed;
    }
}

// Additions from inside a run (here from a cost function, as a window would
// make them from its own thread) are refused and change nothing.
TEST(OptimizationObj, AdditionsDuringARunAreRefused)
{
    MonteCarloObj m("busy");
    auto toy = MakeTargetToy("toy");
    ToyObject other("other");
    toy->onCostEvaluation = [&](long evaluation) {
        // Acting on one evaluation only gives exactly one message per addition; the tenth lies
        // well inside the 100 trials.
        if (evaluation != 10) return;
        m.AddObjectToOptimize(other);
        m.AddWeightedCostFunction(other, 0, 1);
    };
    m.AddObjectToOptimize(*toy);
    m.AddWeightedCostFunction(*toy, 0, 1);
    m.ConfigureSimulatedAnnealing(4, 1, 1e-6f, 3, 8, 0.125f, 0, 0, 0);
    long trials = 100;
    ConsoleCapture console;
    // The additions are made on the thread that runs the optimization, so they have to refuse and
    // return: waiting for the run to end would block it for good.
    m.RunOptimization(trials, true, 0);
    EXPECT_EQ(m.GetRefinedObjects().GetCount(), 1);
    EXPECT_EQ(m.GetCostFunctionCount(), 1);
    // A refused object must not be left entered, since no run would ever release it.
    EXPECT_FALSE(other.IsInOptimization());
    EXPECT_EQ(console.Text(),
              "OptimizationObj::AddObjectToOptimize(): cannot add ToyObject:other while the "
              "optimization is running\n"
              "OptimizationObj::AddWeightedCostFunction(): cannot add ToyObject:other while the "
              "optimization is running\n");
}

} // namespace
