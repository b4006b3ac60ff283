#pragma once
// The parts of a Z-matrix molecule's conformation move that depend only on the
// molecule: which torsions may turn, which rows the minimization keeps in
// place and which parameters it may move, and how long it runs. The move
// itself is ZScatterer::MakeConformationMove.
#include "vector/CrystVector.h"

#include <vector>

namespace Tessera {

class ZScatterer;

// The three kinds of move, drawn with equal odds.
enum ConformationMoveKind : int {
    // Keep every row but the turned one in place, moving its neighbours.
    KeepOtherRows = 0,
    // Keep the branch that holds the turned row's bond row in place.
    KeepBondBranch = 1,
    // Turn only; the position follows so that row 0 stays where it was.
    TurnOnly = 2,
};

// Minimizer trials for the cost c (square Angstrom) after the turn: 0 for
// c <= 0.05 and for NaN, 100 below 1, 200 below 5, else 500.
long ConformationTrials(float cost);

// The torsions a move may turn: 2, standing for "Psi" whether it is fixed or
// not, then every row from 3 on whose dihedral is free, in index order.
void ConformationCandidates(const ZScatterer& molecule, std::vector<long>& candidates);

// What the minimization of one move works with; the buffers are reused.
struct ConformationPlan {
    // One per row.
    CrystVector<float> weights;
    // One per molecule parameter: whether its minimizer copy is freed. Only
    // parameters that are free in the molecule are ever freed.
    std::vector<bool> freed;
};

// The plan of a move of kind kind that turns torsion b (2 for "Psi").
void PlanConformationMove(const ZScatterer& molecule, long b, int kind, ConformationPlan& plan);

// What the last conformation move did, for tests and the benchmark.
struct ConformationMoveRecord {
    long candidate = -1;
    int kind = -1;
    // A fixed jump rather than a random step.
    bool jump = false;
    // Radians added to the turned torsion before its limits applied.
    float step = 0;
    // The minimizer's cost after the turn; 0 for kind 2.
    float cost = 0;
    // Minimizer trials asked for.
    long trials = 0;
};

} // namespace Tessera
