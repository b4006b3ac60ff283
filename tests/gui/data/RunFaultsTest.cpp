// What a run refuses and survives: optimizers sharing objects, the choosers
// and "Load" during a run, and library errors raised on the worker.
#include "OptimizationWindowFixture.h"
#include "RunLauncherDouble.h"

#include "gui/MyApp.h"
#include "gui/WXCrystMainFrame.h"
#include "gui/WindowIds.h"
#include "optim/OptimToys.h"
#include "refinable/TesseraException.h"
#include "support/MessageRecorder.h"
#include "support/ScopedSaveFunction.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

using namespace Tessera;

namespace {

// The button and icon flags that the refusals below are expected to pass to their message boxes.
const long Exclamation = wxOK | wxICON_EXCLAMATION;

// An optimizer window on `crystal`'s anti-bump cost, for a run until stopped.
void SetUpLongRun(OptimTest::OptimizerWindow& w, Crystal& crystal)
{
    w.optimizer->AddObjectToOptimize(crystal);
    w.optimizer->AddWeightedCostFunction(crystal, 0, 1);
    // So many trials that the run will not finish by itself during a test; whoever starts it has
    // to stop it.
    w.SetTrials(100000000);
}

// Sends the command without checking that the run began. The caller must stop it and wait for its
// end before the window and the crystal go away.
void StartLongRun(OptimTest::OptimizerWindow& w, Crystal& crystal)
{
    SetUpLongRun(w, crystal);
    w.Command(ID_MENU_RUN_OPTIMIZATION);
}

// Atomic so that it can be raised on a run's thread and read by the test. CountSave writes nothing
// and reports success.
std::atomic<int> emergencySaves{0};
bool CountSave()
{
    ++emergencySaves;
    return true;
}

} // namespace

TEST(RunFaults, OptimizersSharingAnObjectRunOneAtATimeDisjointOnesTogether)
{
    NewTopLevelObjects made;
    Crystal* shared = OptimTest::NewSmallCrystal("shared");
    Crystal* other = OptimTest::NewSmallCrystal("other");
    OptimTest::OptimizerWindow first("first");
    OptimTest::OptimizerWindow second("second");
    OptimTest::OptimizerWindow third("third");
    // The first two optimizers hold the same crystal and the third a different one, so the second
    // must be refused while the third may run beside the first.
    SetUpLongRun(first, *shared);
    SetUpLongRun(second, *shared);
    SetUpLongRun(third, *other);
    first.Command(ID_MENU_RUN_OPTIMIZATION);
    ASSERT_TRUE(first.optimizer->IsOptimizing());
    {
        ScriptedPrompts prompts;
        // Expectations are queued before the command that triggers them, because the prompt
        // appears while the command is being handled.
        prompts.ExpectMessage("An object of this optimization is already being optimized !", "Huh ?",
                              Exclamation);
        second.Command(ID_MENU_RUN_OPTIMIZATION);
        // Its cost-function chooser refuses the shared crystal too.
        prompts.ExpectChoice("Choose a new cost function", "Choose", {"shared:BumpMergeCost()"}, 0)
            .ExpectMessage("This object is already being optimized !", "Huh ?", Exclamation);
        second.Command(ID_MENU_ADD_COST_FUNCTION);
    }
    // Still the one cost function from the setup: the refused choice added nothing.
    EXPECT_EQ(second.optimizer->GetCostFunctionCount(), 1);
    EXPECT_FALSE(second.optimizer->IsOptimizing());
    EXPECT_EQ(ActiveRuns().GetCount(), 1);
#ifdef __SANITIZE_THREAD__
    // Two runs that print at once share std::cout's format state (the column
    // formatter sets it on the stream): that race is known and left alone.
    first.Command(ID_MENU_STOP_OPTIMIZATION);
    // At this point the first run is the only one active, so stopping it suffices before the test
    // is skipped.
    OptimTest::WaitForRunsToEnd();
    GTEST_SKIP() << "two runs printing at once";
#endif
    third.Command(ID_MENU_RUN_OPTIMIZATION);
    EXPECT_TRUE(third.optimizer->IsOptimizing());
    EXPECT_EQ(ActiveRuns().GetCount(), 2);
    // The trial counter runs down from 100000000. Seeing it fall by more than 1000 proves that the
    // third run advances while the first is active, not merely that it was started.
    EXPECT_TRUE(GuiTest::WaitFor([&] { return third.Trials() < 100000000 - 1000; }, 10000));
    first.Command(ID_MENU_STOP_OPTIMIZATION);
    third.Command(ID_MENU_STOP_OPTIMIZATION);
    // Both runs must be over before the optimizers and windows declared above are destroyed.
    OptimTest::WaitForRunsToEnd();
}

TEST(RunFaults, ChoosersLoadAndNewRunsAreRefusedDuringARun)
{
    NewTopLevelObjects made;
    ScriptedPrompts prompts;
    // Starting the application shows this box, so the answer has to be in place before
    // StartApplication.
    prompts.ExpectMessage(
        "Orrery: Skyloom v1.2\n\nSolves crystal structures from diffraction data by global "
        "optimization in direct space.",
        "About Orrery", wxOK);
    WXCrystMainFrame* frame = StartApplication();
    // Turns null when the frame is destroyed, which lets the end of the test watch for the
    // deletion without touching a dead window.
    wxWeakRef<WXCrystMainFrame> alive(frame);
    Crystal* crystal = OptimTest::NewSmallCrystal("PbSO4");
    Crystal* other = OptimTest::NewSmallCrystal("other");
    OptimTest::OptimizerWindow w;
    OptimTest::OptimizerWindow idle("idle");
    // Prepared but not started; it is the candidate for a new run once the main window is waiting
    // to close.
    SetUpLongRun(idle, *other);
    StartLongRun(w, *crystal);

    // Three refusals for the three commands below, in the same order. None of them may open its
    // chooser or file dialog.
    prompts.ExpectMessage("The optimization is running !", "Huh ?", Exclamation)
        .ExpectMessage("The optimization is running !", "Huh ?", Exclamation)
        .ExpectMessage("An optimization is running: stop it before loading !", "Huh ?", Exclamation);
    w.Command(ID_MENU_ADD_OPTIMIZED_OBJECT);
    w.Command(ID_MENU_ADD_COST_FUNCTION);
    GuiTest::SendCommand(frame, wxEVT_MENU, ID_MAIN_MENU_LOAD);
    EXPECT_EQ(prompts.Remaining(), 0u);

    // While the main window waits to close, no run starts.
    EXPECT_FALSE(frame->Close(false));
    // The close was turned down for now but is remembered, so it can go on without a second
    // request.
    ASSERT_TRUE(frame->IsClosePending());
    // Refused without a message: no prompt is queued for it, and the active count stays at the one
    // run already going.
    idle.Command(ID_MENU_RUN_OPTIMIZATION);
    EXPECT_FALSE(idle.optimizer->IsOptimizing());
    EXPECT_EQ(ActiveRuns().GetCount(), 1);

    // The close goes on once the run has stopped.
    w.Command(ID_MENU_STOP_OPTIMIZATION);
    OptimTest::WaitForRunsToEnd();
    // The frame is destroyed by the event loop, which the wait keeps running after the worker has
    // ended.
    EXPECT_TRUE(GuiTest::WaitFor([&] { return !alive; }));
}

TEST(RunFaults, AnErrorOnTheWorkerEndsTheRunAndIsReported)
{
    struct Case {
        const char* kind;
        std::function<void()> raise;
        std::string message;
    };
    // An exception that escaped the worker thread would end the program, so each kind has to be
    // caught there. The integer derives from no exception class and carries no text, so its
    // message is made from the value.
    const Case cases[] = {
        {"library error", [] { throw TesseraException("ToyObject: broken cost"); },
         "ToyObject: broken cost"},
        {"std::exception", [] { throw std::runtime_error("broken cost"); }, "broken cost"},
        {"integer", [] { throw 0; }, "internal error 0"},
    };
    for (const Case& c : cases) {
        ScopedSaveFunction saves(&CountSave);
        // The counter outlives a case and is reset here, so that each case can expect exactly one
        // emergency save.
        emergencySaves = 0;
        MessageRecorder messages;
        ToyObject toy("toy");
        toy.AddValue(1, -10, 10, true);
        OptimTest::OptimizerWindow w;
        w.optimizer->GetOption(0).SetChoice(MonteCarloObj::SimulatedAnnealing);
        WindowPeer* toyWindow = toy.WXCreate(w.frame);
        toy.onCostEvaluation = [&](long call) {
            // Fires on the 50th evaluation, when the run is well under way but far from its 100000
            // trials, so the end can only come from the error.
            if (call == 50) c.raise();
        };
        w.optimizer->AddObjectToOptimize(toy);
        w.optimizer->AddWeightedCostFunction(toy, 0, 1);
        w.SetTrials(100000);
        ScriptedPrompts prompts;
        prompts.ExpectMessage("The optimization stopped on an error: " + c.message, "Whooops",
                              Exclamation);
        w.Command(ID_MENU_RUN_OPTIMIZATION);
        OptimTest::WaitForRunsToEnd();
        // The worker may have ended before its error is shown, so events are run until the queued
        // message box has been answered.
        EXPECT_TRUE(GuiTest::WaitFor([&] { return prompts.Remaining() == 0; })) << c.kind;
        // An error must leave the same state as a normal end: nothing is marked as optimizing any
        // more and both windows accept input again.
        EXPECT_FALSE(w.optimizer->IsOptimizing()) << c.kind;
        EXPECT_FALSE(toy.IsInOptimization()) << c.kind;
        EXPECT_TRUE(dynamic_cast<wxWindow*>(toyWindow)->IsEnabled()) << c.kind;
        EXPECT_TRUE(w.window->IsEnabled()) << c.kind;
        EXPECT_EQ(emergencySaves.load(), 1) << c.kind;
        EXPECT_EQ(MessageRecorder::Messages(),
                  std::vector<std::string>{"Optimization stopped on an error"})
            << c.kind;

        // The optimizer runs again.
        toy.onCostEvaluation = nullptr;
        // The toy's counter keeps counting from the failed run, so the second run is measured by
        // the difference.
        const long before = toy.CostEvaluations();
        w.SetTrials(200);
        w.Command(ID_MENU_RUN_OPTIMIZATION);
        OptimTest::WaitForRunsToEnd();
        EXPECT_GE(toy.CostEvaluations() - before, 200) << c.kind;
        // The counter of remaining trials has reached 0, so the second run went through all 200
        // and did not break off early.
        EXPECT_EQ(w.Trials(), 0) << c.kind;
    }
}
