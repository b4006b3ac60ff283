// "Run Optimization": the goal prompt, the counter from run to run, the
// refusal of a second run, the fixed parameter types, the worker's banners and
// a worker that cannot be created.
#include "OptimizationWindowFixture.h"
#include "RunLauncherDouble.h"

#include "gui/WindowIds.h"
#include "optim/OptimToys.h"
#include "refinable/RefParType.h"
#include "support/ConsoleCapture.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/log.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Drives the run command of a real optimizer window with a counted toy or a small crystal, and
// checks what reaches the launcher, what the worker does and what it leaves behind. The command
// stores the trial count, the launcher double notes goal and count and starts the worker, and the
// worker takes its trials off the shared counter, from which the next run starts. What a run
// achieved is read after WaitForRunsToEnd, while claims and refusals are checked as soon as the
// command returns.
const long Exclamation = wxOK | wxICON_EXCLAMATION;

// A toy whose moves are counted: one move per trial.
struct CountedToy {
    CountedToy()
    {
        toy.AddValue(1, -10, 10, true);
        // fetch_add gives the count before the increment, so the first move adds 0.01, the second
        // takes it back, and an even number of moves cancels out. The lambda holds this, so a
        // CountedToy must stay where it was built.
        toy.move = [this](ToyObject& t) {
            t.Value(0) += (moves.fetch_add(1) % 2 == 0) ? 0.01f : -0.01f;
        };
    }
    ToyObject toy{"toy"};
    // Atomic because the worker counts on its own thread while the test thread reads.
    std::atomic<long> moves{0};
};

struct ToyRun {
    explicit ToyRun(long algorithm)
    {
        w.optimizer->GetOption(0).SetChoice(algorithm);
        w.optimizer->AddObjectToOptimize(counted.toy);
        w.optimizer->AddWeightedCostFunction(counted.toy, 0, 1);
    }
    // Runs with whatever the counter holds and waits for the worker's end.
    void RunToEnd()
    {
        w.Command(ID_MENU_RUN_OPTIMIZATION);
        OptimTest::WaitForRunsToEnd();
    }
    // Destruction goes in reverse: the launcher is put back first, then the window goes, and the
    // toy that its optimizer works on goes last.
    CountedToy counted;
    OptimTest::OptimizerWindow w;
    OptimTest::RecordingLauncher launcher;
};

// Keeps the toolkit's error messages.
class RecordingLog : public wxLog {
public:
    // SetActiveTarget returns the previous target, kept so that the destructor can put it back.
    RecordingLog() : saved_(wxLog::SetActiveTarget(this)) {}
    ~RecordingLog() override { wxLog::SetActiveTarget(saved_); }
    std::vector<std::string> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error) errors.push_back(text.utf8_string());
    }

private:
    wxLog* saved_;
};

} // namespace

TEST(RunOptimization, ANegativeCountAsksForTheGoalCost)
{
    struct Case {
        std::optional<std::string> reply;
        float goal;
    };
    // The reply is read as a leading number, so "0.5abc" gives 0.5 and "abc" gives 0; a cancelled
    // prompt gives 0 as well.
    for (const Case& c : {Case{".20", 0.2f}, Case{std::nullopt, 0}, Case{"0.5abc", 0.5f},
                          Case{"abc", 0}}) {
        ToyRun run(MonteCarloObj::SimulatedAnnealing);
        run.w.SetTrials(-300);
        ScriptedPrompts prompts;
        prompts.ExpectText("Enter desired cost for the optimization to stop", "Goal Cost", ".20",
                           c.reply);
        run.RunToEnd();
        const std::string reply = c.reply.value_or("Cancel");
        EXPECT_EQ(run.launcher.goals, std::vector<float>{c.goal}) << reply;
        // The sign only asks for the prompt: -300 reaches the worker as 300 trials, even when the
        // prompt was cancelled.
        EXPECT_EQ(run.launcher.trials, std::vector<long>{300}) << reply;
    }
}

TEST(RunOptimization, TheCounterCarriesOverFromRunToRun)
{
    {
        ToyRun run(MonteCarloObj::SimulatedAnnealing);
        run.w.SetTrials(1000);
        run.RunToEnd();
        EXPECT_EQ(run.counted.moves.load(), 1000);
        EXPECT_EQ(run.w.Trials(), 0);
        run.w.window->ReadModel();
        EXPECT_EQ(GuiTest::FieldText(run.w.TrialsField()), "0");
        run.RunToEnd();
        EXPECT_EQ(run.counted.moves.load(), 1000) << "a run from 0 performs no trial";
    }
    {
        // Parallel tempering runs whole cycles of 300 trials.
        ToyRun run(MonteCarloObj::ParallelTempering);
        run.w.SetTrials(1000);
        run.RunToEnd();
        // Covering 1000 trials takes four cycles, 4 x 300 = 1200, which leaves the counter at 1000
        // - 1200 = -200. That negative rest makes the next command ask for a goal and start with
        // 200.
        EXPECT_EQ(run.counted.moves.load(), 1200);
        EXPECT_EQ(run.w.Trials(), -200);
        ScriptedPrompts prompts;
        prompts.ExpectText("Enter desired cost for the optimization to stop", "Goal Cost", ".20",
                           std::nullopt);
        run.RunToEnd();
        EXPECT_EQ(run.launcher.trials, (std::vector<long>{1000, 200}));
    }
}

TEST(RunOptimization, ASecondRunIsRefusedAndTheRunFixesTheNineTypesOnly)
{
    NewTopLevelObjects made;
    Crystal* crystal = OptimTest::NewSmallCrystal("PbSO4");
    for (long i = 0; i < crystal->GetParameterCount(); ++i) crystal->GetPar(i).SetFixed(false);
    RefinablePar& o1x = crystal->GetScattererRegistry().Get(0)->GetPar(0L);
    RefinablePar& o2x = crystal->GetScattererRegistry().Get(1)->GetPar(0L);
    ASSERT_EQ(o2x.GetName(), "x");
    // One coordinate is left free and one is fixed beforehand, to show that the run neither fixes
    // nor frees positions.
    o2x.SetFixed(true);
    OptimTest::OptimizerWindow w;
    w.optimizer->AddObjectToOptimize(*crystal);
    w.optimizer->AddWeightedCostFunction(*crystal, 0, 1);
    OptimTest::RecordingLauncher launcher;
    ConsoleCapture console;
    w.Command(ID_MENU_RUN_OPTIMIZATION);
    ASSERT_TRUE(w.optimizer->IsOptimizing());
    {
        ScriptedPrompts prompts;
        prompts.ExpectMessage("The optimization is already running !", "Huh ?", Exclamation);
        w.Command(ID_MENU_RUN_OPTIMIZATION);
    }
    EXPECT_EQ(launcher.trials.size(), 1u);
    w.Command(ID_MENU_STOP_OPTIMIZATION);
    OptimTest::WaitForRunsToEnd();
    EXPECT_FALSE(w.optimizer->IsOptimizing());

    for (const RefParType* type :
         {ParTypeUnitCell, ParTypeScaleFactor, ParTypeProfile, ParTypeAbsorption, ParTypePolarization,
          ParTypeExtinction, ParTypeReflectionPosition, ParTypeBackground, ParTypeRadiation}) {
        for (long i = 0; i < crystal->GetParameterCount(); ++i) {
            const RefinablePar& par = crystal->GetPar(i);
            if (par.GetType()->BelongsTo(type)) {
                EXPECT_TRUE(par.IsFixed()) << par.GetName();
            }
        }
    }
    EXPECT_FALSE(o1x.IsFixed());
    EXPECT_TRUE(o2x.IsFixed());

    const std::string text = console.Text();
    EXPECT_EQ(text.find("\nEntering refinement thread \n\n"), 0u) << text.substr(0, 200);
    const std::string exiting = "\nExiting refinement thread \n\n";
    // Guards the subtraction below, which would wrap around on a shorter text.
    ASSERT_GE(text.size(), exiting.size());
    EXPECT_EQ(text.substr(text.size() - exiting.size()), exiting);
}

TEST(RunOptimization, AWorkerThatCannotBeCreatedIsLoggedAndReleasesTheRun)
{
    ToyRun run(MonteCarloObj::SimulatedAnnealing);
    run.w.SetTrials(-500);
    run.launcher.result = wxTHREAD_NO_RESOURCE;
    RecordingLog log;
    {
        ScriptedPrompts prompts;
        prompts.ExpectText("Enter desired cost for the optimization to stop", "Goal Cost", ".20",
                           std::nullopt);
        run.w.Command(ID_MENU_RUN_OPTIMIZATION);
    }
    EXPECT_EQ(log.errors, std::vector<std::string>{"Can't create optimization thread"});
    EXPECT_FALSE(run.w.optimizer->IsOptimizing());
    EXPECT_TRUE(ActiveRuns().IsEmpty());
    EXPECT_EQ(run.w.Trials(), 500) << "the counter stays as the command left it";
    EXPECT_EQ(run.counted.moves.load(), 0);

    // The counter already holds a positive 500, so this run needs no prompt, and it can start only
    // because the failed one released its claim.
    run.launcher.result = wxTHREAD_NO_ERROR;
    run.RunToEnd();
    EXPECT_EQ(run.counted.moves.load(), 500);
}

TEST(RunOptimization, LimitsAndSchedulesChangeWhileARunReadsThem)
{
    ToyRun run(MonteCarloObj::SimulatedAnnealing);
    // Large enough to keep the run going while the fields are edited; the stop command ends it.
    run.w.SetTrials(100000000);
    run.w.Command(ID_MENU_RUN_OPTIMIZATION);
    auto* schedule = static_cast<wxChoice*>(GuiTest::FieldControl(run.w.Field("Temperature Schedule")));
    for (int i = 0; i < 30; ++i) {
        GuiTest::EnterText(run.w.Field("Temperature Min:"), i % 2 ? "0.001" : "0.0001");
        GuiTest::EnterText(run.w.Field("Amplitude Max:"), i % 2 ? "4" : "6");
        schedule->SetSelection(i % 5);
        // SetSelection sends no event by itself, so the choice event is sent by hand to commit the
        // new schedule.
        GuiTest::SendCommand(schedule, wxEVT_CHOICE, ID_FIELD_CONTROL);
        GuiTest::Pump(10);
    }
    // The last pass has i = 29: 29 % 5 = 4 picks the schedule, and the odd i typed an amplitude of
    // 4.
    EXPECT_EQ(run.w.optimizer->GetOption(1).GetChoice(), 4);
    run.w.Command(ID_MENU_STOP_OPTIMIZATION);
    OptimTest::WaitForRunsToEnd();
    EXPECT_GT(run.counted.moves.load(), 0);
    EXPECT_EQ(run.w.optimizer->GetAmplitudeMax(), 4.0f);
}
