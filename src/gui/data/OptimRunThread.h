#pragma once
// The worker thread of one optimization run: a detached toolkit thread that
// runs the claimed optimization, reports how it ended and deletes itself.
// Nothing joins or waits for it; its end reaches the GUI thread as a posted
// "run ended", which removes the run from ActiveRuns().
#include "gui/data/RunRegistry.h"

#include <wx/thread.h>

#include <memory>

namespace Tessera {

class OptimizationObj;

// What a run's worker needs: the optimizer, already claimed (ClaimRun) and
// registered under `runId`, the state holding its counter, and the goal cost.
struct RunStart {
    OptimizationObj* optimizer;
    std::shared_ptr<RunState> state;
    float goalCost;
    RunRegistry::RunId runId;
};

class WXGlobalOptimRunThread : public wxThread {
public:
    explicit WXGlobalOptimRunThread(RunStart start);

protected:
    // Runs the optimization; a library error ends the run and is reported.
    ExitCode Entry() override;
    // The closing banner, then "run ended" to the GUI thread.
    void OnExit() override;

private:
    RunStart start_;
};

// Creates and starts the worker of a run: wxTHREAD_NO_ERROR when it runs.
using RunThreadLauncher = wxThreadError (*)(const RunStart& start);
// The toolkit thread above.
wxThreadError LaunchRunThread(const RunStart& start);
// The launcher in use (LaunchRunThread unless a test replaced it).
wxThreadError StartRunThread(const RunStart& start);
// Replaces the launcher and returns the previous one.
RunThreadLauncher SetRunThreadLauncher(RunThreadLauncher launcher);

// Removes a run from ActiveRuns() and re-tests a close that waits for the
// runs. GUI thread; what the worker posts as its last act.
void EndRun(RunRegistry::RunId runId);

} // namespace Tessera
