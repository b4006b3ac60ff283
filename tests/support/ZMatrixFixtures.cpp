/*
 * Builds a naproxen molecule in a crystal from a fixed Z-matrix table. After row 0, references are
 * indices of earlier rows, so row order matters. AddNaproxen registers the two scattering powers,
 * adds the atoms in table order, sets the pivot and hands the molecule to the crystal.
 */
#include "support/ZMatrixFixtures.h"

#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"

#include <numbers>

namespace ZMatrixFixtures {

namespace {

// Radians per degree: 120 * Degree is about 2.094.
constexpr float Degree = std::numbers::pi_v<float> / 180;

} // namespace

// Naphthalene ring atoms C1 ... C8a, then the methoxy group on C6 and the
// propanoic acid on C2. Rows 0-2 need no dihedral, row 0 no references.
const std::array<Row, NaproxenRowCount>& NaproxenRows()
{
    // Example: C5 (row 6) lies 1.39 from C4a (row 4), at 120 degrees to C8a (row 5) and with a
    // dihedral of 180 to C1 (row 0). Inserting or moving a row shifts these indices and those in
    // NaproxenFreeTorsionRows.
    static const std::array<Row, NaproxenRowCount> rows = {{
        {"C1", 'C', 0, 0, 0, 0, 0, 0},
        {"C2", 'C', 0, 1.39f, 0, 0, 0, 0},
        {"C3", 'C', 1, 1.39f, 0, 120, 0, 0},
        {"C4", 'C', 2, 1.39f, 1, 120, 0, 0},
        {"C4a", 'C', 3, 1.39f, 2, 120, 1, 0},
        {"C8a", 'C', 4, 1.39f, 3, 120, 2, 0},
        {"C5", 'C', 4, 1.39f, 5, 120, 0, 180},
        {"C6", 'C', 6, 1.39f, 4, 120, 5, 0},
        {"C7", 'C', 7, 1.39f, 6, 120, 4, 0},
        {"C8", 'C', 8, 1.39f, 7, 120, 6, 0},
        {"O6", 'O', 7, 1.36f, 6, 120, 4, 180},
        {"C6m", 'C', 10, 1.42f, 7, 117, 6, 5},
        {"C9", 'C', 1, 1.51f, 0, 120, 5, 180},
        {"C10", 'C', 12, 1.53f, 1, 109.5f, 0, 75},
        {"C11", 'C', 12, 1.52f, 1, 109.5f, 0, -45},
        {"O11", 'O', 14, 1.21f, 12, 120, 1, -110},
        {"O12", 'O', 14, 1.31f, 12, 120, 1, 70},
    }};
    return rows;
}

Tessera::Crystal* MakeNaproxenCell()
{
    const float right = 90 * Degree;
    // The cell angles are passed in radians, beta being about 1.641. The caller receives a raw
    // pointer from new.
    return new Tessera::Crystal(7.9f, 5.8f, 13.3f, right, 94 * Degree, right, "P 1 21 1", "naproxen cell");
}

Naproxen AddNaproxen(Tessera::Crystal& crystal, float phi, float chi, float psi, int pivot)
{
    // Each call creates a new pair, so a second call on the same crystal adds further powers named
    // "C" and "O".
    auto* carbon = new Tessera::ScatteringPowerAtom("C", "C", 1.5f);
    auto* oxygen = new Tessera::ScatteringPowerAtom("O", "O", 1.5f);
    crystal.AddScatteringPower(carbon);
    crystal.AddScatteringPower(oxygen);
    // Converted to the base once: a conversion inside the conditional below
    // makes GCC's sanitizer builds warn of a maybe-uninitialized temporary.
    Tessera::ScatteringPower* const carbonPower = carbon;
    Tessera::ScatteringPower* const oxygenPower = oxygen;
    auto* molecule = new Tessera::ZScatterer("Naproxen", crystal, 0.31f, 0.27f, 0.18f, phi, chi, psi);
    for (const Row& row : NaproxenRows()) {
        // Any element other than 'C' gets the oxygen power, so a new element in the table needs
        // its own case here.
        Tessera::ScatteringPower* const power = row.element == 'C' ? carbonPower : oxygenPower;
        molecule->AddAtom(row.name, power, row.bond, row.length, row.angle, row.bondAngle * Degree, row.dihed,
                          row.dihedral * Degree, 1);
    }
    // The pivot is a row index, so it is set once the rows exist.
    molecule->SetPivotAtom(pivot);
    crystal.AddScatterer(molecule);
    return {molecule, carbon, oxygen};
}

} // namespace ZMatrixFixtures
