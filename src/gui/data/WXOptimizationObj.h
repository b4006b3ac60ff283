#pragma once
// The window of an optimizer: a red "Global Optimization:" title with the
// optimizer's name, the "Optimize" menu, one line per optimized object and one
// per weighted cost function. The concrete window (WXMonteCarloObj) gives the
// optimizer, the run command and the event table.
#include "gui/WXCrystObj.h"
#include "gui/WXField.h"
#include "optim/OptimizationWindowPeer.h"

#include <wx/event.h>

#include <string>

namespace Tessera {

class OptimizationObj;
class RefinableObj;
class WXCrystMenuBar;
template <class T>
class WXFieldPar;

// One cost function of the optimization: "<object>:<cost>=", its current value
// and its weight in the optimizer.
class WXCostFunction : public WXField {
public:
    // `weight` is the optimizer's weight entry, which never moves.
    WXCostFunction(wxWindow* parent, RefinableObj* obj, long costIndex, float* weight, int fieldId);

    // Computes the value on the calling thread, except on the GUI thread while
    // the object is being optimized (the worker computes it then). Not the weight.
    void ReadModel() override;
    // The value ("%f") every time, then the weight field.
    void RefreshControls() override;
    // The weight field commits itself; the line holds nothing to commit.
    void RestorePrevious() override {}
    void CommitInput() override {}

private:
    RefinableObj* object_;
    long costIndex_;
    float cachedValue_ = 0;
    wxTextCtrl* valueCtrl_;
    WXFieldPar<float>* weightField_;
};

class WXOptimizationObj : public WXCrystObj, public OptimizationWindowPeer {
public:
    // Lines for the objects and cost functions `optimizer` already has.
    WXOptimizationObj(wxWindow* parent, OptimizationObj* optimizer);

    // Every line reads the model; then the controls at once on the GUI thread,
    // or one posted refresh request from any other.
    void ReadModel() override;
    // The optimizer's name in the title, then every line. GUI thread only.
    void RefreshControls() override;
    // One overrider for the toolkit's and the model's Enable.
    bool Enable(bool enable = true) override { return WXCrystObj::Enable(enable); }
    bool OnNameFieldEdited(int fieldId) override;

    virtual void OnMenuAddRefinedObject(wxCommandEvent& event);
    void ShowRefinedObject(RefinableObj& obj) override;
    virtual void OnMenuAddCostFunction(wxCommandEvent& event);
    void ShowCostFunction(RefinableObj& obj, long id) override;
    virtual void OnMenuRunOptimization(wxCommandEvent& event) = 0;
    // Asks a running optimization to stop; commits nothing.
    virtual void OnMenuStopOptimization(wxCommandEvent& event);
    virtual OptimizationObj& GetOptimizer() = 0;
    virtual const OptimizationObj& GetOptimizer() const = 0;
    virtual void OnRefreshRequest(wxUpdateUIEvent& event);

protected:
    // Whether a run of this optimizer goes on (from its claim until its
    // worker's end reached the GUI thread); if so, says so and returns true.
    bool RefuseDuringRun();
    // The "Huh ?" box of a refused command.
    void ShowRefusal(const std::string& message);
    // Appends a line to the child column and the child list.
    void AddLine(WXCrystObjBasic* line);

    WXCrystMenuBar* menuBar;

private:
    // What the base shows, also while the concrete window is being built
    // (its layout refreshes the title before GetOptimizer can answer).
    OptimizationObj* shown_;
};

} // namespace Tessera
