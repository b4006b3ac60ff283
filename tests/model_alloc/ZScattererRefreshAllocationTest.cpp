// A Z-matrix molecule refreshes its coordinates and components in place: a
// thousand refreshes after dihedral moves allocate nothing. A test program of
// its own, because it replaces the global operator new to count allocations.
#include "model/Crystal.h"
#include "model/ZScatterer.h"
#include "support/ConsoleCapture.h"
#include "support/CountingNew.h"
#include "support/ZMatrixFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tessera;

namespace {

TEST(ZScattererRefresh, DihedralMovesAllocateNothing)
{
    const ConsoleCapture quiet;
    const std::unique_ptr<Crystal> crystal(ZMatrixFixtures::MakeNaproxenCell());
    ZScatterer& molecule = *ZMatrixFixtures::AddNaproxen(*crystal, 0.3f, 0.2f, 0.1f, 4).molecule;
    RefinablePar* dihedrals[3];
    for (int k = 0; k < 3; ++k) {
        const int row = ZMatrixFixtures::NaproxenFreeTorsionRows[k];
        dihedrals[k] = molecule.GetPar(molecule.GetZAtomRegistry().Get(row)->GetDihedAngAddress());
    }
    molecule.GetComponentList();

    const long before = CountingNew::Allocations();
    for (int i = 0; i < 1000; ++i) {
        dihedrals[i % 3]->Shift(0.01f);
        molecule.GetComponentList();
    }
    EXPECT_EQ(CountingNew::Allocations() - before, 0);
    EXPECT_EQ(molecule.GetComponentList().GetComponentCount(), 17);
}

} // namespace
