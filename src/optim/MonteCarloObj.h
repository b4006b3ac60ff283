#pragma once
// The Monte-Carlo optimizer: simulated annealing or parallel tempering over
// the merged parameters of its refined objects. Each trial moves every refined
// object by its own random move, scaled by the current displacement amplitude,
// and accepts or rejects the new configuration by the Metropolis test at the
// current temperature. The best configuration is kept in a saved set of the
// merged list and restored at the end of the run.
#include "optim/MonteCarloSteps.h"
#include "optim/OptimizationObj.h"
#include "refinable/RefObjOpt.h"

#include <array>
#include <atomic>

namespace Tessera {

// Selects the constructor of an optimizer that runs inside another object's
// computation (the conformation move of a molecule).
struct InternalUseOnly {
    explicit InternalUseOnly() = default;
};

class MonteCarloObj : public OptimizationObj {
public:
    // Choices of the option "Algorithm".
    enum Algorithm : long { SimulatedAnnealing = 0, ParallelTempering = 1 };

    // An optimizer of the user or the loader: registered in
    // OptimizationObjRegistry (after its options are set, so that a registry
    // window reads them complete), limits T 1e-6..1, amplitude 0.125..8.
    explicit MonteCarloObj(const std::string& name);
    // Unnamed and unregistered, limits T 0.003..0.03, amplitude 0.125..16.
    explicit MonteCarloObj(InternalUseOnly);
    // Leaves OptimizationObjRegistry and deletes its window.
    ~MonteCarloObj() override;

    // Claims the run (refused with a console line when one is going on),
    // then runs it.
    void RunOptimization(long& trialsLeft, bool silent, float goalCost) override;
    void RunClaimedOptimization(long& trialsLeft, bool silent, float goalCost) override;
    // The GlobalOptimObj element of the save file (src/io/OptimizationXml.cpp).
    // The writer leaves out, with a warning, a cost function its object no
    // longer has; the reader resolves references among all refinable objects
    // (the last of that name and class) and raises when one is missing.
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    std::string GetObjectType() const override;
    void SetUpOptions() override;
    OptimizationWindowPeer* WXCreate(wxWindow* parent) override;
    OptimizationWindowPeer* WXGetPeer() const override { return peerWindow_; }
    void WXDeletePeer() override;
    // Called by the window from its destructor.
    void WXForgetPeer() override { peerWindow_ = nullptr; }
    // Clears the random-move flags of the refined objects, then moves each.
    virtual void MoveToNewConfiguration();

    // Simulated annealing with these schedules and limits (maximum before
    // minimum). retryAfterTrials > 0 restarts from a random configuration a
    // run still above retryCostThreshold after that many trials;
    // maxTrialsSinceBest > 0 goes back to the best configuration after that
    // many trials without a new best.
    void ConfigureSimulatedAnnealing(long temperatureSchedule, float temperatureMax,
                                     float temperatureMin, long amplitudeSchedule,
                                     float amplitudeMax, float amplitudeMin, long retryAfterTrials,
                                     float retryCostThreshold, long maxTrialsSinceBest);

    // "Algorithm", "Temperature Schedule", "Displacement Amplitude Schedule".
    long GetOptionCount() const { return long(options_.size()); }
    RefObjOpt& GetOption(long i) { return *options_[i]; }
    const RefObjOpt& GetOption(long i) const { return *options_[i]; }

    // The window may change the limits during a run: every access is atomic.
    float GetTemperatureMax() const { return LoadLimit(temperatureMax_); }
    float GetTemperatureMin() const { return LoadLimit(temperatureMin_); }
    float GetAmplitudeMax() const { return LoadLimit(amplitudeMax_); }
    float GetAmplitudeMin() const { return LoadLimit(amplitudeMin_); }
    void SetTemperatureMax(float t) { StoreLimit(temperatureMax_, t); }
    void SetTemperatureMin(float t) { StoreLimit(temperatureMin_, t); }
    void SetAmplitudeMax(float a) { StoreLimit(amplitudeMax_, a); }
    void SetAmplitudeMin(float a) { StoreLimit(amplitudeMin_, a); }
    float GetCurrentCost() const { return currentCost_; }
    float GetCurrentAmplitude() const { return currentAmplitude_; }

private:
    static float LoadLimit(const float& limit)
    {
        return std::atomic_ref<float>(const_cast<float&>(limit)).load(std::memory_order_relaxed);
    }
    static void StoreLimit(float& limit, float value)
    {
        std::atomic_ref<float>(limit).store(value, std::memory_order_relaxed);
    }
    // Sets the limits and the options' default choices.
    MonteCarloObj(const std::string& name, bool internalUseOnly, ScheduleRange temperatures,
                  ScheduleRange amplitudes);
    // Enters the optimization on every refined object, after checking under a
    // process-wide lock that no object of the recursive list is already being
    // optimized (a nested internal optimizer skips the check). Sets `entered`
    // before the first object enters; false when the run is refused.
    bool EnterRefinedObjects(bool& entered);
    void LeaveRefinedObjects();
    void RunSimulatedAnnealing(long& trialsLeft, bool silent, float goalCost, long budget);
    void RunParallelTempering(long& trialsLeft, bool silent, float goalCost, long budget);
    // Copies the contents of one saved set of the merged list into another.
    void CopyRefParSet(long from, long to);
    // Adds the entry of a CostFunction element; skips, with a warning, an id
    // its object lacks and entries beyond the capacity.
    void ReadCostFunction(const XMLCrystTag& tag);

    RefObjOpt algorithmOption_;
    float currentCost_ = -1;
    long lastParamSetIndex_ = -1;
    float temperatureMax_;
    float temperatureMin_;
    RefObjOpt temperatureScheduleOption_;
    float currentAmplitude_ = 0;
    float amplitudeMax_;
    float amplitudeMin_;
    RefObjOpt amplitudeScheduleOption_;
    long retryAfterTrials_ = 0;
    float retryCostThreshold_ = 0;
    long maxTrialsSinceBest_ = 0;
    OptimizationWindowPeer* peerWindow_ = nullptr;
    std::array<RefObjOpt*, 3> options_;
};

} // namespace Tessera
