/*
 * Gathers the objects of a model and their weighted cost functions into what a search algorithm
 * works on: one merged parameter list and one overall cost. Objects added here are expanded with
 * their sub-objects into the recursive list, whose parameters then fill the merged list. Clocks
 * decide when each stage is out of date, so the recursive list has to be refreshed before the
 * merged list is judged. Two atomic flags carry the claim of a run and the request to stop it, and
 * additions are turned away while a run is claimed.
 */
#include "optim/OptimizationObj.h"

#include "vector/Random.h"

#include <atomic>
#include <iostream>
#include <utility>

namespace Tessera {

ObjRegistry<OptimizationObj> OptimizationObjRegistry("List of all Optimization objects");

OptimizationObj::OptimizationObj(const std::string& name, bool internalUseOnly)
    : refParList_(internalUseOnly), name_(name),
      refinedObjects_("OptimizationObj: " + name + " RefinableObj registry"),
      recursiveRefinedObjects_("OptimizationObj: " + name + " recursive RefinableObj registry"),
      internalUseOnly_(internalUseOnly), costFunctionIds_(CostFunctionCapacity),
      costFunctionWeights_(CostFunctionCapacity)
{
    // The parameters belong to the refined objects; the merged list only points to them and must
    // not delete them.
    refParList_.SetOwnsParameters(false);
    costFunctionIds_.Fill(0);
    costFunctionWeights_.Fill(0);
}

OptimizationObj::~OptimizationObj() { OptimizationObjRegistry.Remove(this); }

// Limits take precedence over a period: with limits 2 and 6, a draw of r = 0.5 gives 4. A free
// parameter with neither limits nor a period keeps its value and consumes no draw. The list is
// rebuilt first, so that the loop runs over the current free parameters.
void OptimizationObj::RandomizeConfiguration()
{
    RebuildParameterList();
    for (long i = 0; i < refParList_.GetFreeParameterCount(); ++i) {
        RefinablePar& par = refParList_.GetFreeParameter(i);
        if (par.HasLimits()) {
            const float r = float(NextRandom()) / float(RandomMax);
            par.MoveTo(par.GetMin() + r * (par.GetMax() - par.GetMin()));
        } else if (par.IsPeriodic()) {
            const float r = float(NextRandom()) / float(RandomMax);
            par.Shift(r * par.GetPeriod());
        }
    }
}

// The const overload is chosen through std::as_const because it reads the weight atomically; the
// plain overload would return a bare reference to an element the window may be editing.
void OptimizationObj::PrintCostReport()
{
    for (long i = 0; i < costFunctionCount_; ++i) {
        RefinableObj& obj = *costFunctionObjects_[i];
        const long id = costFunctionIds_(i);
        std::cout << obj.GetObjectType() << ":" << obj.GetName() << ":"
                  << obj.GetCostFunctionName(id) << "=" << obj.GetCostFunctionValue(id)
                  << ", weight=" << std::as_const(*this).GetCostFunctionWeight(i) << std::endl;
    }
}

std::string OptimizationObj::GetObjectType() const { return "OptimizationObj"; }

void OptimizationObj::Print() const { WriteXML(std::cout, 0); }

void OptimizationObj::RefreshDisplay()
{
    if (OptimizationWindowPeer* window = WXGetPeer()) window->ReadModel();
    for (long i = 0; i < refinedObjects_.GetCount(); ++i)
        refinedObjects_.Get(i)->RefreshDisplay();
}

bool OptimizationObj::ClaimRun()
{
    // Returning here, before the flag below is cleared, keeps a stop request meant for the run in
    // progress.
    if (optimizing_) return false;
    // A request that landed as the previous run ended must not stop this one.
    // Cleared before the claim is visible, so that a request made as soon as
    // IsOptimizing() turns true is kept.
    stopRequested_ = false;
    bool idle = false;
    // Two callers may both get past the first test; the exchange lets just one of them turn false
    // into true.
    return optimizing_.compare_exchange_strong(idle, true);
}

void OptimizationObj::ReleaseRun()
{
    // Cleared while the claim is still held. In the other order a new run could start in between
    // and lose a stop request of its own.
    stopRequested_ = false;
    optimizing_ = false;
}

void OptimizationObj::RequestStop()
{
    if (optimizing_) stopRequested_ = true;
}

bool OptimizationObj::RefuseAddDuringRun(const char* operation, const RefinableObj& obj) const
{
    if (!IsOptimizing()) return false;
    std::cout << "OptimizationObj::" << operation << "(): cannot add " << obj.GetObjectType() << ":"
              << obj.GetName() << " while the optimization is running" << std::endl;
    return true;
}

void OptimizationObj::AddObjectToOptimize(RefinableObj& obj)
{
    if (RefuseAddDuringRun("AddObjectToOptimize", obj)) return;
    RefreshRecursiveObjectList();
    // The registry ignores a second Add: the window gets one line per object.
    const bool isNew = refinedObjects_.IndexOf(&obj) < 0;
    refinedObjects_.Add(&obj);
    RegisterWithSubObjects(obj, recursiveRefinedObjects_);
    // Adding an object again still registers its sub-objects above, but adds no second line to the
    // window.
    if (!isNew) return;
    if (OptimizationWindowPeer* window = WXGetPeer()) window->ShowRefinedObject(obj);
}

void OptimizationObj::AddWeightedCostFunction(RefinableObj& obj, long id, float weight)
{
    if (RefuseAddDuringRun("AddWeightedCostFunction", obj)) return;
    const char* refusal = nullptr;
    if (obj.IsInOptimization())
        refusal = " while it is being optimized";
    else if (costFunctionCount_ >= CostFunctionCapacity)
        refusal = ": too many cost functions (maximum 20)";
    if (refusal != nullptr) {
        std::cout << "OptimizationObj::AddWeightedCostFunction(): cannot add a cost function of "
                  << obj.GetObjectType() << ":" << obj.GetName() << refusal << std::endl;
        return;
    }
    // The entry is complete before the object is prepared. If that fails, lowering the count is
    // enough to drop it, because the loops over the entries stop at the count.
    const long i = costFunctionCount_++;
    costFunctionObjects_[i] = &obj;
    costFunctionIds_(i) = int(id);
    costFunctionWeights_(i) = weight;
    // Lets the object prepare what its cost functions need and refresh its
    // window. An object that cannot prepare (a phase without a crystal, a
    // reflection list above its limit) is left out of the optimization again,
    // or every later run would refuse it as already being optimized.
    try {
        obj.EnterOptimization(false, false);
    } catch (...) {
        --costFunctionCount_;
        obj.LeaveOptimization();
        throw;
    }
    obj.LeaveOptimization();
    if (OptimizationWindowPeer* window = WXGetPeer()) window->ShowCostFunction(obj, id);
}

// The weight is read once, so the test and the product use the same value even when it is edited
// in between. An entry whose weight is zero, negative or NaN is not evaluated at all. With no
// entries the cost is 0.
float OptimizationObj::GetOverallCost()
{
    float cost = 0;
    for (long i = 0; i < costFunctionCount_; ++i) {
        // The window may edit the weight during the run.
        const float weight = std::as_const(*this).GetCostFunctionWeight(i);
        if (weight > 0)
            cost += weight * costFunctionObjects_[i]->GetCostFunctionValue(costFunctionIds_(i));
    }
    return cost;
}

void OptimizationObj::SetFixedByType(const RefParType* type, bool fixed)
{
    RefreshRecursiveObjectList();
    for (long i = 0; i < recursiveRefinedObjects_.GetCount(); ++i)
        recursiveRefinedObjects_.Get(i)->SetFixedByType(type, fixed);
}

void OptimizationObj::RefreshRecursiveObjectList()
{
    RefinableObjClock newest;
    FindNewestRegistryClock(refinedObjects_, newest);
    // An equal clock counts as up to date, so the list is rebuilt only after a strictly later
    // change.
    if (!(newest > recursiveRefinedObjects_.GetListClock())) return;
    recursiveRefinedObjects_.RemoveAll();
    for (long i = 0; i < refinedObjects_.GetCount(); ++i)
        RegisterWithSubObjects(*refinedObjects_.Get(i), recursiveRefinedObjects_);
}

bool OptimizationObj::ParameterListIsStale() const
{
    // Starting from the recursive list's own clock also catches an object that
    // was built before the last rebuild and added after it.
    RefinableObjClock newest = recursiveRefinedObjects_.GetListClock();
    FindNewestParameterListClock(recursiveRefinedObjects_, newest);
    return newest > refParList_.GetParameterListClock();
}

// The list is emptied but not refilled here; a caller that gets true has to rebuild with force.
bool OptimizationObj::DropStaleParameterList()
{
    RefreshRecursiveObjectList();
    if (!ParameterListIsStale()) return false;
    refParList_.ClearParameterList();
    return true;
}

void OptimizationObj::RebuildParameterList() { RebuildParameterList(false); }

void OptimizationObj::RebuildParameterList(bool force)
{
    RefreshRecursiveObjectList();
    if (force || ParameterListIsStale()) {
        refParList_.ClearParameterList();
        for (long i = 0; i < recursiveRefinedObjects_.GetCount(); ++i)
            refParList_.AddParametersFrom(*recursiveRefinedObjects_.Get(i));
    }
    // Done even when the merged list is kept: the staleness test looks at registries and parameter
    // lists, not at which parameters are fixed.
    refParList_.BuildFreeParameterList();
    for (long i = 0; i < recursiveRefinedObjects_.GetCount(); ++i)
        recursiveRefinedObjects_.Get(i)->BuildFreeParameterList();
}

} // namespace Tessera
