/*
 * Works as both the optimized object and its own cost function: the constructor registers it with
 * its private optimizer, which then asks it for the cost. RecordConformation must run before the
 * geometry changes, since the cost compares the molecule's current coordinates with that
 * reference. SetWeights then says which rows should stay put, and Minimize runs the annealing.
 */
#include "model/ZMoveMinimizer.h"

#include "model/ZScatterer.h"
#include "optim/MonteCarloSteps.h"

#include <algorithm>

namespace Tessera {

ZMoveMinimizer::ZMoveMinimizer(ZScatterer& molecule)
    : RefinableObj(true), molecule_(&molecule), optimizer_(InternalUseOnly{})
{
    optimizer_.ConfigureSimulatedAnnealing(ScheduleExponential, 0.1f, 0.001f, ScheduleExponential,
                                           16, 0.25f, 0, 0, 0);
    optimizer_.AddObjectToOptimize(*this);
    optimizer_.AddWeightedCostFunction(*this, 0, 1);
}

ZMoveMinimizer::~ZMoveMinimizer() = default;

long ZMoveMinimizer::GetCostFunctionCount() const
{
    return 1;
}

const std::string& ZMoveMinimizer::GetCostFunctionName(long) const
{
    static const std::string name = "Conformation change";
    return name;
}

const std::string& ZMoveMinimizer::GetCostFunctionDescription(long) const
{
    static const std::string description = "Conformation change distances squared";
    return description;
}

float ZMoveMinimizer::GetCostFunctionValue(long)
{
    const CrystVector<float>& x = molecule_->GetCartesianX();
    const CrystVector<float>& y = molecule_->GetCartesianY();
    const CrystVector<float>& z = molecule_->GetCartesianZ();
    // Before the first RecordConformation the reference is empty, so the loop reads nothing.
    const long n = std::min(referenceX_.GetElementCount(), weights_.GetElementCount());
    float sum = 0;
    for (long k = 0; k < n; ++k) {
        const float dx = x(k) - referenceX_(k);
        const float dy = y(k) - referenceY_(k);
        const float dz = z(k) - referenceZ_(k);
        sum += weights_(k) * (dx * dx + dy * dy + dz * dz);
    }
    // Weights 1 and 3 with displacements of 2 A and 0 A give (1 * 4 + 3 * 0) / 4 = 1 square
    // Angstrom.
    return sum / weights_.Sum();
}

void ZMoveMinimizer::RecordConformation()
{
    referenceX_ = molecule_->GetCartesianX();
    referenceY_ = molecule_->GetCartesianY();
    referenceZ_ = molecule_->GetCartesianZ();
    const int rows = molecule_->GetZAtomRegistry().GetCount();
    if (weights_.GetElementCount() != rows) {
        weights_.Resize(rows);
        weights_.Fill(1);
    }
}

void ZMoveMinimizer::SetWeights(const CrystVector<float>& weights)
{
    weights_ = weights;
}

void ZMoveMinimizer::Minimize(long trials)
{
    // The negated comparison also turns away a NaN maximum. With non-negative weights, passing it
    // means that the sum the cost divides by is above zero.
    if (!(weights_.Max() >= 0.001f)) return;
    long trialsLeft = trials;
    optimizer_.RunOptimization(trialsLeft, true, 0);
}

} // namespace Tessera
