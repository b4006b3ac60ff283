#pragma once
// The window of an optimizer, as the optimizer sees it. The optimizer creates
// it only through MonteCarloWindowHook, which the window framework installs at
// start-up; while the hook is null no window is created, and every call below
// is skipped, so optimizations run without any window.
#include "refinable/WindowPeer.h"

namespace Tessera {

class MonteCarloObj;
class RefinableObj;

// ReadModel() re-reads the optimizer; Enable() is not used by the optimizer.
class OptimizationWindowPeer : public WindowPeer {
public:
    // Adds a line naming an object that was added to the optimization.
    virtual void ShowRefinedObject(RefinableObj& obj) = 0;
    // Adds a line with the value of a cost function that was just appended,
    // and a weight field bound to the optimizer's last weight.
    virtual void ShowCostFunction(RefinableObj& obj, long id) = 0;
    // Re-reads the trials-to-go counter. Called every 1000 trials from the
    // thread that runs the optimization.
    virtual void ShowTrialsLeft() = 0;
};

using MonteCarloWindowFactory = OptimizationWindowPeer* (*)(wxWindow* parent,
                                                            MonteCarloObj* optimizer);
inline constinit MonteCarloWindowFactory MonteCarloWindowHook = nullptr;

} // namespace Tessera
