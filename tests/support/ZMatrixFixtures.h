#pragma once
// Naproxen, (S)-2-(6-methoxynaphthalen-2-yl)propanoic acid, as a Z-matrix of
// its 17 non-hydrogen atoms (C14 O3), for the tests and the benchmarks. The
// geometry is made from typical bond lengths and angles (International Tables
// for Crystallography Vol. C, Table 9.5.1.1): aromatic C-C 1.39 A, C(ar)-O
// 1.36, O-CH3 1.42, C(ar)-C(sp3) 1.51, C-C 1.53, C-C(=O) 1.52, C=O 1.21 and
// C-OH 1.31 A; angles 120, 109.5 and 117 degrees; ring torsions 0 or 180
// degrees and chosen side-chain torsions. Free of GoogleTest, so that the
// benchmarks can compile it in.
#include <array>
#include <string>

namespace Tessera {
class Crystal;
class ScatteringPowerAtom;
class ZScatterer;
} // namespace Tessera

namespace ZMatrixFixtures {

// One row as AddAtom takes it, angles in degrees.
struct Row {
    const char* name;
    char element; // 'C' or 'O'
    int bond;
    float length;
    int angle;
    float bondAngle;
    int dihed;
    float dihedral;
};

constexpr int NaproxenRowCount = 17;
const std::array<Row, NaproxenRowCount>& NaproxenRows();

// The row indices of the side-chain torsions that are free to turn: the
// methoxy methyl, the propanoic methyl and the carbonyl oxygen.
constexpr std::array<int, 3> NaproxenFreeTorsionRows = {11, 13, 15};

// P 1 21 1 with a = 7.9, b = 5.8, c = 13.3 A, beta = 94 degrees, named "naproxen cell".
Tessera::Crystal* MakeNaproxenCell();

// Adds ScatteringPowerAtom "C" and "O" to the crystal and a molecule
// "Naproxen" at (0.31, 0.27, 0.18) with the given orientation (radians) and
// pivot row, built from NaproxenRows(); the crystal owns both.
struct Naproxen {
    Tessera::ZScatterer* molecule;
    Tessera::ScatteringPowerAtom* carbon;
    Tessera::ScatteringPowerAtom* oxygen;
};
Naproxen AddNaproxen(Tessera::Crystal& crystal, float phi = 0, float chi = 0, float psi = 0, int pivot = 0);

} // namespace ZMatrixFixtures
