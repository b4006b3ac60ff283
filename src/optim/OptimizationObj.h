#pragma once
// The abstract optimizer: which refined objects are optimized (the objects
// added and, recursively, their sub-objects), which of their cost functions are
// summed with which weights, one merged list of all their parameters so that
// an algorithm treats the whole model as one parameter vector, and the flags
// through which a window starts, refuses and stops a run.
//
// A run may go on on a worker thread while the window thread reads
// IsOptimizing(), calls RequestStop(), reads the trials-to-go counter and edits
// the weights in place; those four are the only shared state.
#include "optim/OptimizationWindowPeer.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObj.h"
#include "vector/CrystVector.h"

#include <array>
#include <atomic>
#include <iosfwd>
#include <string>

namespace Tessera {

class XMLCrystTag;

class OptimizationObj {
public:
    static constexpr long CostFunctionCapacity = 20;

    // The registry names come from this name; SetName does not change them.
    // An optimizer for internal use keeps its merged list out of every global
    // registry. Registration of the optimizer itself is left to the subclass.
    OptimizationObj(const std::string& name, bool internalUseOnly);
    OptimizationObj(const OptimizationObj&) = delete;
    OptimizationObj& operator=(const OptimizationObj&) = delete;

    // Leaves OptimizationObjRegistry. A listed subclass must leave it first,
    // because the registry asks the (by then destroyed) subclass for its window.
    virtual ~OptimizationObj();
    // Random start of every free parameter of the merged list: a limited one
    // anywhere between its limits, a periodic unlimited one shifted by up to
    // one period. Does not reseed the generator.
    virtual void RandomizeConfiguration();
    virtual void RunOptimization(long& trialsLeft, bool silent, float goalCost) = 0;
    // One console line per cost function, weight <= 0 included.
    virtual void PrintCostReport();
    virtual void WriteXML(std::ostream& out, int indent) const = 0;
    virtual void ReadXML(std::istream& in, const XMLCrystTag& startTag) = 0;
    virtual std::string GetObjectType() const;
    // WriteXML to standard output.
    virtual void Print() const;
    virtual void SetUpOptions() = 0;
    // The window, then every refined object (not the recursive list).
    virtual void RefreshDisplay();
    virtual OptimizationWindowPeer* WXCreate(wxWindow* parent) = 0;
    virtual OptimizationWindowPeer* WXGetPeer() const = 0;
    virtual void WXDeletePeer() = 0;
    virtual void WXForgetPeer() = 0;
    // Runs after a successful ClaimRun() and releases the claim at its end,
    // also when an error leaves the run.
    virtual void RunClaimedOptimization(long& trialsLeft, bool silent, float goalCost) = 0;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    bool IsOptimizing() const { return optimizing_.load(); }
    bool IsStopRequested() const { return stopRequested_.load(); }
    // Takes the run for the caller: false when a run is already going on.
    // Clears a stop request that arrived as the previous run ended.
    bool ClaimRun();
    // Ends a claim: no stop request, not optimizing.
    void ReleaseRun();
    // Asks the running optimization to stop after its current trial or cycle;
    // ignored outside a run.
    void RequestStop();

    // Both are refused, with a console line, during a run.
    void AddObjectToOptimize(RefinableObj& obj);
    // Also refused while obj is being optimized, and beyond 20 entries.
    void AddWeightedCostFunction(RefinableObj& obj, long id, float weight);
    // Weighted sum, in float and index order, over the entries of weight > 0.
    float GetOverallCost();
    void SetFixedByType(const RefParType* type, bool fixed);

    // Rebuilds the merged list when an object was added to or removed from the
    // watched registries, or a parameter list changed, then rebuilds every
    // free-parameter list.
    void RebuildParameterList();
    // Rebuilds the recursive list when a watched registry changed.
    void RefreshRecursiveObjectList();

    long GetCostFunctionCount() const { return costFunctionCount_; }
    RefinableObj& GetCostFunctionObject(long i) const { return *costFunctionObjects_[i]; }
    long GetCostFunctionId(long i) const { return costFunctionIds_(i); }
    // The window binds its weight field to this element; it never moves.
    float& GetCostFunctionWeight(long i) { return costFunctionWeights_(i); }
    // The weight as the window may be editing it during a run.
    float GetCostFunctionWeight(long i) const
    {
        float& weight = const_cast<CrystVector<float>&>(costFunctionWeights_)(i);
        return std::atomic_ref<float>(weight).load(std::memory_order_relaxed);
    }

    const ObjRegistry<RefinableObj>& GetRefinedObjects() const { return refinedObjects_; }
    const ObjRegistry<RefinableObj>& GetRecursiveRefinedObjects() const
    {
        return recursiveRefinedObjects_;
    }
    // The merged list and its saved sets; the best set stays after a run.
    RefinableObj& GetRefParList() { return refParList_; }
    float GetBestCost() const { return bestCost_; }
    long GetBestParamSetIndex() const { return bestParamSetIndex_; }
    long GetTrialCount() const { return trialCount_; }

protected:
    // The frame's guard against a stale merged list: refreshes the recursive
    // list and, when the merged list no longer matches it, empties the merged
    // list (its pointers may point to deleted parameters). Returns whether it
    // did, so that the caller forces the next rebuild.
    bool DropStaleParameterList();
    void RebuildParameterList(bool force);
    bool IsInternalUseOnly() const { return internalUseOnly_; }

    RefinableObj refParList_;
    std::string name_;
    long trialCount_ = 0;
    float bestCost_ = -1;
    long bestParamSetIndex_ = -1;
    std::atomic<bool> optimizing_{false};
    std::atomic<bool> stopRequested_{false};
    ObjRegistry<RefinableObj> refinedObjects_;
    ObjRegistry<RefinableObj> recursiveRefinedObjects_;

private:
    bool ParameterListIsStale() const;
    // Refusals print one line naming obj and return true.
    bool RefuseAddDuringRun(const char* operation, const RefinableObj& obj) const;

    const bool internalUseOnly_;
    long costFunctionCount_ = 0;
    std::array<RefinableObj*, CostFunctionCapacity> costFunctionObjects_{};
    CrystVector<int> costFunctionIds_;
    CrystVector<float> costFunctionWeights_;
};

// Every optimizer made for the user or by the loader; it owns none of them.
extern ObjRegistry<OptimizationObj> OptimizationObjRegistry;

} // namespace Tessera
