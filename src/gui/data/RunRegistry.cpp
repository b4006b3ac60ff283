/*
 * Keeps a list of runs from Add to Remove and answers whether an optimizer or object is in use.
 * Optimizers and objects are held as plain pointers and compared by address, so an optimizer must
 * outlive its entry.
 */
#include "gui/data/RunRegistry.h"

#include "optim/OptimizationObj.h"

#include <algorithm>

namespace Tessera {

RunRegistry::RunId RunRegistry::Add(OptimizationObj& optimizer, std::shared_ptr<RunState> state,
                                    std::vector<const RefinableObj*> objects)
{
    // Incremented before use, so ids start at 1 and a late Remove cannot hit a newer run.
    runs_.push_back(Run{++lastId_, &optimizer, std::move(state), std::move(objects)});
    return lastId_;
}

void RunRegistry::Remove(RunId id)
{
    std::erase_if(runs_, [id](const Run& run) { return run.id == id; });
}

bool RunRegistry::HasRunOf(const OptimizationObj& optimizer) const
{
    return std::any_of(runs_.begin(), runs_.end(),
                       [&](const Run& run) { return run.optimizer == &optimizer; });
}

bool RunRegistry::HoldsAnyOf(const std::vector<const RefinableObj*>& objects) const
{
    for (const Run& run : runs_) {
        for (const RefinableObj* obj : objects) {
            if (std::find(run.objects.begin(), run.objects.end(), obj) != run.objects.end())
                return true;
        }
    }
    return false;
}

void RunRegistry::RequestStopAll() const
{
    // Entries stay registered; only Remove takes them out.
    for (const Run& run : runs_) run.optimizer->RequestStop();
}

RunRegistry& ActiveRuns()
{
    static RunRegistry runs;
    return runs;
}

} // namespace Tessera
