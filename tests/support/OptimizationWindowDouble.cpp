/*
 * Swaps MonteCarloWindowHook for a factory of recording windows while a scope object lives. Each
 * window logs its creation and destruction in the shared Events() list and keeps the optimizer's
 * raw pointer, so the optimizer must outlive it.
 */
#include "support/OptimizationWindowDouble.h"

namespace TestWindows {

FakeOptimizationWindow::FakeOptimizationWindow(wxWindow* parent, Tessera::MonteCarloObj* optimizer)
    : parent_(parent), optimizer_(optimizer), name_(optimizer->GetName())
{
    Events().push_back("create optimizer " + name_);
    for (long i = 0; i < optimizer->GetOptionCount(); ++i) {
        const Tessera::RefObjOpt& option = optimizer->GetOption(i);
        // Stored as text, so a later change of the option does not alter what was seen at
        // creation.
        optionsAtCreation_.push_back(option.GetName() + "="
                                     + option.GetChoiceName(option.GetChoice()));
    }
}

FakeOptimizationWindow::~FakeOptimizationWindow()
{
    // Uses the name copied at construction, so both events match even if the optimizer is renamed
    // in between.
    Events().push_back("destroy optimizer " + name_);
    optimizer_->WXForgetPeer();
}

Tessera::OptimizationWindowPeer* MakeFakeOptimizationWindow(wxWindow* parent,
                                                            Tessera::MonteCarloObj* optimizer)
{
    return new FakeOptimizationWindow(parent, optimizer);
}

FakeOptimizationWindow* OptimizationWindowOf(const Tessera::MonteCarloObj& optimizer)
{
    return dynamic_cast<FakeOptimizationWindow*>(optimizer.WXGetPeer());
}

ScopedOptimizationWindowDouble::ScopedOptimizationWindowDouble()
    : saved_(Tessera::MonteCarloWindowHook)
{
    Tessera::MonteCarloWindowHook = &MakeFakeOptimizationWindow;
    Events().clear();
}

ScopedOptimizationWindowDouble::~ScopedOptimizationWindowDouble()
{
    Tessera::MonteCarloWindowHook = saved_;
}

} // namespace TestWindows
