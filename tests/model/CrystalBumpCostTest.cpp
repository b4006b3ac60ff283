// The anti-bump / pro-merge cost of a crystal, its distance table and its
// cost-function interface.
#include "PointCrystal.h"

#include "model/Crystal.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

bool SaveNothing() { return true; }

// a = 16.384 A, so that one fixed-point unit along a is 0.001 A: the pairs
// below lie exactly on the grid, at x = 0.25 and 0.25 plus the distance.
constexpr float GridCell = 16.384f;
constexpr float GridX = 0.25f;
float GridXPlus(float angstrom) { return (4096 + std::round(angstrom * 1000)) / 16384.0f; }

struct CostCase {
    const char* name;
    float distance;  // between the pair, along a
    bool sameIndex;
    float antiBump;
    int merge;  // -1: three-argument form
    float expected;
};

TEST(CrystalBumpCost, PairsInP1)
{
    const CostCase cases[] = {
        // Each atom sees the other (r = 0.25) and itself (r = 0), both at bump 1.
        {"bump", 0.5f, true, 1.0f, 0, 1.0f},
        // Merge spline: 0 at distance 0, 0.5 at ratio 0.5.
        {"merge", 0.5f, true, 1.0f, 1, 0.25f},
        {"merge by default between equal indices", 0.5f, true, 1.0f, -1, 0.25f},
        {"different indices inside", 0.5f, false, 1.0f, -1, 0.5f},
        {"at the distance", 1.0f, false, 1.0f, -1, 0},
        {"beyond the distance", 1.5f, false, 1.0f, -1, 0},
        // 0.3 A is squared 0.09, below 0.1.
        {"0.3 A never counts", 0.1f, false, 0.3f, -1, 0},
    };
    for (const CostCase& c : cases) {
        PointCrystal crystal("P1", GridCell, 10, 10);
        TestPower* first = crystal.AddPower(8, "O");
        TestPower* second = c.sameIndex ? first : crystal.AddPower(7, "N");
        crystal.AddPoint(GridX, 0.5f, 0.5f, first);
        crystal.AddPoint(GridXPlus(c.distance), 0.5f, 0.5f, second);
        if (c.merge < 0)
            crystal->SetAntiBumpDistance(*first, *second, c.antiBump);
        else
            crystal->SetAntiBumpDistance(*first, *second, c.antiBump, c.merge == 1);
        if (c.expected == 0)
            EXPECT_EQ(crystal->BumpMergeCost(), 0) << c.name;
        else
            EXPECT_NEAR(crystal->BumpMergeCost(), c.expected, 1e-5) << c.name;
        EXPECT_EQ(crystal->GetCostFunctionValue(0), crystal->BumpMergeCost()) << c.name;
    }
}

TEST(CrystalBumpCost, ZeroWithoutDistancesOrComponents)
{
    PointCrystal crystal("P1", 10, 10, 10);
    TestPower* power = crystal.AddPower(8, "O");
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    EXPECT_EQ(crystal->BumpMergeCost(), 0);

    PointCrystal empty("P1", 10, 10, 10);
    TestPower* other = empty.AddPower(8, "O");
    empty->SetAntiBumpDistance(*other, *other, 1.0f, false);
    EXPECT_EQ(empty->BumpMergeCost(), 0);
}

TEST(CrystalBumpCost, DistanceIsStoredByIndexInBothOrders)
{
    PointCrystal crystal("P1", GridCell, 10, 10);
    TestPower* o1 = crystal.AddPower(8, "O1");
    TestPower* o2 = crystal.AddPower(8, "O2");
    TestPower* n1 = crystal.AddPower(7, "N1");
    TestPower* n2 = crystal.AddPower(7, "N2");
    crystal->SetAntiBumpDistance(*o1, *n1, 2.0f);
    const CrystMatrix<float>& distanceSq = crystal->GetAntiBumpDistanceSqForTest();
    ASSERT_EQ(distanceSq.GetRowCount(), 200);
    ASSERT_EQ(distanceSq.GetColumnCount(), 200);
    EXPECT_EQ(distanceSq(8, 7), 4.0f);
    EXPECT_EQ(distanceSq(7, 8), 4.0f);
    EXPECT_EQ(distanceSq(8, 8), 0.0f);
    EXPECT_FALSE(crystal->GetAntiBumpMergeForTest()(7, 8));

    // The other O and N powers share the entry: 0.5 A apart, bump 1 each way.
    crystal.AddPoint(GridX, 0.5f, 0.5f, n2);
    crystal.AddPoint(GridXPlus(0.5f), 0.5f, 0.5f, o2);
    EXPECT_NEAR(crystal->BumpMergeCost(), 0.5f, 1e-5);
}

TEST(CrystalBumpCost, BadDistancesAndIndicesRaiseAndChangeNothing)
{
    ScopedSaveFunction noSave(&SaveNothing);
    ConsoleCapture console;
    PointCrystal crystal("P1", 10, 10, 10);
    TestPower* o = crystal.AddPower(8, "O");
    TestPower* big = crystal.AddPower(200, "Big");
    TestPower* negative = crystal.AddPower(-1, "Negative");

    const auto expectRaise = [&](const ScatteringPower& p, const ScatteringPower& q, float distance,
                                 const std::string& mentioned) {
        try {
            crystal->SetAntiBumpDistance(p, q, distance);
            ADD_FAILURE() << "no exception for " << mentioned;
        } catch (const TesseraException& e) {
            for (const std::string& word : {p.GetName(), q.GetName(), mentioned})
                EXPECT_NE(e.Message().find(word), std::string::npos) << e.Message();
        }
    };
    expectRaise(*o, *big, 1.0f, "200");
    EXPECT_EQ(crystal->GetAntiBumpDistanceSqForTest().GetElementCount(), 0);
    crystal->SetAntiBumpDistance(*o, *o, 1.5f);
    const CrystMatrix<float> before = crystal->GetAntiBumpDistanceSqForTest();
    expectRaise(*negative, *o, 1.0f, "-1");
    expectRaise(*o, *o, -1.0f, "-1");
    expectRaise(*o, *o, std::numeric_limits<float>::quiet_NaN(), "nan");
    expectRaise(*o, *o, std::numeric_limits<float>::infinity(), "inf");
    const CrystMatrix<float>& after = crystal->GetAntiBumpDistanceSqForTest();
    ASSERT_EQ(after.GetElementCount(), before.GetElementCount());
    for (int i = 0; i < after.GetElementCount(); ++i) ASSERT_EQ(after(i), before(i)) << i;
}

// A distance far beyond the cell widens the table to every image; the
// corrections and the cost still see every contact.
TEST(CrystalBumpCost, HugeDistanceKeepsEveryImage)
{
    PointCrystal crystal("P-1", 10, 10, 10);
    TestPower* o = crystal.AddPower(8, "O");
    crystal.AddPoint(0.3f, 0.3f, 0.3f, o);
    crystal.AddPoint(0.35f, 0.3f, 0.3f, o);
    crystal.SetAntiBump(*o, *o, 1e7f, false);
    ConsoleCapture console;
    const float cost = crystal->BumpMergeCost();
    EXPECT_EQ(console.Text(), "");
    // Each component sees the two images of both: 8 bumps of 1 over 2 * 2.
    EXPECT_FLOAT_EQ(cost, 2.0f);
    EXPECT_NEAR(cost, crystal.Naive().cost, 1e-6);
    EXPECT_NEAR(crystal.Correction(0), 1 / 1.5556f, 2e-4);
    EXPECT_NEAR(crystal.Correction(1), 1 / 1.5556f, 2e-4);
}

TEST(CrystalBumpCost, CostFunctionInterface)
{
    PointCrystal crystal("P1", 10, 10, 10);
    EXPECT_EQ(crystal->GetCostFunctionCount(), 1);
    EXPECT_EQ(crystal->GetCostFunctionName(0), "BumpMergeCost()");
    EXPECT_EQ(crystal->GetCostFunctionDescription(0), "Anti-bump, pro-merge cost function");
    EXPECT_EQ(&crystal->GetCostFunctionName(0), &PointCrystal("P1", 9, 9, 9)->GetCostFunctionName(0));

    Crystal& c = *crystal;
    const struct {
        const char* line;
        void (*call)(Crystal&);
    } errors[] = {
        {"Crystal::GetCostFunctionName(): Not Found !\n", [](Crystal& x) { x.GetCostFunctionName(1); }},
        {"Crystal::GetCostFunctionDescription(): Not Found !\n",
         [](Crystal& x) { x.GetCostFunctionDescription(1); }},
        {"Crystal::GetCostFunctionValue(): Not Found !\n", [](Crystal& x) { x.GetCostFunctionValue(1); }},
    };
    for (const auto& e : errors) {
        ConsoleCapture console;
        try {
            e.call(c);
            ADD_FAILURE() << "no exception: " << e.line;
        } catch (int code) {
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(console.Text(), e.line);
    }
}

// With the correction off nothing else rebuilds the table: the cost must.
TEST(CrystalBumpCost, FollowsMovesWithTheCorrectionOff)
{
    PointCrystal crystal("P 1 21/c 1", 10, 11, 12, 90, 105, 90);
    crystal->SetUseDynPopCorr(0);
    TestPower* o = crystal.AddPower(8, "O");
    TestPower* n = crystal.AddPower(7, "N");
    crystal.SetAntiBump(*o, *n, 2.5f);
    // 2 A apart, then 1.5 A.
    PointScatterer* moving = crystal.AddPoint(0.2f, 0.1f, 0.1f, o);
    crystal.AddPoint(0.4f, 0.1f, 0.1f, n);
    const float before = crystal->BumpMergeCost();
    EXPECT_NEAR(before, crystal.Naive().cost, 2e-3 * before);
    EXPECT_GT(before, 0);

    moving->SetX(0.25f);
    const float after = crystal->BumpMergeCost();
    EXPECT_GT(after, before);
    EXPECT_NEAR(after, crystal.Naive().cost, 2e-3 * after);
}

TEST(CrystalBumpCost, TableIsBuiltOncePerChangeWithTheWidestMargin)
{
    PointCrystal crystal("P 1 21/c 1", 10, 11, 12, 90, 105, 90);
    TestPower* o = crystal.AddPower(8, "O");
    TestPower* n = crystal.AddPower(7, "N");
    crystal.SetAntiBump(*o, *n, 2.5f);
    crystal.SetAntiBump(*o, *o, 1.5f);
    // About 1.9 A apart along c, on either side of the z = 1/4 border of the
    // box: from O's own position, N is only reached with a margin of 2.5 A.
    PointScatterer* moving = crystal.AddPoint(0.2f, 0.1f, 0.24f, o);
    crystal.AddPoint(0.2f, 0.1f, 0.40f, n);

    crystal->BuildDistanceTable(4.0f);
    const std::uint64_t built = crystal->GetDistanceTableClockForTest().Stamp();
    crystal->BumpMergeCost();
    EXPECT_EQ(crystal->GetDistanceTableClockForTest().Stamp(), built);

    moving->SetY(0.12f);
    const float moved = crystal->BumpMergeCost();
    const RefinableObjClock& table = crystal->GetDistanceTableClockForTest();
    EXPECT_GT(table.Stamp(), built);
    // Built once: the correction, which follows the build, came after it.
    EXPECT_LT(table, crystal->GetCorrectionClockForTest());
    EXPECT_NEAR(moved, crystal.Naive().cost, 2e-3 * moved);
}

} // namespace
