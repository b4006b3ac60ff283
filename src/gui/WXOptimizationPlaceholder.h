#pragma once
// The window of an optimizer until its own window exists: the optimizer's
// name in a title field that renames it. The lines of refined objects and cost
// functions and the trial counter are not shown.
#include "gui/WXCrystObj.h"
#include "optim/OptimizationWindowPeer.h"

namespace Tessera {

class OptimizationObj;

class WXOptimizationPlaceholder : public WXCrystObj, public OptimizationWindowPeer {
public:
    WXOptimizationPlaceholder(wxWindow* parent, OptimizationObj* optimizer);
    // Tells the optimizer that its window is gone.
    ~WXOptimizationPlaceholder() override;

    void ReadModel() override;
    void RefreshControls() override;
    bool Enable(bool enable) override { return WXCrystObj::Enable(enable); }
    bool OnNameFieldEdited(int fieldId) override;
    void ShowRefinedObject(RefinableObj&) override {}
    void ShowCostFunction(RefinableObj&, long) override {}
    void ShowTrialsLeft() override {}

private:
    OptimizationObj* optimizer_;
};

} // namespace Tessera
