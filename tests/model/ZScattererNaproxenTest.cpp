// A flexible drug molecule, naproxen, standing in an oblique monoclinic cell:
// however it is turned and pivoted, and after a cell change, the components
// the crystal joins give back exactly the bond lengths, angles and torsions
// of its Z-matrix, measured independently in double with gemmi's unit cell.
#include "ZMatrixMeasures.h"

#include "model/Crystal.h"
#include "model/ZMatrixGeometry.h"
#include "model/ZScatterer.h"
#include "support/ConsoleCapture.h"
#include "support/ZMatrixFixtures.h"

#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

using namespace Tessera;
using namespace ZMatrixMeasures;
using ZMatrixFixtures::AddNaproxen;
using ZMatrixFixtures::MakeNaproxenCell;

namespace {

constexpr double Degree = std::numbers::pi / 180;

gemmi::UnitCell GemmiCell(const Crystal& crystal)
{
    return gemmi::UnitCell(crystal.LatticePar(0), crystal.LatticePar(1), crystal.LatticePar(2),
                           crystal.LatticePar(3) / Degree, crystal.LatticePar(4) / Degree,
                           crystal.LatticePar(5) / Degree);
}

// The crystal's joined components, in Cartesian double through gemmi.
std::vector<Vec> JoinedCartesian(const Crystal& crystal)
{
    const gemmi::UnitCell cell = GemmiCell(crystal);
    const ScatteringComponentList& list = crystal.GetComponentList();
    std::vector<Vec> points;
    for (int i = 0; i < list.GetComponentCount(); ++i) {
        const gemmi::Position p = cell.orthogonalize(gemmi::Fractional(list(i).x, list(i).y, list(i).z));
        points.push_back({p.x, p.y, p.z});
    }
    return points;
}

// Every row's stored length, angle and torsion, within 1e-4 A and rad.
void ExpectGeometryKept(const ZScatterer& molecule, const std::vector<Vec>& p)
{
    ASSERT_EQ(p.size(), 17u);
    for (int j = 1; j < 17; ++j) {
        SCOPED_TRACE(j);
        const int b = molecule.GetAtomBondAtom(j);
        EXPECT_NEAR(Distance(p[j], p[b]), molecule.GetAtomBondLength(j), 1e-4);
        if (j == 1) continue;
        // Row 2's angle is with the other one of rows 0 and 1.
        const int a = j == 2 ? 1 - b : molecule.GetAtomAngleAtom(j);
        EXPECT_NEAR(BondAngle(p[j], p[b], p[a]), molecule.GetAtomAngle(j), 1e-4);
        if (j == 2) continue;
        const int d = molecule.GetAtomDihedAtom(j);
        EXPECT_LT(AngleDifference(Torsion(p[j], p[b], p[a], p[d]), molecule.GetAtomDihedAng(j)), 1e-4);
    }
}

void ExpectPivotAtPosition(const ScatteringComponentList& list, int pivot)
{
    EXPECT_NEAR(list(pivot).x, 0.31f, 1e-5);
    EXPECT_NEAR(list(pivot).y, 0.27f, 1e-5);
    EXPECT_NEAR(list(pivot).z, 0.18f, 1e-5);
}

TEST(ZScattererNaproxenTest, GeometryHoldsInEveryOrientationAndAfterACellChange)
{
    const float orientations[3][3] = {{0, 0, 0}, {37, -52, 121}, {0, 90, 0}};
    for (const auto& o : orientations) {
        for (const int pivot : {0, 8}) {
            SCOPED_TRACE(testing::Message() << o[0] << " " << o[1] << " " << o[2] << " pivot " << pivot);
            const ConsoleCapture quiet;
            const std::unique_ptr<Crystal> crystal(MakeNaproxenCell());
            const float deg = std::numbers::pi_v<float> / 180;
            const ZMatrixFixtures::Naproxen naproxen =
                AddNaproxen(*crystal, o[0] * deg, o[1] * deg, o[2] * deg, pivot);
            const ZScatterer& molecule = *naproxen.molecule;

            ASSERT_EQ(crystal->GetComponentList().GetComponentCount(), 17);
            ExpectGeometryKept(molecule, JoinedCartesian(*crystal));
            ExpectPivotAtPosition(crystal->GetComponentList(), pivot);

            crystal->GetPar(0).SetValue(8.4f);
            ASSERT_EQ(crystal->GetPar(0).GetName(), "a");
            ExpectGeometryKept(molecule, JoinedCartesian(*crystal));
            ExpectPivotAtPosition(crystal->GetComponentList(), pivot);
        }
    }
}

TEST(ZScattererNaproxenTest, TheFixtureIsANaphthalene)
{
    // The bonds C1-C8a and C8-C8a close the rings; the Z-matrix does not
    // state them, a regular geometry makes them.
    const ConsoleCapture quiet;
    const std::unique_ptr<Crystal> crystal(MakeNaproxenCell());
    AddNaproxen(*crystal, 0.4f, 0.5f, 0.6f);
    const std::vector<Vec> p = JoinedCartesian(*crystal);
    EXPECT_NEAR(Distance(p[0], p[5]), 1.39, 1e-4);
    EXPECT_NEAR(Distance(p[9], p[5]), 1.39, 1e-4);
    EXPECT_NEAR(BondAngle(p[0], p[5], p[9]), 120 * Degree, 1e-4);
}

TEST(ZScattererNaproxenTest, ChiOf90DegreesPutsRows0And1OnZAndSwapsTheRowsBuiltOnThem)
{
    const ConsoleCapture quiet;
    const std::unique_ptr<Crystal> crystal(MakeNaproxenCell());
    const ZScatterer& molecule = *AddNaproxen(*crystal, 0, std::numbers::pi_v<float> / 2, 0).molecule;
    const CrystVector<float>& x = molecule.GetCartesianX();
    const CrystVector<float>& y = molecule.GetCartesianY();
    const CrystVector<float>& z = molecule.GetCartesianZ();
    EXPECT_NEAR(x(1), x(0), 1e-5);
    EXPECT_NEAR(y(1), y(0), 1e-5);
    EXPECT_NEAR(z(1) - z(0), 1.39f, 1e-5);
    // Row 12 hangs on row 1 with row 0 as its angle row.
    const int j = 12;
    ASSERT_EQ(molecule.GetAtomBondAtom(j), 1);
    ASSERT_EQ(molecule.GetAtomAngleAtom(j), 0);
    const auto at = [&](int i) { return Point3{x(i), y(i), z(i)}; };
    const PlacedRow placed = PlaceZRow(at(1), at(0), at(molecule.GetAtomDihedAtom(j)), molecule.GetAtomBondLength(j),
                                       molecule.GetAtomAngle(j), molecule.GetAtomDihedAng(j));
    EXPECT_EQ(placed.branch, ZRowBranch::Swapped);
    EXPECT_NEAR(placed.position.x, x(j), 1e-5);
    EXPECT_NEAR(placed.position.y, y(j), 1e-5);
    EXPECT_NEAR(placed.position.z, z(j), 1e-5);
}

} // namespace
