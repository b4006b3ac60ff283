// The conformation move of a Z-matrix molecule: turn one torsion strongly,
// then let a short internal annealing move the neighbouring internal
// coordinates, the position and the orientation so that the rest of the
// molecule stays where it was.
#include "model/ConformationMove.h"

#include "model/Crystal.h"
#include "model/ZMoveMinimizer.h"
#include "model/ZScatterer.h"
#include "vector/Random.h"

#include <cmath>
#include <numbers>

namespace Tessera {

namespace {

// The molecule's parameter list holds x, y, z, "Occupancy", "Phi", "Chi",
// "Psi", then the length, angle, dihedral and occupancy of each row in row order.
constexpr long PositionIndices[] = {0, 1, 2};
constexpr long OrientationIndices[] = {4, 5, 6};
constexpr long PsiIndex = 6;
long LengthIndex(long row) { return 7 + 4 * row; }
long AngleIndex(long row) { return 8 + 4 * row; }
long DihedralIndex(long row) { return 9 + 4 * row; }

void Free(const ZScatterer& molecule, long parameter, ConformationPlan& plan)
{
    if (!molecule.GetPar(parameter).IsFixed()) plan.freed[std::size_t(parameter)] = true;
}

void FreeRow(const ZScatterer& molecule, long row, ConformationPlan& plan)
{
    Free(molecule, LengthIndex(row), plan);
    Free(molecule, AngleIndex(row), plan);
    Free(molecule, DihedralIndex(row), plan);
}

// Phi, Chi, Psi (not Psi when Psi is the turned torsion), x, y and z.
void FreePlacement(const ZScatterer& molecule, long b, ConformationPlan& plan)
{
    for (long i : OrientationIndices)
        if (i != PsiIndex || b != 2) Free(molecule, i, plan);
    for (long i : PositionIndices) Free(molecule, i, plan);
}

constexpr float Jumps[] = {float(-2 * std::numbers::pi / 3), float(-std::numbers::pi / 2),
                           float(std::numbers::pi / 2), float(2 * std::numbers::pi / 3),
                           float(std::numbers::pi)};

float RandomFraction() { return static_cast<float>(NextRandom()) / static_cast<float>(RandomMax); }

} // namespace

long ConformationTrials(float cost)
{
    if (!(cost > 0.05f)) return 0;
    if (cost < 1) return 100;
    if (cost < 5) return 200;
    return 500;
}

void ConformationCandidates(const ZScatterer& molecule, std::vector<long>& candidates)
{
    candidates.clear();
    candidates.push_back(2);
    const long rows = molecule.GetZAtomRegistry().GetCount();
    for (long i = 3; i < rows; ++i)
        if (!molecule.GetPar(DihedralIndex(i)).IsFixed()) candidates.push_back(i);
}

void PlanConformationMove(const ZScatterer& molecule, long b, int kind, ConformationPlan& plan)
{
    const long rows = molecule.GetZAtomRegistry().GetCount();
    plan.weights.Resize(int(rows));
    plan.freed.assign(std::size_t(molecule.GetParameterCount()), false);
    CrystVector<float>& w = plan.weights;
    switch (kind) {
    case KeepOtherRows: {
        w.Fill(1);
        w(b) = 0;
        const long bond = molecule.GetAtomBondAtom(b), angle = molecule.GetAtomAngleAtom(b),
                   dihedral = molecule.GetAtomDihedAtom(b);
        for (long m = 0; m < rows; ++m) {
            const bool referencedByB = m == bond || m == angle || m == dihedral;
            const bool refersToB = molecule.GetAtomBondAtom(m) == b
                                   || molecule.GetAtomAngleAtom(m) == b
                                   || molecule.GetAtomDihedAtom(m) == b;
            if (referencedByB || refersToB) FreeRow(molecule, m, plan);
        }
        FreePlacement(molecule, b, plan);
        break;
    }
    case KeepBondBranch: {
        const long bondB = molecule.GetAtomBondAtom(b), angleA = molecule.GetAtomAngleAtom(b);
        w.Fill(0);
        w(bondB) = 1;
        // One pass in index order: a row joins when its bond row already has,
        // so all of B's branch joins, b and its own branch included; A joins
        // only after the pass, without its branch.
        for (long v = 0; v < rows; ++v)
            if (w(molecule.GetAtomBondAtom(v)) > 0.1f) w(v) = 1;
        w(angleA) = 1;
        for (long m = 0; m < rows; ++m)
            if (molecule.GetAtomAngleAtom(m) == angleA && molecule.GetAtomBondAtom(m) != bondB
                && m != b)
                FreeRow(molecule, m, plan);
        FreePlacement(molecule, b, plan);
        Free(molecule, LengthIndex(b), plan);
        Free(molecule, AngleIndex(b), plan);
        break;
    }
    default:
        // Not read by a move without minimization; kept defined for later moves.
        w.Fill(1);
        break;
    }
}

void ZScatterer::MakeConformationMove(float amplitude)
{
    ConformationCandidates(*this, conformationCandidates_);
    const long count = long(conformationCandidates_.size());
    if (count < 2) {
        RefinableObj::RandomMove(amplitude);
        return;
    }
    if (!minimizer_) {
        minimizer_ = std::make_unique<ZMoveMinimizer>(*this);
        for (long i = 0; i < GetParameterCount(); ++i) minimizer_->AddParameter(GetPar(i));
    }
    ZMoveMinimizer& minimizer = *minimizer_;
    const long b = conformationCandidates_[std::size_t(
        std::floor(double(NextRandom()) / 32768.0 * double(count)))];
    RefinablePar& moved = GetPar(b == 2 ? PsiIndex : DihedralIndex(b));
    minimizer.RecordConformation();
    const int kind = NextRandom() % 3;
    minimizer.FixAllParameters();
    PlanConformationMove(*this, b, kind, conformationPlan_);
    for (long i = 0; i < GetParameterCount(); ++i)
        if (conformationPlan_.freed[std::size_t(i)]) minimizer.GetPar(i).SetFixed(false);
    // A turn before the pivot row moves the whole molecule about the pivot.
    const bool keepRowZero = kind == TurnOnly && GetPivotAtom() >= b;
    float x0 = 0, y0 = 0, z0 = 0;
    if (keepRowZero) {
        x0 = GetCartesianX()(0);
        y0 = GetCartesianY()(0);
        z0 = GetCartesianZ()(0);
    }
    minimizer.SetWeights(conformationPlan_.weights);

    ConformationMoveRecord& record = lastConformationMove_;
    record.candidate = b;
    record.kind = kind;
    record.jump = NextRandom() % 5 == 0;
    if (record.jump)
        record.step = Jumps[NextRandom() % 5];
    else
        record.step = (RandomFraction() - 0.5f) * 2 * moved.GetOptimStep() * amplitude * 16;
    moved.Shift(record.step);

    record.cost = 0;
    record.trials = 0;
    if (kind != TurnOnly) {
        record.cost = minimizer.GetCostFunctionValue(0);
        record.trials = ConformationTrials(record.cost);
        if (record.trials > 0) minimizer.Minimize(record.trials);
    } else if (keepRowZero) {
        float dx = x0 - GetCartesianX()(0);
        float dy = y0 - GetCartesianY()(0);
        float dz = z0 - GetCartesianZ()(0);
        GetOwnerCrystal().CartesianToFractional(dx, dy, dz);
        GetPar(PositionIndices[0]).Shift(dx);
        GetPar(PositionIndices[1]).Shift(dy);
        GetPar(PositionIndices[2]).Shift(dz);
    }
    ++conformationMoveCount_;
    randomMoveDone_ = true;
}

} // namespace Tessera
