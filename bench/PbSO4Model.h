#pragma once
// PbSO4 and its simulated X-ray powder pattern, shared by the headless
// solution benchmark and the tool that writes the example save file.
//
// The true structure (P n m a, three atomic powers, five independent sites)
// gives a pattern of 3501 points from 10 to 80 degrees (1.5406 A, Gaussian
// profiles), which becomes the observed pattern.
#include "diffraction/PowderPattern.h"
#include "model/Atom.h"
#include "model/Crystal.h"

#include <array>
#include <memory>
#include <vector>

namespace Tessera {
class OptimizationObj;
class MonteCarloObj;
}

namespace PbSO4 {

constexpr float Deg = 0.017453292f;
constexpr float CellLengths[3] = {8.482f, 5.398f, 6.959f};

struct Site {
    const char* name;
    const char* element;
    float x, y, z;
};

constexpr std::array<Site, 5> TrueSites = {{{"Pb", "Pb", 0.1876f, 0.25f, 0.1670f},
                                            {"S", "S", 0.0654f, 0.25f, 0.6845f},
                                            {"O1", "O", 0.9082f, 0.25f, 0.5950f},
                                            {"O2", "O", 0.1935f, 0.25f, 0.5432f},
                                            {"O3", "O", 0.0811f, 0.0272f, 0.8086f}}};

struct Model {
    std::unique_ptr<Tessera::Crystal> crystal;
    std::unique_ptr<Tessera::PowderPattern> pattern;
    std::vector<Tessera::Atom*> atoms;  // owned by the crystal, in the order of TrueSites
};

// Crystal "PbSO4" with its true structure, and pattern "PbSO4 simulated" with
// the phase "PbSO4 phase" and its own calculated pattern as observed.
Model BuildModel();

// The solution set-up: minimum amplitude 0.02, the crystal and the pattern
// refined, cost function 1 ("Best Rw") of the pattern at weight 1.
void SetUpSolution(Tessera::MonteCarloObj& optimizer, Model& model);

// Fixes the nine parameter types that the run command fixes before a run.
void FixRunCommandTypes(Tessera::OptimizationObj& optimizer);

// Moves every atom to a random position in the cell (x, y, z of each atom,
// drawn in atom order from the calling thread's generator).
void RandomizeAtoms(Model& model);

} // namespace PbSO4
