#pragma once
// A stand-in for the window of a Monte-Carlo optimizer, installed through
// MonteCarloWindowHook. Like the real window it reads the optimizer's options
// when it is created and tells the optimizer from its destructor that the
// window is gone; it records every call the optimizer makes.
#include "optim/MonteCarloObj.h"
#include "support/WindowDoubles.h"

#include <string>
#include <vector>

namespace TestWindows {

class FakeOptimizationWindow : public Tessera::OptimizationWindowPeer {
public:
    // Records "create optimizer <name>" in Events().
    FakeOptimizationWindow(wxWindow* parent, Tessera::MonteCarloObj* optimizer);
    // Records "destroy optimizer <name>".
    ~FakeOptimizationWindow() override;
    FakeOptimizationWindow(const FakeOptimizationWindow&) = delete;
    FakeOptimizationWindow& operator=(const FakeOptimizationWindow&) = delete;

    void ReadModel() override { ++readModelCalls_; }
    bool Enable(bool enable) override
    {
        enableHistory_.push_back(enable);
        return true;
    }
    void ShowRefinedObject(Tessera::RefinableObj& obj) override
    {
        shownObjects_.push_back(obj.GetName());
    }
    void ShowCostFunction(Tessera::RefinableObj& obj, long id) override
    {
        shownCostFunctions_.push_back(obj.GetName() + ":" + std::to_string(id));
    }
    void ShowTrialsLeft() override
    {
        trialCountsAtTrialsLeft_.push_back(optimizer_->GetTrialCount());
    }

    wxWindow* Parent() const { return parent_; }
    // "<option>=<choice>" for every option of the optimizer, read at creation.
    const std::vector<std::string>& OptionsAtCreation() const { return optionsAtCreation_; }
    const std::vector<std::string>& ShownObjects() const { return shownObjects_; }
    const std::vector<std::string>& ShownCostFunctions() const { return shownCostFunctions_; }
    int ReadModelCalls() const { return readModelCalls_; }
    // The optimizer's trial count at each ShowTrialsLeft call.
    const std::vector<long>& TrialCountsAtTrialsLeft() const { return trialCountsAtTrialsLeft_; }
    const std::vector<bool>& EnableHistory() const { return enableHistory_; }

private:
    wxWindow* parent_;
    Tessera::MonteCarloObj* optimizer_;
    std::string name_;
    std::vector<std::string> optionsAtCreation_;
    std::vector<std::string> shownObjects_;
    std::vector<std::string> shownCostFunctions_;
    int readModelCalls_ = 0;
    std::vector<long> trialCountsAtTrialsLeft_;
    std::vector<bool> enableHistory_;
};

Tessera::OptimizationWindowPeer* MakeFakeOptimizationWindow(wxWindow* parent,
                                                            Tessera::MonteCarloObj* optimizer);

// The double of an optimizer's window, or null when it has none.
FakeOptimizationWindow* OptimizationWindowOf(const Tessera::MonteCarloObj& optimizer);

// Installs the optimizer window double and clears Events(); the destructor
// puts the previous factory back.
class ScopedOptimizationWindowDouble {
public:
    ScopedOptimizationWindowDouble();
    ~ScopedOptimizationWindowDouble();
    ScopedOptimizationWindowDouble(const ScopedOptimizationWindowDouble&) = delete;
    ScopedOptimizationWindowDouble& operator=(const ScopedOptimizationWindowDouble&) = delete;

private:
    Tessera::MonteCarloWindowFactory saved_;
};

} // namespace TestWindows
