#pragma once
// The optimization runs that have a worker thread, as the windows see them.
// Free of the toolkit, so that the part shared with the worker can be tested
// on plain threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tessera {

class OptimizationObj;
class RefinableObj;

// What a Monte-Carlo window shares with the worker of its run. The window and
// every worker it started hold it, so a worker that outlives the window still
// decrements a live counter.
struct RunState {
    static constexpr long InitialTrials = 100000000;

    // The trials still to go: decremented by the worker once per trial, shown
    // and edited by the window, kept from one run to the next. Accessed only
    // through the two calls below (or an atomic_ref of the same kind).
    long trialsLeft = InitialTrials;
    // Set by the worker as its last act on the run.
    std::atomic<bool> ended{false};

    long LoadTrials() const
    {
        return std::atomic_ref<long>(const_cast<long&>(trialsLeft)).load(std::memory_order_relaxed);
    }
    void StoreTrials(long trials)
    {
        std::atomic_ref<long>(trialsLeft).store(trials, std::memory_order_relaxed);
    }
};

// The runs between their start on the GUI thread and the "run ended" that
// their worker posts back. GUI thread only.
class RunRegistry {
public:
    using RunId = std::uint64_t;

    // Registers a run of `optimizer` that holds `objects` (its recursive list
    // of refined objects); returns its id (never 0).
    RunId Add(OptimizationObj& optimizer, std::shared_ptr<RunState> state,
              std::vector<const RefinableObj*> objects);
    // Nothing when the id is not registered.
    void Remove(RunId id);

    bool IsEmpty() const { return runs_.empty(); }
    long GetCount() const { return long(runs_.size()); }
    // Whether a registered run belongs to `optimizer`.
    bool HasRunOf(const OptimizationObj& optimizer) const;
    // Whether a registered run holds one of `objects`.
    bool HoldsAnyOf(const std::vector<const RefinableObj*>& objects) const;
    // Asks the optimizer of every registered run to stop.
    void RequestStopAll() const;

private:
    struct Run {
        RunId id;
        OptimizationObj* optimizer;
        std::shared_ptr<RunState> state;
        std::vector<const RefinableObj*> objects;
    };

    std::vector<Run> runs_;
    RunId lastId_ = 0;
};

// The runs of the program.
RunRegistry& ActiveRuns();

} // namespace Tessera
