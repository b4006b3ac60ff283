#pragma once
// The short internal annealing of a conformation move: after one torsion of a
// Z-matrix molecule has turned, it moves a chosen set of the molecule's other
// parameters so that the rows that should stay in place move as little as
// possible. Its parameters are copies of the molecule's, so moving them moves
// the molecule; its one cost is the weighted mean squared displacement of the
// rows from the conformation recorded before the move.
#include "optim/MonteCarloObj.h"
#include "refinable/RefinableObj.h"
#include "vector/CrystVector.h"

#include <string>

namespace Tessera {

class ZScatterer;

class ZMoveMinimizer : public RefinableObj {
public:
    // Internal: enters no registry. Its optimizer reseeds the thread's
    // generator from the clock, as every Monte-Carlo object does.
    explicit ZMoveMinimizer(ZScatterer& molecule);
    ~ZMoveMinimizer() override;

    long GetCostFunctionCount() const override;
    const std::string& GetCostFunctionName(long i) const override;
    const std::string& GetCostFunctionDescription(long i) const override;
    // Square Angstrom, whatever i.
    float GetCostFunctionValue(long i) override;

    // Takes the molecule's current Cartesian coordinates as the reference;
    // weights that do not have one entry per row become all 1.
    void RecordConformation();
    // One weight per row.
    void SetWeights(const CrystVector<float>& weights);
    const CrystVector<float>& GetWeights() const { return weights_; }
    // A silent annealing of trials trials with goal 0, when the largest weight
    // is at least 0.001; it ends on the best configuration it found.
    void Minimize(long trials);

private:
    ZScatterer* molecule_;
    MonteCarloObj optimizer_;
    CrystVector<float> referenceX_;
    CrystVector<float> referenceY_;
    CrystVector<float> referenceZ_;
    CrystVector<float> weights_;
};

} // namespace Tessera
