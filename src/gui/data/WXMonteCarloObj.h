#pragma once
// The window of a Monte-Carlo optimizer: the optimization window with the
// algorithm and schedule options, the temperature and amplitude limits, the
// trials still to go, and the run command, which prepares a run on the GUI
// thread and starts its worker.
#include "gui/data/RunRegistry.h"
#include "gui/data/WXOptimizationObj.h"
#include "optim/MonteCarloObj.h"

#include <memory>

namespace Tessera {

class WXMonteCarloObj : public WXOptimizationObj {
public:
    WXMonteCarloObj(wxWindow* parent, MonteCarloObj* optimizer);
    // Tells the optimizer that its window is gone. The main window's close
    // waits for every run to end, so no run of this optimizer goes on here.
    ~WXMonteCarloObj() override;

    // Refused while the main window waits to close, while this optimizer runs
    // and while another run holds one of its objects.
    void OnMenuRunOptimization(wxCommandEvent& event) override;
    MonteCarloObj& GetOptimizer() override;
    const MonteCarloObj& GetOptimizer() const override;
    // From the worker: the trials field reads the counter, then one posted
    // refresh request.
    void ShowTrialsLeft() override;

    // What the window shares with the workers of its runs.
    const std::shared_ptr<RunState>& GetRunState() const { return runState_; }

private:
    // Fixes what a run never moves and shows it; returns the goal cost.
    float PrepareRun();

    MonteCarloObj* optimizer_;
    std::shared_ptr<RunState> runState_;
    WXFieldPar<long>* trialsField_;

    wxDECLARE_EVENT_TABLE();
};

// The window factory of MonteCarloObj.
OptimizationWindowPeer* MakeMonteCarloWindow(wxWindow* parent, MonteCarloObj* optimizer);

} // namespace Tessera
