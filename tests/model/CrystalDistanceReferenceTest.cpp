// The corrections and the anti-bump cost of random structures against the
// naive all-images reference, across space groups with small asymmetric
// units, oblique cells, centring and inversion.
#include "PointCrystal.h"

#include "model/Crystal.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

// Takes the next number of the shared generator that SeedRandom sets, so the order of the calls
// decides which structure a seed gives.
float RandomUnit() { return static_cast<float>(NextRandom()) / static_cast<float>(RandomMax); }

// One space group with its cell: edges in angstrom, angles in degrees.
struct GroupCase {
    const char* symbol;
    float a, b, c, alpha, beta, gamma;
};

// Largest distance used: the anti-bump distance of 2.5 A.
constexpr float LargestDistance = 2.5f;

// Ten random points and, 0.2 to 2.5 A from ten of them, ten more; three
// power indices; anti-bump distances of 1.5 to 2.5 A, some merging.
void FillRandomStructure(PointCrystal& crystal, unsigned seed)
{
    SeedRandom(seed);
    // The six calls below name each pair of these three powers once, like pairs included, so two
    // close points of whatever kinds have an anti-bump distance.
    TestPower* powers[3] = {crystal.AddPower(6, "C"), crystal.AddPower(7, "N"), crystal.AddPower(8, "O")};
    crystal.SetAntiBump(*powers[0], *powers[0], 1.5f);
    crystal.SetAntiBump(*powers[0], *powers[1], 2.0f);
    crystal.SetAntiBump(*powers[0], *powers[2], 2.2f, true);
    crystal.SetAntiBump(*powers[1], *powers[1], 1.6f, false);
    crystal.SetAntiBump(*powers[1], *powers[2], 2.5f);
    crystal.SetAntiBump(*powers[2], *powers[2], 1.8f);

    // Kept so that the second ten points can be placed near these; twenty independent points might
    // leave too few close contacts to test.
    float anchors[10][3];
    for (auto& anchor : anchors) {
        for (float& v : anchor) v = RandomUnit();
        crystal.AddPoint(anchor[0], anchor[1], anchor[2], powers[NextRandom() % 3]);
    }
    for (int i = 0; i < 10; ++i) {
        float u[3], norm = 0;
        // Draws from the cube -1 to 1 and keeps what lies inside the unit sphere, which favours no
        // direction. The lower bound rejects vectors shorter than 0.1, so the division by the root
        // of the norm stays well away from zero.
        do {
            norm = 0;
            for (float& v : u) {
                v = 2 * RandomUnit() - 1;
                norm += v * v;
            }
        } while (norm < 0.01f || norm > 1);
        // A draw of 0.5 gives 1.35 A; the top of the range equals LargestDistance.
        const float length = 0.2f + 2.3f * RandomUnit();
        for (float& v : u) v *= length / std::sqrt(norm);
        // The offset has a length in angstrom, so it is made in Cartesian axes and converted in
        // place before it is added to a fractional anchor.
        crystal->CartesianToFractional(u[0], u[1], u[2]);
        const float* anchor = anchors[NextRandom() % 10];
        // The sum is not brought back into the cell, so coordinates below 0 or above 1 are tested
        // too.
        crystal.AddPoint(anchor[0] + u[0], anchor[1] + u[1], anchor[2] + u[2], powers[NextRandom() % 3]);
    }
}

TEST(CrystalDistanceReference, CorrectionsAndCostMatchTheNaiveReference)
{
    const GroupCase cases[] = {
        {"P1", 10, 11, 12, 95, 100, 105},         {"P-1", 10, 11, 12, 80, 95, 110},
        {"P 1 21/c 1", 10, 11, 12, 90, 105, 90}, {"P b c a", 10, 11, 12, 90, 90, 90},
        {"P 42/m n m", 10, 10, 9, 90, 90, 90},   {"R -3 c:H", 10, 10, 14, 90, 90, 120},
        {"P 63/m m c", 9, 9, 12, 90, 90, 120},   {"F m -3 m", 15, 15, 15, 90, 90, 90},
        {"F d -3 m:1", 14, 14, 14, 90, 90, 90},  {"I a -3 d", 13, 13, 13, 90, 90, 90},
    };
    for (const GroupCase& g : cases) {
        for (unsigned seed : {11u, 12u}) {
            PointCrystal crystal(g.symbol, g.a, g.b, g.c, g.alpha, g.beta, g.gamma);
            ASSERT_EQ(crystal->GetSpaceGroup().GetSymbol(), g.symbol);
            // The per-axis nearest image is the true nearest one within reach.
            const CrystMatrix<float>& f = crystal->GetFractionalisationMatrixForTest();
            for (int axis = 0; axis < 3; ++axis) {
                // Row `axis` of the matrix is the normal of a family of lattice planes, and one
                // over its length is their spacing. For the hexagonal cell with a = 9 that is 9
                // sin 120 = 7.79 A, above the 6.25 A demanded.
                const float x = f(axis, 0), y = f(axis, 1), z = f(axis, 2);
                const float spacing = 1 / std::sqrt(x * x + y * y + z * z);
                ASSERT_GT(spacing, 2.5f * LargestDistance) << g.symbol << " axis " << axis;
            }
            FillRandomStructure(crystal, seed);

            const ScatteringComponentList& list = crystal->GetComponentList();
            const NaiveDistances::Result naive = crystal.Naive();
            ASSERT_EQ(list.GetComponentCount(), 20);
            float smallest = 1;
            for (int i = 0; i < 20; ++i) {
                EXPECT_NEAR(list(i).dynamicalCorrection, naive.corrections[i], 2e-3 * naive.corrections[i])
                    << g.symbol << " seed " << seed << " component " << i;
                // Starts from 1, the value without overlap. Unless some correction falls below
                // 0.99, the comparison above has matched nothing but trivial ones.
                smallest = std::min(smallest, list(i).dynamicalCorrection);
            }
            EXPECT_LT(smallest, 0.99f) << g.symbol << ": no overlap tested";
            const float cost = crystal->BumpMergeCost();
            // The tolerance below scales with the naive cost and two zero costs would agree, so a
            // structure without bumps has to fail here.
            EXPECT_GT(cost, 0) << g.symbol;
            EXPECT_NEAR(cost, naive.cost, 2e-3 * naive.cost) << g.symbol << " seed " << seed;
        }
    }
}

} // namespace
