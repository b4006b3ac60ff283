/*
 * Takes an optimization run from its claim to its release. RunOptimization claims the optimizer,
 * and RunClaimedOptimization then enters the refined objects, rebuilds the merged parameter list,
 * hands over to annealing or tempering and makes the objects leave again. Two guards work side by
 * side: the claim covers this optimizer, while the start mutex covers objects that several
 * optimizers may share. The rest sets up options and limits and manages the optional window.
 */
#include "optim/MonteCarloObj.h"

#include "optim/MonteCarloSteps.h"
#include "vector/Random.h"

#include <atomic>
#include <iostream>
#include <mutex>

namespace Tessera {

namespace {

// Serialises the check "no object is already being optimized" with the entry
// into the optimization, so that two runs cannot take the same objects.
// Recursive, because an object's EnterOptimization may itself start a run.
std::recursive_mutex& RunStartMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Ends the claim of a run when it leaves, normally or by an error.
class RunClaimRelease {
public:
    // Claims nothing itself: it takes over a claim the caller already holds.
    explicit RunClaimRelease(OptimizationObj& optimizer) : optimizer_(optimizer) {}
    ~RunClaimRelease() { optimizer_.ReleaseRun(); }
    RunClaimRelease(const RunClaimRelease&) = delete;
    RunClaimRelease& operator=(const RunClaimRelease&) = delete;

private:
    OptimizationObj& optimizer_;
};

} // namespace

MonteCarloObj::MonteCarloObj(const std::string& name, bool internalUseOnly,
                             ScheduleRange temperatures, ScheduleRange amplitudes)
    : OptimizationObj(name, internalUseOnly), temperatureMax_(temperatures.max),
      temperatureMin_(temperatures.min), amplitudeMax_(amplitudes.max),
      amplitudeMin_(amplitudes.min), options_{&algorithmOption_, &temperatureScheduleOption_,
                                              &amplitudeScheduleOption_}
{
    // The choices must be set up before one is selected. Inside a constructor this virtual call
    // reaches this class's version, not an override in a derived class.
    SetUpOptions();
    algorithmOption_.SetChoice(ParallelTempering);
    temperatureScheduleOption_.SetChoice(ScheduleSmart);
    amplitudeScheduleOption_.SetChoice(ScheduleExponential);
}

// The ranges are written minimum first, the reverse of the parameter order in
// ConfigureSimulatedAnnealing.
MonteCarloObj::MonteCarloObj(const std::string& name)
    : MonteCarloObj(name, false, {1e-6f, 1.0f}, {0.125f, 8})
{
    OptimizationObjRegistry.Add(this);
    SeedRandom(LocalMinutesSecondsSeed());
}

MonteCarloObj::MonteCarloObj(InternalUseOnly)
    : MonteCarloObj("", true, {0.003f, 0.03f}, {0.125f, 16})
{
    SeedRandom(LocalMinutesSecondsSeed());
}

MonteCarloObj::~MonteCarloObj()
{
    OptimizationObjRegistry.Remove(this);
    WXDeletePeer();
}

void MonteCarloObj::SetUpOptions()
{
    // Init receives addresses, and static storage keeps these strings valid for every optimizer. A
    // text's position is its choice number, so the algorithm texts must follow the enum Algorithm:
    // 0 is annealing, 1 is tempering.
    static const std::string algorithmName = "Algorithm";
    static const std::string algorithmChoices[] = {"Simulated Annealing", "Parallel Tempering"};
    static const std::string temperatureName = "Temperature Schedule";
    static const std::string amplitudeName = "Displacement Amplitude Schedule";
    static const std::string scheduleChoices[] = {"Constant", "Boltzmann", "Cauchy", "Exponential",
                                                  "Smart"};
    algorithmOption_.Init(2, &algorithmName, algorithmChoices);
    temperatureScheduleOption_.Init(5, &temperatureName, scheduleChoices);
    amplitudeScheduleOption_.Init(5, &amplitudeName, scheduleChoices);
}

void MonteCarloObj::ConfigureSimulatedAnnealing(long temperatureSchedule, float temperatureMax,
                                                float temperatureMin, long amplitudeSchedule,
                                                float amplitudeMax, float amplitudeMin,
                                                long retryAfterTrials, float retryCostThreshold,
                                                long maxTrialsSinceBest)
{
    algorithmOption_.SetChoice(SimulatedAnnealing);
    SetTemperatureMax(temperatureMax);
    SetTemperatureMin(temperatureMin);
    temperatureScheduleOption_.SetChoice(temperatureSchedule);
    SetAmplitudeMax(amplitudeMax);
    SetAmplitudeMin(amplitudeMin);
    amplitudeScheduleOption_.SetChoice(amplitudeSchedule);
    retryAfterTrials_ = retryAfterTrials;
    retryCostThreshold_ = retryCostThreshold;
    maxTrialsSinceBest_ = maxTrialsSinceBest;
}

void MonteCarloObj::MoveToNewConfiguration()
{
    // All flags are cleared before the first move. In a single loop, a flag set on a later object
    // during an earlier object's move would be wiped before that object's turn.
    for (long i = 0; i < refinedObjects_.GetCount(); ++i)
        refinedObjects_.Get(i)->ClearRandomMoveFlags();
    for (long i = 0; i < refinedObjects_.GetCount(); ++i)
        refinedObjects_.Get(i)->RandomMove(currentAmplitude_);
}

void MonteCarloObj::RunOptimization(long& trialsLeft, bool silent, float goalCost)
{
    // A refused call returns before any release guard exists, so it cannot end the claim of the
    // run that is going on, and trialsLeft stays untouched.
    if (!ClaimRun()) {
        std::cout << "MonteCarloObj::RunOptimization(): the optimization is already running !"
                  << std::endl;
        return;
    }
    RunClaimedOptimization(trialsLeft, silent, goalCost);
}

// The caller must already hold the claim; it is released on every way out of here.
void MonteCarloObj::RunClaimedOptimization(long& trialsLeft, bool silent, float goalCost)
{
    const RunClaimRelease release(*this); // runs last, after the objects left
    // Kept apart from trialsLeft, which the run receives by reference, because schedules need a
    // fixed total. With limits 1e-6 to 1, the exponential schedule at trial 500 of 1000 gives 1 x
    // (1e-6)^0.5 = 0.001.
    const long budget = std::atomic_ref<long>(trialsLeft).load(std::memory_order_relaxed);
    // Never print pointers to parameters that may have been deleted since the last run.
    const bool stale = DropStaleParameterList();
    if (!silent) refParList_.Print();
    // Tells the handler below whether there is anything to undo: it stays false on a refusal and
    // is true once entering has begun.
    bool entered = false;
    try {
        if (!EnterRefinedObjects(entered)) return;
        RebuildParameterList(stale);
        if (!silent) refParList_.Print();
        trialCount_ = 0;
        refParList_.ClearRefParSets();
        switch (algorithmOption_.GetChoice()) {
        case SimulatedAnnealing:
            RunSimulatedAnnealing(trialsLeft, silent, goalCost, budget);
            break;
        case ParallelTempering:
            RunParallelTempering(trialsLeft, silent, goalCost, budget);
            break;
        default:
            break;
        }
    } catch (...) {
        // The objects leave before the exception travels on; only then does the guard release the
        // claim, the same order as after a normal run.
        if (entered) LeaveRefinedObjects();
        throw;
    }
    LeaveRefinedObjects();
}

bool MonteCarloObj::EnterRefinedObjects(bool& entered)
{
    // Deferred because an internal optimizer takes no lock. Once taken, it is held until the
    // return, so it spans both the check and the entry loop.
    std::unique_lock lock(RunStartMutex(), std::defer_lock);
    if (!IsInternalUseOnly()) {
        lock.lock();
        // The check walks the recursive list although only the refined objects are entered below,
        // so an object further down that another run is using also causes a refusal.
        for (long i = 0; i < recursiveRefinedObjects_.GetCount(); ++i) {
            if (recursiveRefinedObjects_.Get(i)->IsInOptimization()) {
                std::cout << "An object is already being optimized" << std::endl;
                return false;
            }
        }
    }
    // Set before the loop so that, if one object throws while entering, those already entered are
    // still made to leave.
    entered = true;
    for (long i = 0; i < refinedObjects_.GetCount(); ++i)
        refinedObjects_.Get(i)->EnterOptimization(true, false);
    return true;
}

void MonteCarloObj::LeaveRefinedObjects()
{
    for (long i = 0; i < refinedObjects_.GetCount(); ++i)
        refinedObjects_.Get(i)->LeaveOptimization();
}

void MonteCarloObj::CopyRefParSet(long from, long to)
{
    *refParList_.GetRefParSet(to) = *refParList_.GetRefParSet(from);
}

std::string MonteCarloObj::GetObjectType() const { return "MonteCarloObj"; }

// Without a window hook the result is null and the optimizer works with no window.
OptimizationWindowPeer* MonteCarloObj::WXCreate(wxWindow* parent)
{
    if (MonteCarloWindowHook == nullptr) return nullptr;
    peerWindow_ = MonteCarloWindowHook(parent, this);
    return peerWindow_;
}

// Harmless when there is no window, since deleting null does nothing. A window destroyed earlier
// has already cleared the pointer through WXForgetPeer, so it is not deleted twice.
void MonteCarloObj::WXDeletePeer()
{
    // The window calls WXForgetPeer() from its destructor; forget it first.
    OptimizationWindowPeer* window = peerWindow_;
    peerWindow_ = nullptr;
    delete window;
}

} // namespace Tessera
