// Cost of a conformation move of a Z-matrix molecule against the ordinary
// random move of the same molecule. A conformation move runs a short internal
// annealing, so it is timed per internal trial: R = t(conformation move) /
// ((1 + mean trials) * t(ordinary move)), the price of one internal trial in
// ordinary moves (each an update of the Cartesian coordinates). Target R <= 3,
// reported, not asserted. Measured on the 17-row naproxen fixture and on an
// icosahedron (13 rows).
//
// Usage: conformation_bench [conformation moves]   (2000 by default)
#include "SecondsOf.h"
#include "model/ConformationMove.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZPolyhedron.h"
#include "model/ZScatterer.h"
#include "support/ZMatrixFixtures.h"
#include "vector/Random.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

using namespace Tessera;

namespace {

void Measure(const char* label, ZScatterer& molecule, int moves)
{
    molecule.EnterOptimization(true, false);
    molecule.BuildFreeParameterList();
    molecule.ClearRandomMoveFlags();
    molecule.MakeConformationMove(1); // creates the minimizer, which reseeds from the clock
    SeedRandom(12345);

    double checksum = 0;
    long trials = 0;
    const double conformationSeconds = SecondsOf([&] {
        for (int i = 0; i < moves; ++i) {
            molecule.ClearRandomMoveFlags();
            molecule.MakeConformationMove(1);
            trials += molecule.GetLastConformationMove().trials;
        }
    });
    const int ordinaryMoves = moves * 50;
    const double ordinarySeconds = SecondsOf([&] {
        for (int i = 0; i < ordinaryMoves; ++i) {
            molecule.ClearRandomMoveFlags();
            molecule.RefinableObj::RandomMove(1);
            checksum += molecule.GetCartesianX()(0);
        }
    });
    molecule.LeaveOptimization();

    const double conformation = conformationSeconds / moves;
    const double ordinary = ordinarySeconds / ordinaryMoves;
    const double meanTrials = double(trials) / moves;
    const double ratio = conformation / ((1 + meanTrials) * ordinary);
    std::cout << label << ", " << molecule.GetZAtomRegistry().GetCount() << " rows (checksum " << checksum
              << ")" << std::endl;
    std::cout << "  conformation moves: " << 1 / conformation << " per second, " << meanTrials
              << " internal trials per move" << std::endl;
    std::cout << "  ordinary moves: " << 1 / ordinary << " per second" << std::endl;
    std::cout << "  R = t(conformation) / ((1 + trials) t(ordinary)): " << ratio
              << " (target <= 3: " << (ratio <= 3 ? "met" : "NOT met") << ")" << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const int moves = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (moves <= 0) {
        std::cout << "usage: conformation_bench [conformation moves > 0]" << std::endl;
        return 2;
    }

    std::ostringstream discarded; // the space group and the rows report their construction
    std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());
    const std::unique_ptr<Crystal> crystal(ZMatrixFixtures::MakeNaproxenCell());
    const ZMatrixFixtures::Naproxen naproxen = ZMatrixFixtures::AddNaproxen(*crystal, 0.3f, 0.2f, 0.1f, 4);
    auto* silicon = new ScatteringPowerAtom("Si", "Si", 1.0f);
    crystal->AddScatteringPower(silicon);
    auto* icosahedron = new ZPolyhedron(9, *crystal, 0.6f, 0.5f, 0.7f, "Ico", *silicon, *naproxen.oxygen, 2.0f,
                                        1, 0.4f, 0.5f, 0.6f);
    crystal->AddScatterer(icosahedron);
    std::cout.rdbuf(console);

    Measure("naproxen", *naproxen.molecule, moves);
    Measure("icosahedron", *icosahedron, moves);
    return 0;
}
