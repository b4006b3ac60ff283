// The joined component list of a crystal and its dynamical occupancy
// correction.
#include "PointCrystal.h"

#include "model/Crystal.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

// Builds small crystals from point scatterers and checks the occupancy correction of their
// components. The factor is expected to be 1 over a sum of overlaps with atoms of the same index:
// 1 for the atom itself and for each coinciding image, and less for a neighbour up to 1 A away.
// Several tests then change something, such as the option, a position, the cell or the list of
// scatterers, and read the factors again, so the crystal has to notice the change by itself.
struct PairCase {
    const char* name;
    float dx;  // fractional, along a = 10 A
    bool sameIndex;
    float expected;
};

TEST(CrystalCorrection, PairsInP1)
{
    // For atoms d angstroms apart the neighbour's share is (1 - d) / 0.9, held at 1 for close
    // atoms and at 0 from 1 A on: 0.5 gives 0.5556, while coincident atoms give 1 and so 1 / (1 +
    // 1) = 0.5.
    const PairCase cases[] = {
        {"coincident", 0, true, 0.5f},
        // The other atom counts (1.0 - 0.4 - 0.1) / 0.9 = 0.5556 beside itself.
        {"0.5 A apart", 0.05f, true, 1 / 1.5556f},
        {"different indices", 0, false, 1},
        {"beyond the overlap distance", 0.11f, true, 1},
    };
    for (const PairCase& c : cases) {
        PointCrystal crystal("P1", 10, 10, 10);
        TestPower* first = crystal.AddPower(8, "O");
        // Sharing the pointer gives both points one index; a second power brings another, and such
        // atoms do not share occupancy even when they coincide.
        TestPower* second = c.sameIndex ? first : crystal.AddPower(7, "N");
        crystal.AddPoint(0.3f, 0.3f, 0.3f, first);
        crystal.AddPoint(0.3f + c.dx, 0.3f, 0.3f, second);
        ASSERT_EQ(crystal->GetComponentList().GetComponentCount(), 2) << c.name;
        EXPECT_NEAR(crystal.Correction(0), c.expected, 2e-4) << c.name;
        EXPECT_NEAR(crystal.Correction(1), c.expected, 2e-4) << c.name;
    }
}

TEST(CrystalCorrection, OptionNoGivesOneAtTheNextRequestWithNothingMoved)
{
    PointCrystal crystal("P1", 10, 10, 10);
    TestPower* power = crystal.AddPower(8, "O");
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    EXPECT_FLOAT_EQ(crystal.Correction(0), 0.5f);

    // No coordinate changes here, so a crystal that only watched positions would keep serving 0.5.
    crystal->GetOption(0).SetChoice(0);  // as the crystal window does
    EXPECT_EQ(crystal.Correction(0), 1);
    EXPECT_EQ(crystal.Correction(1), 1);
    crystal->SetUseDynPopCorr(1);
    EXPECT_FLOAT_EQ(crystal.Correction(0), 0.5f);
    EXPECT_FLOAT_EQ(crystal.Correction(1), 0.5f);
}

TEST(CrystalCorrection, ListFollowsAdditionsRemovalsMovesAndTheCell)
{
    PointCrystal crystal("P1", 10, 10, 10);
    TestPower* power = crystal.AddPower(8, "O");
    EXPECT_EQ(crystal->GetComponentList().GetComponentCount(), 0);
    PointScatterer* first = crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    PointScatterer* second = crystal.AddPoint(0.35f, 0.3f, 0.3f, power);
    EXPECT_NEAR(crystal.Correction(1), 1 / 1.5556f, 2e-4);

    // a = 5 A: the two are 0.25 A apart, (1 - 0.15 - 0.1) / 0.9 = 0.8333.
    crystal->GetPar(0).SetValue(5);
    EXPECT_NEAR(crystal.Correction(0), 1 / 1.8333f, 2e-4);
    EXPECT_NEAR(crystal.Correction(1), 1 / 1.8333f, 2e-4);

    second->SetY(0.8f);
    EXPECT_EQ(crystal.Correction(0), 1);
    EXPECT_FLOAT_EQ(crystal->GetComponentList()(1).y, 0.8f);

    // The remaining component moves down to index 0, and y = 0.8 shows that the right one was
    // kept.
    crystal->RemoveScatterer(first);
    ASSERT_EQ(crystal->GetComponentList().GetComponentCount(), 1);
    EXPECT_FLOAT_EQ(crystal->GetComponentList()(0).y, 0.8f);
    crystal->RemoveScatterer(second);
    EXPECT_EQ(crystal->GetComponentList().GetComponentCount(), 0);
}

TEST(CrystalCorrection, SpecialPositions)
{
    {
        // Rock salt: each site has 48 coinciding images among the 192.
        PointCrystal crystal("F m -3 m", 5.64f, 5.64f, 5.64f);
        crystal.AddPoint(0, 0, 0, crystal.AddPower(11, "Na"));
        crystal.AddPoint(0.5f, 0.5f, 0.5f, crystal.AddPower(17, "Cl"));
        const int s = crystal->GetSpaceGroup().GetSymmetricCount(false, false);
        ASSERT_EQ(s, 192);
        float total = 0;
        for (int i = 0; i < 2; ++i) {
            const ScatteringComponent& c = crystal->GetComponentList()(i);
            // The 48 coinciding images stand for one atom: 192 / 48 = 4 atoms per cell on each
            // site, so the total below is 4 + 4 = 8.
            EXPECT_NEAR(c.dynamicalCorrection, 1.0f / 48, 1e-6) << i;
            total += c.occupancy * s * c.dynamicalCorrection;
        }
        EXPECT_NEAR(total, 8, 1e-4);
    }
    {
        // On the twofold axis of C 1 2/c 1.
        PointCrystal crystal("C 1 2/c 1", 10, 11, 12, 90, 100, 90);
        crystal.AddPoint(0, 0.3f, 0.25f, crystal.AddPower(8, "O"));
        EXPECT_NEAR(crystal.Correction(0), 0.5f, 1e-5);
    }
}

TEST(CrystalCorrection, ContactAcrossTheBoxBorderOfAnObliqueCellIsFound)
{
    // A at (0.3, 0.3, 0) and B 0.9 A from it along c*: each counts the other
    // (1 - 0.8 - 0.1) / 0.9 = 0.1111. With the margin taken as 1/c instead of
    // c*, the contact from A's reference image is missed.
    PointCrystal crystal("P 1 21/c 1", 10, 10, 10, 90, 120, 90);
    TestPower* power = crystal.AddPower(8, "O");
    float x = 0, y = 0, z = 0.9f;  // Cartesian, along c* (z)
    crystal->CartesianToFractional(x, y, z);
    crystal.AddPoint(0.3f, 0.3f, 0, power);
    // Here c* is 1 / (10 sin 120) = 0.1155, so a reach of 1 A needs 0.1155 in z, while 1/c gives
    // 0.1. B lies at z = 0.1039, between the two, so only the wider margin finds it.
    crystal.AddPoint(0.3f + x, 0.3f + y, z, power);
    EXPECT_NEAR(x, 0.05196f, 1e-4);
    EXPECT_NEAR(z, 0.10392f, 1e-4);
    EXPECT_NEAR(crystal.Correction(0), 0.9f, 1e-3);
    EXPECT_NEAR(crystal.Correction(1), 0.9f, 1e-3);
}

TEST(CrystalCorrection, NullPowerGetsOneAndChangesNothingElse)
{
    PointCrystal crystal("P 1 21/c 1", 10, 11, 12, 90, 105, 90);
    TestPower* power = crystal.AddPower(8, "O");
    crystal->SetAntiBumpDistance(*power, *power, 1.5f, false);
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    crystal.AddPoint(0.33f, 0.3f, 0.3f, power);
    const float before[2] = {crystal.Correction(0), crystal.Correction(1)};
    const float cost = crystal->BumpMergeCost();
    ASSERT_GT(cost, 0);
    // A dummy on top of the first component and one beside the second.
    crystal.AddPoint(0.3f, 0.3f, 0.3f, nullptr);
    crystal.AddPoint(0.34f, 0.3f, 0.3f, nullptr);
    ASSERT_EQ(crystal->GetComponentList().GetComponentCount(), 4);
    EXPECT_EQ(crystal.Correction(2), 1);
    EXPECT_EQ(crystal.Correction(3), 1);
    // Exact equality, as a null power must contribute nothing to the sums, not merely a small
    // amount.
    EXPECT_EQ(crystal.Correction(0), before[0]);
    EXPECT_EQ(crystal.Correction(1), before[1]);
    EXPECT_EQ(crystal->BumpMergeCost(), cost);
}

TEST(CrystalCorrection, NoNeighbourIsReportedAndTheRunGoesOn)
{
    PointCrystal crystal("P1", 10, 10, 10);
    TestPower* power = crystal.AddPower(8, "O");
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    ASSERT_FLOAT_EQ(crystal.Correction(0), 0.5f);
    crystal->ResetDynPopCorr();
    // Capture starts after the setup, so the text compared below holds only what CalcDynPopCorr()
    // prints.
    ConsoleCapture console;
    // Without a neighbour there is no sum to divide by, so each component is reported on its own
    // line and ends with a factor of 1; the first must not stop the second.
    crystal->CalcDynPopCorr(0, 0);
    EXPECT_EQ(console.Text(), "Crystal::CalcDynPopCorr():no neighbors !0:0\n"
                              "Crystal::CalcDynPopCorr():no neighbors !1:0\n");
    EXPECT_EQ(crystal.Correction(0), 1);
    EXPECT_EQ(crystal.Correction(1), 1);
}

} // namespace
