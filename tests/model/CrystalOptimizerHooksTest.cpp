// The crystal's hooks for the optimizer: the swap move, the translation steps
// and the gene group of the cell.
#include "model/Crystal.h"
#include "refinable/RefParType.h"
#include "support/ConsoleCapture.h"
#include "support/TestScatterer.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numbers>
#include <vector>

using namespace Tessera;

namespace {

// Shows whether the crystal counts as moved in the current trial.
class ProbeCrystal : public Crystal {
public:
    // A monoclinic cell. The angles are in radians here, with beta = 1.8, about 103 degrees.
    ProbeCrystal() : Crystal(10, 11, 12, std::numbers::pi_v<float> / 2, 1.8f, std::numbers::pi_v<float> / 2,
                             "P 1 21/c 1", "")
    {
    }
    // Reads the crystal's protected flag. The ordinary move sets it and a swap leaves it false,
    // which is how the tests below tell the two apart.
    bool MoveDone() const { return randomMoveDone_; }
};

using Position = std::array<float, 3>;

// The crystal owns the scatterers; the vector holds plain pointers to them, valid while the
// crystal lives.
struct Structure {
    explicit Structure(int count, bool buildFreeLists = true)
    {
        ConsoleCapture quiet;
        crystal = std::make_unique<ProbeCrystal>();
        for (int i = 0; i < count; ++i) {
            auto* s = new TestScatterer;
            // No two scatterers share a coordinate, so an exchange shows on all three axes. The
            // third, for example, is at (0.3, 0.15, 0.06).
            s->SetX(0.1f * (i + 1));
            s->SetY(0.05f * (i + 1));
            s->SetZ(0.02f * (i + 1));
            // The ordinary move shifts the parameters in these lists, so leaving them out freezes
            // the scatterers without stopping swaps.
            if (buildFreeLists) s->BuildFreeParameterList();
            crystal->AddScatterer(s);
            scatterers.push_back(s);
        }
        crystal->BuildFreeParameterList();
    }
    std::vector<Position> Positions() const
    {
        // Copies of the values, so a snapshot stays as it was through later moves.
        std::vector<Position> p;
        for (const TestScatterer* s : scatterers) p.push_back({s->GetX(), s->GetY(), s->GetZ()});
        return p;
    }

    std::unique_ptr<ProbeCrystal> crystal;
    std::vector<TestScatterer*> scatterers;
};

// The two indices whose positions were exchanged, all else unchanged; or
// {-1, -1} when the change is not such a swap.
std::array<int, 2> SwappedPair(const std::vector<Position>& before, const std::vector<Position>& after)
{
    // Exact comparison is right here, because a swap copies coordinates and does no arithmetic on
    // them. Two scatterers at the same position could change places unnoticed, which the distinct
    // starting positions avoid.
    std::vector<int> changed;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) changed.push_back(static_cast<int>(i));
    if (changed.size() != 2) return {-1, -1};
    if (before[changed[0]] != after[changed[1]] || before[changed[1]] != after[changed[0]]) return {-1, -1};
    return {changed[0], changed[1]};
}

TEST(CrystalRandomMove, SwapsTwoScatterersInTwoPercentOfTheMoves)
{
    Structure structure(5);
    // A fixed seed makes the count of swaps the same on each run.
    SeedRandom(2024);
    int swaps = 0;
    for (int trial = 0; trial < 10000; ++trial) {
        // Begins a new trial. Without it the crystal would count as already moved after the first
        // ordinary move and stay where it is.
        structure.crystal->ClearRandomMoveFlags();
        const std::vector<Position> before = structure.Positions();
        structure.crystal->RandomMove(0.1f);
        const std::array<int, 2> pair = SwappedPair(before, structure.Positions());
        if (pair[0] >= 0) {
            ++swaps;
            ASSERT_FALSE(structure.crystal->MoveDone()) << trial;
        } else {
            // The ordinary move shifts every free coordinate.
            ASSERT_TRUE(structure.crystal->MoveDone()) << trial;
            const std::vector<Position> after = structure.Positions();
            // Positions are compared as a whole, so one changed coordinate out of three is enough.
            for (int i = 0; i < 5; ++i) ASSERT_NE(before[i], after[i]) << trial;
        }
    }
    // Two percent of 10000 is 200, with a standard deviation of about 14. The margin of 60 is more
    // than four of these, yet narrow enough to reject one or three percent.
    EXPECT_NEAR(swaps, 200, 60);
}

TEST(CrystalRandomMove, OneScattererAlwaysTakesTheOrdinaryMove)
{
    Structure structure(1);
    SeedRandom(7);
    // At two percent, 500 trials would hold about ten swaps, so a swap attempted with a single
    // scatterer would show up.
    for (int trial = 0; trial < 500; ++trial) {
        structure.crystal->ClearRandomMoveFlags();
        const std::vector<Position> before = structure.Positions();
        structure.crystal->RandomMove(0.1f);
        ASSERT_TRUE(structure.crystal->MoveDone()) << trial;
        ASSERT_NE(structure.Positions()[0], before[0]) << trial;
    }
    // Once moved, the crystal does not move again in the same trial.
    const std::vector<Position> before = structure.Positions();
    // The flags are deliberately not cleared before this call.
    structure.crystal->RandomMove(0.1f);
    EXPECT_EQ(structure.Positions(), before);
}

TEST(CrystalRandomMove, FixedCoordinateStaysThroughASwap)
{
    // Without free-parameter lists the ordinary move changes nothing, so the
    // positions change only by a swap.
    Structure structure(2, false);
    // Parameter 0 is x, and only that of the first scatterer is fixed.
    structure.scatterers[0]->GetPar(0).SetFixed(true);
    SeedRandom(99);
    const std::vector<Position> before = structure.Positions();
    int trial = 0;
    // Repeats until a trial leaves the flag unset, which means a swap. The limit keeps the test
    // from running for ever if swaps stop happening; at two percent a trial, 2000 trials without
    // one are practically impossible.
    do {
        structure.crystal->ClearRandomMoveFlags();
        structure.crystal->RandomMove(0.1f);
        ASSERT_LT(++trial, 2000);
    } while (structure.crystal->MoveDone());
    const std::vector<Position> after = structure.Positions();
    // The fixed x stays while y and z come from the other scatterer.
    EXPECT_EQ(after[0], (Position{before[0][0], before[1][1], before[1][2]}));
    // The second scatterer takes the whole old position of the first, its fixed x included, so
    // both now have x = 0.1.
    EXPECT_EQ(after[1], before[0]);
}

TEST(CrystalOptimizerHooks, EnterOptimizationSetsTranslationStepsOfOneTenthAngstrom)
{
    Structure structure(2);
    structure.crystal->EnterOptimization(true, false);
    // Coordinates are fractions of the cell edge, so 0.1 A is a smaller step on a longer axis:
    // 0.01 along a, about 0.0083 along c.
    const float expected[3] = {0.1f / 10, 0.1f / 11, 0.1f / 12};
    for (TestScatterer* s : structure.scatterers)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(s->GetPar(axis).GetOptimStep(), expected[axis]) << axis;
    EXPECT_TRUE(structure.crystal->IsInOptimization());
    structure.crystal->LeaveOptimization();
}

TEST(CrystalOptimizerHooks, CellParametersShareOneGeneGroup)
{
    Structure structure(1);
    RefinableObj list(true);
    // The parameters belong to the scatterer and the crystal, so the list must not delete them.
    list.SetOwnsParameters(false);
    // Entry 0 is not a cell parameter and shows that the crystal leaves others' groups alone; the
    // six cell parameters follow as entries 1 to 6.
    list.AddParameter(&structure.scatterers[0]->GetPar(0));
    for (int i = 0; i < 6; ++i) list.AddParameter(&structure.crystal->GetPar(i));
    CrystVector<unsigned int> groups(7);
    groups.Fill(0);
    // Starts away from 0 to show that the crystal uses the number passed in and advances it once
    // for the six parameters, not once for each.
    unsigned int next = 4;
    structure.crystal->AssignGeneGroups(list, groups, next);
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(groups(0), 0u);
    for (int i = 1; i < 7; ++i) EXPECT_EQ(groups(i), 4u) << i;
}

} // namespace
