/*
 * Adds the algorithm options, the limits and the trial counter to the optimizer window, and starts
 * runs. A run is claimed on the optimizer, entered in ActiveRuns, prepared on the GUI thread and
 * then given to a worker; a failure along the way gives back whatever was taken so far. The window
 * and the worker share one RunState, which holds the number of trials, so the trials field and the
 * run work on the same counter.
 */
#include "gui/data/WXMonteCarloObj.h"

#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMainFrame.h"
#include "gui/WXFieldOption.h"
#include "gui/WXFieldPar.h"
#include "gui/WindowIds.h"
#include "gui/data/CommandGuard.h"
#include "gui/data/OptimRunThread.h"
#include "optim/MonteCarloObj.h"
#include "refinable/RefParType.h"

#include <wx/log.h>
#include <wx/sizer.h>

#include <array>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace Tessera {

// The chain goes straight to wxWindow, so tables of the classes in between are not searched. That
// is why events served by inherited handlers, such as the collapse button and the refresh request,
// are listed here.
wxBEGIN_EVENT_TABLE(WXMonteCarloObj, wxWindow)
    EVT_BUTTON(ID_COLLAPSE_BUTTON, WXMonteCarloObj::OnCollapseButton)
    EVT_MENU(ID_MENU_ADD_OPTIMIZED_OBJECT, WXMonteCarloObj::OnMenuAddRefinedObject)
    EVT_MENU(ID_MENU_ADD_COST_FUNCTION, WXMonteCarloObj::OnMenuAddCostFunction)
    EVT_MENU(ID_MENU_RUN_OPTIMIZATION, WXMonteCarloObj::OnMenuRunOptimization)
    EVT_MENU(ID_MENU_STOP_OPTIMIZATION, WXMonteCarloObj::OnMenuStopOptimization)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXMonteCarloObj::OnRefreshRequest)
wxEND_EVENT_TABLE()

namespace {

constexpr int LimitFieldWidth = 50;
constexpr int TrialsFieldWidth = 70;

// What a run never moves, fixed in this order before it starts.
const std::array<const RefParType* const*, 9> TypesFixedForRun{
    &ParTypeUnitCell,   &ParTypeScaleFactor,  &ParTypeProfile,
    &ParTypeAbsorption, &ParTypePolarization, &ParTypeExtinction,
    &ParTypeReflectionPosition, &ParTypeBackground, &ParTypeRadiation};

} // namespace

WXMonteCarloObj::WXMonteCarloObj(wxWindow* parent, MonteCarloObj* optimizer)
    : WXOptimizationObj(parent, optimizer), optimizer_(optimizer),
      runState_(std::make_shared<RunState>())
{
    MonteCarloObj* m = optimizer;
    // Puts two fields side by side on one sizer row, which AddLine cannot do, and enters each in
    // the child list on its own. The field lambdas copy `m` and the member pointers because they
    // are called long after this helper and its parameters are gone; captured by reference, they
    // would dangle.
    const auto addLimitRow = [&](const std::string& maxLabel, float (MonteCarloObj::*getMax)() const,
                                 void (MonteCarloObj::*setMax)(float), const std::string& minLabel,
                                 float (MonteCarloObj::*getMin)() const,
                                 void (MonteCarloObj::*setMin)(float)) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* maxField = new WXFieldPar<float>(
            this, maxLabel, -1, [m, getMax] { return (m->*getMax)(); },
            [m, setMax](float value) { (m->*setMax)(value); }, LimitFieldWidth);
        auto* minField = new WXFieldPar<float>(
            this, minLabel, -1, [m, getMin] { return (m->*getMin)(); },
            [m, setMin](float value) { (m->*setMin)(value); }, LimitFieldWidth);
        row->Add(maxField);
        row->Add(minField);
        childSizer->Add(row);
        childList.Add(maxField);
        childList.Add(minField);
    };
    AddLine(new WXFieldOption(this, -1, &m->GetOption(0)));
    AddLine(new WXFieldOption(this, -1, &m->GetOption(1)));
    addLimitRow("Temperature Max:", &MonteCarloObj::GetTemperatureMax,
                &MonteCarloObj::SetTemperatureMax, "Temperature Min:",
                &MonteCarloObj::GetTemperatureMin, &MonteCarloObj::SetTemperatureMin);
    AddLine(new WXFieldOption(this, -1, &m->GetOption(2)));
    addLimitRow("Amplitude Max:", &MonteCarloObj::GetAmplitudeMax, &MonteCarloObj::SetAmplitudeMax,
                "Amplitude Min:", &MonteCarloObj::GetAmplitudeMin, &MonteCarloObj::SetAmplitudeMin);
    RunState* state = runState_.get();
    trialsField_ = new WXFieldPar<long>(
        this, "Number of trials to go:", -1, [state] { return state->LoadTrials(); },
        [state](long trials) { state->StoreTrials(trials); }, TrialsFieldWidth);
    AddLine(trialsField_);
    ReadModel();
    Layout();
}

WXMonteCarloObj::~WXMonteCarloObj()
{
    if (ActiveRuns().HasRunOf(*optimizer_)) {
        // The worker would go on calling this window: the close must wait.
        assert(!"a Monte-Carlo window destroyed during its run");
        optimizer_->RequestStop();
        std::cout << "WXMonteCarloObj: window of \"" << optimizer_->GetName()
                  << "\" destroyed during its run" << std::endl;
    }
    // The peer is cleared only if it is still this window, so a window that has taken its place
    // stays registered. The cast selects the base the peer pointer refers to, as this class has
    // several.
    if (optimizer_->WXGetPeer() == static_cast<OptimizationWindowPeer*>(this))
        optimizer_->WXForgetPeer();
}

MonteCarloObj& WXMonteCarloObj::GetOptimizer()
{
    return *optimizer_;
}

const MonteCarloObj& WXMonteCarloObj::GetOptimizer() const
{
    return *optimizer_;
}

void WXMonteCarloObj::ShowTrialsLeft()
{
    trialsField_->ReadModel();
    // This runs on the worker, which must not write to controls. The posted request comes back as
    // an ID_REFRESH_REQUEST event, and its handler writes them on the GUI thread.
    PostRefreshRequest(GetSerial());
}

void WXMonteCarloObj::OnMenuRunOptimization(wxCommandEvent&)
{
    // The close waits for the runs to end, so one started now would hold it up.
    if (TheMainFrame != nullptr && TheMainFrame->IsClosePending()) return;
    CommitPendingInput();
    // From a successful claim on, each way out must call ReleaseRun, except the one taken after
    // the worker has started.
    if (!optimizer_->ClaimRun()) {
        ShowRefusal("The optimization is already running !");
        return;
    }
    // Refreshed before the snapshot is taken, because both the clash test and the registration
    // below rely on that copy listing the objects as they are now.
    optimizer_->RefreshRecursiveObjectList();
    const std::vector<RefinableObj*> held = optimizer_->GetRecursiveRefinedObjects().Snapshot();
    const std::vector<const RefinableObj*> objects(held.begin(), held.end());
    // Must come before this run is added to ActiveRuns, or the run would clash with its own entry.
    if (ActiveRuns().HoldsAnyOf(objects)) {
        optimizer_->ReleaseRun();
        ShowRefusal("An object of this optimization is already being optimized !");
        return;
    }
    // Registered now: the goal prompt below runs a nested event loop. The
    // optimizer's own refusal of objects already in a run stays a backstop.
    const RunRegistry::RunId id = ActiveRuns().Add(*optimizer_, runState_, objects);
    float goalCost = 0;
    const bool prepared = RunGuarded(this, [&] { goalCost = PrepareRun(); });
    // Once the worker has started, the claim and the registration stay in force for it. The lines
    // after this return undo both, and are reached only when the preparation or the thread start
    // failed.
    if (prepared &&
        StartRunThread(RunStart{optimizer_, runState_, goalCost, id}) == wxTHREAD_NO_ERROR)
        return;
    if (prepared) wxLogError("Can't create optimization thread");
    optimizer_->ReleaseRun();
    ActiveRuns().Remove(id);
}

float WXMonteCarloObj::PrepareRun()
{
    // The table holds the addresses of the type pointers and reads them only here, so it does not
    // depend on the order in which static objects are initialised.
    for (const RefParType* const* type : TypesFixedForRun) optimizer_->SetFixedByType(*type, true);
    // On this thread: the fixed boxes show unchecked at once, and a stale
    // reflection list is rebuilt here rather than on the worker.
    optimizer_->RefreshDisplay();
    double goal = 0;
    const long trials = runState_->LoadTrials();
    // A negative count asks for a goal cost: -5000 is stored back as 5000 and the prompt opens.
    // With zero or more trials no prompt appears and the goal stays 0. Cancelling the prompt also
    // leaves the goal at 0 and does not call off the run; text that is no number gives 0 too.
    if (trials < 0) {
        runState_->StoreTrials(-trials);
        const auto text = CurrentPrompts().AskText(
            this, "Enter desired cost for the optimization to stop", "Goal Cost", ".20");
        if (text) goal = std::strtod(text->c_str(), nullptr);
    }
    return float(goal);
}

// The window belongs to `parent`; when it is destroyed, its destructor takes it off the optimizer
// if it is still the peer.
OptimizationWindowPeer* MakeMonteCarloWindow(wxWindow* parent, MonteCarloObj* optimizer)
{
    return new WXMonteCarloObj(parent, optimizer);
}

} // namespace Tessera
