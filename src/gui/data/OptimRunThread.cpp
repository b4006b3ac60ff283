#include "gui/data/OptimRunThread.h"

#include "gui/GuiThread.h"
#include "gui/Prompts.h"
#include "gui/ReportCaughtException.h"
#include "gui/WXCrystMainFrame.h"
#include "optim/OptimizationObj.h"
#include "refinable/TesseraException.h"

#include <iostream>
#include <string>

namespace Tessera {

namespace {

RunThreadLauncher runThreadLauncher = &LaunchRunThread;

// Tells the user, from the worker, that the run ended on an error.
void ReportRunError(const std::string& message)
{
    UserMessageHook("Optimization stopped on an error");
    PostToGui([message] {
        CurrentPrompts().ShowMessage(TheMainFrame, "The optimization stopped on an error: " + message,
                                     "Whooops", wxOK | wxICON_EXCLAMATION);
    });
}

} // namespace

WXGlobalOptimRunThread::WXGlobalOptimRunThread(RunStart start)
    : wxThread(wxTHREAD_DETACHED), start_(std::move(start))
{
}

wxThread::ExitCode WXGlobalOptimRunThread::Entry()
{
    std::cout << std::endl << "Entering refinement thread " << std::endl << std::endl;
    // The optimizer's guards have released the claim and left the objects when
    // an error arrives here.
    try {
        start_.optimizer->RunClaimedOptimization(start_.state->trialsLeft, false, start_.goalCost);
    } catch (const TesseraException& error) {
        // Its constructor has saved every object already.
        ReportRunError(error.Message());
    } catch (...) {
        EmergencySave();
        ReportRunError(DescribeCaughtException());
    }
    return 0;
}

void WXGlobalOptimRunThread::OnExit()
{
    std::cout << std::endl << "Exiting refinement thread " << std::endl << std::endl;
    start_.state->ended.store(true);
    const RunRegistry::RunId id = start_.runId;
    PostToGui([id] { EndRun(id); });
}

wxThreadError LaunchRunThread(const RunStart& start)
{
    auto* thread = new WXGlobalOptimRunThread(start);
    wxThreadError error = thread->Create();
    if (error == wxTHREAD_NO_ERROR) error = thread->Run();
    // A detached thread that never ran is not deleted by the toolkit.
    if (error != wxTHREAD_NO_ERROR) delete thread;
    return error;
}

wxThreadError StartRunThread(const RunStart& start)
{
    return runThreadLauncher(start);
}

RunThreadLauncher SetRunThreadLauncher(RunThreadLauncher launcher)
{
    const RunThreadLauncher previous = runThreadLauncher;
    runThreadLauncher = launcher;
    return previous;
}

void EndRun(RunRegistry::RunId runId)
{
    ActiveRuns().Remove(runId);
    if (TheMainFrame != nullptr) TheMainFrame->RecheckPendingClose();
}

} // namespace Tessera
