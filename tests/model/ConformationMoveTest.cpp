// The conformation move of a Z-matrix molecule: the torsions it may turn, the
// plan of the minimization, the order of its random draws, its rate, the turn
// without minimization, and the internal minimizer.
#include "PointCrystal.h"

#include "model/ConformationMove.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZMoveMinimizer.h"
#include "model/ZPolyhedron.h"
#include "model/ZScatterer.h"
#include "optim/MonteCarloObj.h"
#include "optim/MonteCarloSteps.h"
#include "optim/OptimizationObj.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/ConsoleCapture.h"
#include "support/VectorFromList.h"
#include "support/ZMatrixFixtures.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

using namespace Tessera;
using Testing::Radians;

namespace {

// One row of the Z-matrix, given by the indices of the rows it refers to. Each row of the tree
// below refers only to rows before it, apart from the zeros that fill the first row, so a shorter
// prefix of the tree is still a complete molecule.
struct TreeRow {
    int bond, angle, dihedral;
    float dihedralDegrees;
};

// A branched ten-row tree: 3 hangs from 2, 4, 5 and 7 from 3, 6 from 5, 8
// from 2 and 9 from 1, with angle and dihedral rows chosen so that the plans
// differ from torsion to torsion.
const TreeRow Tree[] = {{0, 0, 0, 0},   {0, 0, 0, 0},  {1, 0, 0, 0},  {2, 1, 0, 60},
                        {3, 2, 1, 180}, {3, 2, 4, 120}, {5, 3, 2, -70}, {3, 4, 2, 110},
                        {2, 1, 3, -130}, {1, 4, 3, 95}};

// Builds the molecule inside a crystal and keeps only a raw pointer to it, so references obtained
// from molecule() must not be used after this object is gone.
class TreeCrystal {
public:
    // The number of rows may not exceed the ten of the tree. Nine is the other size used here,
    // just below the size at which conformation moves begin.
    explicit TreeCrystal(int rows = 10) : crystal_("P1", 10, 11, 12)
    {
        ConsoleCapture quiet;
        auto* c = new ScatteringPowerAtom("C", "C", 1.0f);
        crystal_->AddScatteringPower(c);
        molecule_ = new ZScatterer("tree", *crystal_, 0.3f, 0.4f, 0.5f, 0.2f, 0.5f, 0.9f);
        for (int i = 0; i < rows; ++i) {
            const TreeRow& r = Tree[i];
            // Rows 0 and 1 lack part of the geometry: row 0 gets length 0, and both get angle 0.
            // From row 2 on, the length is 1.5 and the angle 112 degrees.
            molecule_->AddAtom(std::string(1, 'C').append(std::to_string(i)), c, r.bond, i == 0 ? 0 : 1.5f, r.angle,
                               i < 2 ? 0 : Radians(112), r.dihedral, Radians(r.dihedralDegrees), 1);
        }
        crystal_->AddScatterer(molecule_);
        // Comes after the last row is added, so that the free list covers the parameters of the
        // whole molecule.
        molecule_->BuildFreeParameterList();
    }
    ZScatterer& molecule() { return *molecule_; }
    Crystal& crystal() { return *crystal_; }

private:
    Testing::PointCrystal crystal_;
    ZScatterer* molecule_;
};

RefinablePar& Par(ZScatterer& m, const std::string& name)
{
    for (long i = 0; i < m.GetParameterCount(); ++i)
        if (m.GetPar(i).GetName() == name) return m.GetPar(i);
    // Records the failure and still returns a valid reference, so the test runs on and is reported
    // as failed instead of crashing.
    ADD_FAILURE() << "no parameter " << name;
    return m.GetPar(0);
}

// Rebuilds a parameter name from the row's references. Row 5 refers to 3, 2 and 4, which gives
// "Length5-3", "Angle5-3-2" and "Dihed5-3-2-4". Whatever is neither "Length" nor "Angle" is taken
// as a dihedral.
std::string RowName(const ZScatterer& m, const char* what, long row)
{
    const long b = m.GetAtomBondAtom(row), a = m.GetAtomAngleAtom(row), d = m.GetAtomDihedAtom(row);
    const std::string n = std::to_string(row);
    if (std::string(what) == "Length") return "Length" + n + "-" + std::to_string(b);
    if (std::string(what) == "Angle") return "Angle" + n + "-" + std::to_string(b) + "-" + std::to_string(a);
    return "Dihed" + n + "-" + std::to_string(b) + "-" + std::to_string(a) + "-" + std::to_string(d);
}

// Divides by RandomMax itself, so a draw equal to RandomMax gives exactly 1.
float Fraction(int r) { return float(r) / float(RandomMax); }

// The first seed from 1 whose first draws pass accept.
unsigned FindSeed(const std::function<bool()>& accept)
{
    // The predicate runs straight after seeding, so it must draw in the same order as the code it
    // predicts. It leaves the generator advanced, and the caller has to seed again with the result
    // before the real move.
    for (unsigned s = 1; s < 1000000; ++s) {
        SeedRandom(s);
        if (accept()) return s;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

// The candidate that the move draws first for count candidates.
std::size_t CandidateDraw(std::size_t count) { return std::size_t(NextRandom() / 32768.0 * double(count)); }

// The turns a jump can take, picked by a draw modulo 5, so their order matters: index 0 is -120
// degrees and index 4 is 180 degrees. The smallest turn is 90 degrees.
const float Jumps[] = {-2 * std::numbers::pi_v<float> / 3, -std::numbers::pi_v<float> / 2,
                       std::numbers::pi_v<float> / 2, 2 * std::numbers::pi_v<float> / 3,
                       std::numbers::pi_v<float>};

struct Position {
    float x, y, z;
};
// Copies the coordinates out, so a position taken before a move is still the old one afterwards.
Position RowZero(const ZScatterer& m)
{
    return {m.GetCartesianX()(0), m.GetCartesianY()(0), m.GetCartesianZ()(0)};
}
float Distance(Position a, Position b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Makes one conformation move so that the minimizer exists before a test seeds.
void CreateMinimizer(ZScatterer& m)
{
    // This is a real move: it consumes random numbers, raises the move count and may change the
    // parameters. Tests therefore seed and read their starting values after it. The assertion
    // below returns only from this helper, not from the calling test.
    m.ClearRandomMoveFlags();
    m.MakeConformationMove(1);
    ASSERT_NE(m.GetConformationMinimizer(), nullptr);
}

} // namespace

TEST(ConformationMove, TrialsForTheCostAfterTheTurn)
{
    // The lower end of the scale excludes its bound and the upper steps include theirs: 0.05 gives
    // no trials but a value just above it gives 100, while exactly 1 gives 200 and exactly 5 gives
    // 500. NaN gives 0, so an undefined cost starts no minimization.
    const std::pair<float, long> cases[] = {{0.05f, 0},  {0.0500001f, 100}, {0.999f, 100}, {1, 200},
                                            {4.999f, 200}, {5, 500},         {0, 0},
                                            {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& [cost, trials] : cases) EXPECT_EQ(ConformationTrials(cost), trials) << cost;
}

TEST(ConformationMove, CandidatesArePsiThenFreeDihedrals)
{
    struct Case {
        const char* name;
        std::vector<std::string> fixed;
        std::vector<long> expected;
    };
    // Candidate 2 stands for Psi and comes first even when Psi is fixed. Rows from 3 on follow in
    // order if their dihedral is free, so fixing "Dihed5-3-2-4" removes just the 5.
    const Case cases[] = {
        {"all free", {}, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"a fixed dihedral is skipped", {"Dihed5-3-2-4"}, {2, 3, 4, 6, 7, 8, 9}},
        {"fixed Psi still stands first", {"Psi"}, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"only Psi",
         {"Dihed3-2-1-0", "Dihed4-3-2-1", "Dihed5-3-2-4", "Dihed6-5-3-2", "Dihed7-3-4-2", "Dihed8-2-1-3",
          "Dihed9-1-4-3"},
         {2}},
    };
    for (const Case& c : cases) {
        // A new molecule for each case, since the fixed flags would otherwise carry over.
        TreeCrystal tree;
        for (const std::string& name : c.fixed) Par(tree.molecule(), name).SetFixed(true);
        std::vector<long> candidates;
        ConformationCandidates(tree.molecule(), candidates);
        EXPECT_EQ(candidates, c.expected) << c.name;
    }
}

TEST(ConformationMove, PlansOfTheMinimization)
{
    // b is the candidate whose torsion is moved. The weights say how strongly each row is held in
    // place, and the two lists say which rows get parameters freed, either length, angle and
    // dihedral or the first two only.
    struct Case {
        long b;
        int kind;
        std::vector<float> weights;
        std::vector<long> freedRows;  // length, angle and dihedral of each
        std::vector<long> lengthAndAngleOf;
    };
    const std::vector<float> allButTwo = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1};
    // Tracing KeepOtherRows with b = 2: row 2 refers to 1 and 0, and rows 3 to 8 refer to 2 in
    // some column, so these are freed. Row 9 refers to 1, 4 and 3 and stays out. Tracing
    // KeepBondBranch with b = 3: the pass starts at its bond row 2 and picks up 3 to 8. The angle
    // row 1 is weighted only afterwards, so row 9, bonded to 1, keeps weight 0.
    const Case cases[] = {
        // Kind 0: the rows b refers to and the rows that refer to b.
        {2, KeepOtherRows, allButTwo, {0, 1, 3, 4, 5, 6, 7, 8}, {}},
        {3, KeepOtherRows, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 4, 5, 6, 7, 8, 9}, {}},
        {7, KeepOtherRows, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1}, {2, 3, 4}, {}},
        // Kind 1: one pass from b's bond row B (b's own branch included), then
        // the angle row A; rows 9 and 8 hang from rows weighted after the pass
        // reached them.
        {2, KeepBondBranch, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1}, {2}},
        {3, KeepBondBranch, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {}, {3}},
        {7, KeepBondBranch, {0, 0, 0, 1, 1, 1, 1, 1, 0, 0}, {9}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("b " + std::to_string(c.b) + " kind " + std::to_string(c.kind));
        TreeCrystal tree;
        ZScatterer& m = tree.molecule();
        // Fixed in the molecule, so never freed.
        Par(m, "Chi").SetFixed(true);
        Par(m, "Length4-3").SetFixed(true);
        ConformationPlan plan;
        PlanConformationMove(m, c.b, c.kind, plan);
        // Stops the test on a wrong size, because the loop below reads ten weights.
        ASSERT_EQ(plan.weights.GetElementCount(), 10);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(plan.weights(i), c.weights[i]) << "row " << i;

        // The position and Phi are freed in each of these plans. Psi is too, unless it is the
        // moved torsion, as it is for b = 2.
        std::set<std::string> expected = {"x", "y", "z", "Phi"};
        if (c.b != 2) expected.insert("Psi");
        for (long row : c.freedRows)
            for (const char* what : {"Length", "Angle", "Dihed"}) expected.insert(RowName(m, what, row));
        for (long row : c.lengthAndAngleOf)
            for (const char* what : {"Length", "Angle"}) expected.insert(RowName(m, what, row));
        // Removed last because the loops above insert the names of whole rows. Row 4 is among the
        // freed rows of the three KeepOtherRows plans; for the others there is nothing to erase.
        expected.erase("Length4-3");
        std::set<std::string> freed;
        // The freed flags run parallel to the molecule's parameters, so the sizes must agree
        // before the loop uses one index for both.
        ASSERT_EQ(plan.freed.size(), std::size_t(m.GetParameterCount()));
        for (long i = 0; i < m.GetParameterCount(); ++i)
            if (plan.freed[std::size_t(i)]) freed.insert(m.GetPar(i).GetName());
        EXPECT_EQ(freed, expected);
        EXPECT_FALSE(freed.count(c.b == 2 ? "Psi" : RowName(m, "Dihed", c.b))) << "moved torsion freed";
    }
}

TEST(ConformationMove, DrawsTestCandidateKindThenStepOrJump)
{
    TreeCrystal tree;
    ZScatterer& m = tree.molecule();
    CreateMinimizer(m);
    std::vector<long> candidates;
    ConformationCandidates(m, candidates);
    for (const bool wantJump : {false, true}) {
        SCOPED_TRACE(wantJump ? "jump" : "step");
        // The draws come in a fixed order: the first decides whether a conformation move is made
        // at all (below 0.02), then candidate, kind, and jump or step (a multiple of 5 means
        // jump). Only the first and the fourth are constrained here, so candidate and kind are
        // whatever the seed gives.
        const unsigned seed = FindSeed([&] {
            if (Fraction(NextRandom()) >= 0.02f) return false;
            NextRandom();
            NextRandom();
            return (NextRandom() % 5 == 0) == wantJump;
        });
        // Replays the sequence to predict the move, then seeds again below so that RandomMove sees
        // the same numbers. Adding or reordering a draw in the move breaks the prediction.
        SeedRandom(seed);
        NextRandom();
        // The draw is scaled to the number of candidates and truncated. With the eight candidates
        // of this tree, a draw of 16384 gives 0.5 * 8 = 4, which selects row 6.
        const long b = candidates[CandidateDraw(candidates.size())];
        const int kind = NextRandom() % 3;
        const bool jump = NextRandom() % 5 == 0;
        const int last = NextRandom();
        const float optimStep = Par(m, b == 2 ? "Psi" : RowName(m, "Dihed", b)).GetOptimStep();

        SeedRandom(seed);
        const long before = m.GetConformationMoveCount();
        m.ClearRandomMoveFlags();
        m.RandomMove(1);
        ASSERT_EQ(m.GetConformationMoveCount(), before + 1);
        const ConformationMoveRecord& record = m.GetLastConformationMove();
        EXPECT_EQ(record.candidate, b);
        EXPECT_EQ(record.kind, kind);
        EXPECT_EQ(record.jump, jump);
        // A step is spread evenly over 16 optimization steps either way: a fraction of 0.75 gives
        // 0.25 * 2 * 16 = 8 steps forward. A jump uses the same last draw as an index instead.
        EXPECT_FLOAT_EQ(record.step, jump ? Jumps[last % 5] : (Fraction(last) - 0.5f) * 2 * optimStep * 16);
        // TurnOnly never minimizes, so it records 0 trials. The other kinds derive the number from
        // the cost left after the turn.
        EXPECT_EQ(record.trials, kind == TurnOnly ? 0 : ConformationTrials(record.cost));
    }
}

TEST(ConformationMove, NineRowsMakeOnlyTheOrdinaryMove)
{
    TreeCrystal tree(9);
    ZScatterer& m = tree.molecule();
    const long free = m.GetFreeParameterCount();
    ASSERT_GT(free, 0);
    SeedRandom(7);
    std::vector<int> draws;
    // Keeps two numbers more than there are free parameters, one for the check after each of the
    // two calls below.
    for (long i = 0; i < free + 2; ++i) draws.push_back(NextRandom());
    SeedRandom(7);
    m.ClearRandomMoveFlags();
    m.RandomMove(1);
    // If RandomMove used exactly the draws 0 to free - 1, the next one is draws[free]. Even the
    // test for a conformation move would shift it, so with nine rows that test must not draw.
    EXPECT_EQ(NextRandom(), draws[std::size_t(free)]) << "one draw per free parameter, nothing more";
    // The flag stops a second move in the same trial.
    m.RandomMove(1);
    // The check above took one number itself. The second call has to take none, which leaves the
    // generator at free + 1.
    EXPECT_EQ(NextRandom(), draws[std::size_t(free + 1)]);
    EXPECT_EQ(m.GetConformationMoveCount(), 0);
}

TEST(ConformationMove, RateOfConformationMoves)
{
    struct Case {
        const char* name;
        int rows;
        bool fixDihedrals;
        long low, high;
    };
    // A chance of 0.02 over 10000 trials gives 200 moves on average with a standard deviation of
    // about 14, so the band of 60 either way is wide. The seed is fixed, so the count is the same
    // from run to run.
    const Case cases[] = {
        {"ten rows: one move in fifty", 10, false, 140, 260},
        {"nine rows: none", 9, false, 0, 0},
        {"only Psi to turn: none", 10, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeCrystal tree(c.rows);
        ZScatterer& m = tree.molecule();
        if (c.fixDihedrals) m.SetFixedByType(ParTypeDihedralAngle, true);
        // Rebuilt because the fixed flags may just have changed, and the list still holds the
        // earlier selection.
        m.BuildFreeParameterList();
        // Made only where moves are expected. In the other cases the last check wants no
        // minimizer, and creating one here would spoil it. The count is read afterwards, since
        // this call makes a move itself.
        if (c.rows >= 10 && !c.fixDihedrals) CreateMinimizer(m);
        const long before = m.GetConformationMoveCount();
        SeedRandom(2024);
        for (int i = 0; i < 10000; ++i) {
            // Starts a new trial. Without it, the flag set by the first move would turn the later
            // calls into no-ops.
            m.ClearRandomMoveFlags();
            m.RandomMove(1);
        }
        const long moves = m.GetConformationMoveCount() - before;
        EXPECT_GE(moves, c.low);
        EXPECT_LE(moves, c.high);
        EXPECT_EQ(m.GetConformationMinimizer() != nullptr, c.high > 0);
    }
}

TEST(ConformationMove, TurnOnlyKeepsRowZeroInPlace)
{
    struct Case {
        const char* name;
        int pivot;
        bool fixPosition;
        bool rowZeroStays;
    };
    // The pivot is the row placed at x, y, z. When it turns with the torsion, row 0 would be
    // displaced, and changing x, y and z compensates for that. A pivot ahead of the turned row
    // needs no correction, and with a fixed position none is possible, so row 0 moves.
    const Case cases[] = {
        {"pivot after the turn: x, y, z bring row 0 back", 9, false, true},
        {"pivot before the turn: nothing to bring back", 0, false, true},
        {"fixed x, y, z stay", 9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeCrystal tree;
        ZScatterer& m = tree.molecule();
        m.SetPivotAtom(c.pivot);
        for (const char* name : {"x", "y", "z"}) Par(m, name).SetFixed(c.fixPosition);
        CreateMinimizer(m);
        std::vector<long> candidates;
        ConformationCandidates(m, candidates);
        // A jump of a torsion that row 9 hangs on (rows 2, 3, 4 and 9).
        SeedRandom(FindSeed([&] {
            // MakeConformationMove is called directly, so the 0.02 test is not drawn and the
            // sequence begins with the candidate. Asking for a jump makes the turn at least 90
            // degrees, large enough for the displacement in the last case to stand clear of its
            // bound.
            const long b = candidates[CandidateDraw(candidates.size())];
            return (b <= 4 || b == 9) && NextRandom() % 3 == TurnOnly && NextRandom() % 5 == 0;
        }));
        // Read after the minimizer has been created, because that step already moved the molecule.
        const Position before = RowZero(m);
        const float x = m.GetX(), y = m.GetY(), z = m.GetZ();
        m.ClearRandomMoveFlags();
        m.MakeConformationMove(1);
        ASSERT_EQ(m.GetLastConformationMove().kind, TurnOnly);
        const Position after = RowZero(m);
        if (c.rowZeroStays)
            EXPECT_LT(Distance(before, after), 1e-4f);
        else
            EXPECT_GT(Distance(before, after), 0.01f);
        // Compared exactly, not within a tolerance: where no correction applies, x, y and z must
        // not be written with even a rounded value. With pivot 9 free to move, this branch is
        // skipped, since no candidate exceeds 9.
        if (c.pivot < m.GetLastConformationMove().candidate || c.fixPosition) {
            EXPECT_EQ(m.GetX(), x);
            EXPECT_EQ(m.GetY(), y);
            EXPECT_EQ(m.GetZ(), z);
        }
    }
}

TEST(ConformationMove, JumpStopsAtTheTorsionLimit)
{
    TreeCrystal tree;
    ZScatterer& m = tree.molecule();
    // Fixing the dihedrals by type and freeing one again leaves two candidates, Psi and row 6, so
    // that a single draw chooses between them.
    m.SetFixedByType(ParTypeDihedralAngle, true);
    RefinablePar& dihedral = Par(m, "Dihed6-5-3-2");
    dihedral.SetFixed(false);
    dihedral.SetRelativeLimits(-0.01f, 0.01f);
    const float start = dihedral.GetValue();
    CreateMinimizer(m);
    // Creating the minimizer may have turned this torsion, so it goes back to the middle of its
    // narrow range before the jump.
    dihedral.SetValue(start);
    // Candidates 2 and 6: draw 6, any kind, then the jump of pi.
    SeedRandom(FindSeed([] {
        // Index 1 of the two candidates is row 6, and the final remainder 4 selects the half turn.
        // The kind is drawn but left open, because a minimization does not free the moved torsion
        // and so cannot take it off its limit.
        if (CandidateDraw(2) != 1) return false;
        NextRandom();
        return NextRandom() % 5 == 0 && NextRandom() % 5 == 4;
    }));
    m.ClearRandomMoveFlags();
    m.MakeConformationMove(1);
    ASSERT_EQ(m.GetLastConformationMove().candidate, 6);
    // The record holds the step as drawn, pi, although the limit let the value move by only 0.01.
    EXPECT_FLOAT_EQ(m.GetLastConformationMove().step, std::numbers::pi_v<float>);
    EXPECT_EQ(dihedral.GetValue(), dihedral.GetMax());
    EXPECT_NEAR(dihedral.GetValue(), start + 0.01f, 1e-6f);
}

namespace {

// Rows 0 at the position, 1 along x at 1 A, 2 bonded to 0 at 90 degrees from 1.
class ThreeRows {
public:
    // A right angle with unit bonds, so that changing a bond length moves its own row by just that
    // amount and leaves the other in place.
    ThreeRows() : crystal_("P1", 10, 10, 10)
    {
        ConsoleCapture quiet;
        auto* c = new ScatteringPowerAtom("C", "C", 1.0f);
        crystal_->AddScatteringPower(c);
        molecule_ = new ZScatterer("three", *crystal_, 0.5f, 0.5f, 0.5f, 0.4f, 1.0f, 2.0f);
        molecule_->AddAtom("A", c, 0, 0, 0, 0, 0, 0, 1);
        molecule_->AddAtom("B", c, 0, 1, 0, 0, 0, 0, 1);
        molecule_->AddAtom("C", c, 0, 1, 1, Radians(90), 0, 0, 1);
        crystal_->AddScatterer(molecule_);
    }
    ZScatterer& molecule() { return *molecule_; }

private:
    Testing::PointCrystal crystal_;
    ZScatterer* molecule_;
};

} // namespace

TEST(ZMoveMinimizer, NamesAndWeightedCost)
{
    ThreeRows three;
    ZScatterer& m = three.molecule();
    ZMoveMinimizer minimizer(m);
    EXPECT_EQ(minimizer.GetCostFunctionCount(), 1);
    // The index is ignored: 0 and 3 give the same texts although there is only one cost function,
    // and the cost is asked for with index 7 below.
    for (long i : {0L, 3L}) {
        EXPECT_EQ(minimizer.GetCostFunctionName(i), "Conformation change");
        EXPECT_EQ(minimizer.GetCostFunctionDescription(i), "Conformation change distances squared");
    }
    // Stores the present coordinates as the reference that later distances are measured from. It
    // comes before SetWeights, since the weights are seen to be 1 at this point.
    minimizer.RecordConformation();
    EXPECT_EQ(minimizer.GetWeights().GetElementCount(), 3);
    EXPECT_EQ(minimizer.GetWeights().Min(), 1);
    minimizer.SetWeights(VectorFromList({1, 0, 2}));
    EXPECT_EQ(minimizer.GetCostFunctionValue(0), 0);
    // Row 1 moves by 0.3 A with weight 0, row 2 by 0.5 A with weight 2.
    Par(m, "Length1-0").SetValue(1.3f);
    EXPECT_NEAR(minimizer.GetCostFunctionValue(0), 0, 1e-10);
    Par(m, "Length2-0").SetValue(1.5f);
    // Row 2 contributes 2 * 0.5 * 0.5 = 0.5, divided by 3 to give about 0.167. Its place depends
    // on the direction of row 1, not on its distance, so lengthening the first bond adds nothing
    // here.
    EXPECT_NEAR(minimizer.GetCostFunctionValue(7), 2 * 0.25 / 3, 1e-6);
}

TEST(ZMoveMinimizer, RunsOnlyWithAWeightOfAtLeastOneThousandth)
{
    for (const float largest : {0.0009f, 0.001f}) {
        SCOPED_TRACE(largest);
        ThreeRows three;
        ZScatterer& m = three.molecule();
        // Both counts and clocks are kept. The count alone would miss an object that registered
        // itself and left again, whereas the clock would have moved.
        const long refinableCount = RefinableObjRegistry.GetCount();
        const RefinableObjClock refinableClock = RefinableObjRegistry.GetListClock();
        const long optimizerCount = OptimizationObjRegistry.GetCount();
        const RefinableObjClock optimizerClock = OptimizationObjRegistry.GetListClock();
        {
            // The inner block destroys the minimizer before the registries are checked, so its
            // destructor is covered as well as its constructor.
            auto minimizer = std::make_unique<ZMoveMinimizer>(m);
            for (long i = 0; i < m.GetParameterCount(); ++i) minimizer->AddParameter(m.GetPar(i));
            minimizer->RecordConformation();
            // The largest weight decides: 0.0009 is below the threshold and 0.001 just reaches it,
            // while the other rows stay at half of that or at zero.
            minimizer->SetWeights(VectorFromList({largest, 0, largest / 2}));
            SeedRandom(3);
            const int first = NextRandom();
            // Seeding again puts the generator back at the number just stored in first. If
            // Minimize returns without drawing, the next draw is that number again.
            SeedRandom(3);
            minimizer->Minimize(100);
            EXPECT_EQ(NextRandom() == first, largest < 0.001f) << "draws only when it runs";
        }
        EXPECT_EQ(RefinableObjRegistry.GetCount(), refinableCount);
        EXPECT_FALSE(RefinableObjRegistry.GetListClock() > refinableClock);
        EXPECT_EQ(OptimizationObjRegistry.GetCount(), optimizerCount);
        EXPECT_FALSE(OptimizationObjRegistry.GetListClock() > optimizerClock);
    }
}

TEST(ZMoveMinimizer, LivesUntilLeaveOptimizationAndIsRemadeWithCurrentLimits)
{
    TreeCrystal tree;
    ZScatterer& m = tree.molecule();
    const long refinableCount = RefinableObjRegistry.GetCount();
    CreateMinimizer(m);
    // The molecule's own minimizer does not show up in the global registry either.
    EXPECT_EQ(RefinableObjRegistry.GetCount(), refinableCount);
    EXPECT_EQ(m.GetConformationMinimizer()->GetParameterCount(), m.GetParameterCount());
    // Destroys the minimizer, so pointers obtained from GetConformationMinimizer before this call
    // must not be used after it.
    m.LeaveOptimization();
    EXPECT_EQ(m.GetConformationMinimizer(), nullptr);

    RefinablePar& length = Par(m, "Length5-3");
    // Changed while no minimizer exists, so the new limits can reach the next one only when it is
    // built.
    length.SetRelativeLimits(-0.05f, 0.05f);
    CreateMinimizer(m);
    const ZMoveMinimizer& minimizer = *m.GetConformationMinimizer();
    // Finds the position by address. The minimizer holds its parameters in the same order, so the
    // index serves for both.
    long index = 0;
    while (&m.GetPar(index) != &length) ++index;
    EXPECT_EQ(minimizer.GetPar(index).GetMax(), length.GetMax());
    // The minimizer's parameter shares its storage with the molecule's, so minimizing writes
    // straight into the molecule. The limits are only taken over when it is made.
    EXPECT_EQ(minimizer.GetPar(index).GetValuePointer(), length.GetValuePointer());
}

TEST(ConformationMove, InAnAnnealingRun)
{
    std::unique_ptr<Crystal> crystal(ZMatrixFixtures::MakeNaproxenCell());
    ConsoleCapture quiet;
    const ZMatrixFixtures::Naproxen naproxen = ZMatrixFixtures::AddNaproxen(*crystal);
    auto* silicon = new ScatteringPowerAtom("Si", "Si", 1.0f);
    crystal->AddScatteringPower(silicon);
    auto* poly = new ZPolyhedron(9, *crystal, 0.7f, 0.6f, 0.65f, "Ico", *silicon, *naproxen.oxygen, 2.0f, 1,
                                 0.3f, 0.2f, 0.1f);
    crystal->AddScatterer(poly);
    // Runs over the ordered pairs of the three powers, like pairs included, so no combination is
    // left without a distance.
    for (const ScatteringPowerAtom* p : {naproxen.carbon, naproxen.oxygen, silicon})
        for (const ScatteringPowerAtom* q : {naproxen.carbon, naproxen.oxygen, silicon})
            crystal->SetAntiBumpDistance(*p, *q, 1.2f);
    // Leaves only the two molecules to move. The crystal's own parameters stay as they are during
    // the run.
    for (long i = 0; i < crystal->GetParameterCount(); ++i) crystal->GetPar(i).SetFixed(true);
    ZScatterer* molecules[] = {naproxen.molecule, poly};
    // Flags of both molecules in one flat list, in loop order. The checks after the run walk it
    // with a single counter, so they must visit molecules and parameters in the same order.
    std::vector<bool> fixed;
    for (ZScatterer* m : molecules)
        for (long i = 0; i < m->GetParameterCount(); ++i) fixed.push_back(m->GetPar(i).IsFixed());

    MonteCarloObj optimizer("conformation run");
    optimizer.ConfigureSimulatedAnnealing(ScheduleExponential, 0.1f, 0.001f, ScheduleExponential, 8, 0.125f, 0,
                                          0, 0);
    optimizer.AddObjectToOptimize(*crystal);
    optimizer.AddWeightedCostFunction(*crystal, 0, 1);
    long trials = 3000;
    optimizer.RunOptimization(trials, true, 0);

    // Guards the checks that follow: without at least one conformation move, they would say
    // nothing about its effects. The sum is enough, as the moves are random and either molecule
    // may make them.
    EXPECT_GT(naproxen.molecule->GetConformationMoveCount() + poly->GetConformationMoveCount(), 0);
    std::size_t k = 0;
    for (ZScatterer* m : molecules) {
        SCOPED_TRACE(m->GetName());
        // The run itself must have ended the optimization of each molecule, which drops its
        // minimizer.
        EXPECT_EQ(m->GetConformationMinimizer(), nullptr);
        for (long i = 0; i < m->GetParameterCount(); ++i) {
            const RefinablePar& par = m->GetPar(i);
            EXPECT_EQ(par.IsFixed(), fixed[k++]) << par.GetName();
            // Bounds count only for parameters in use that have limits. The periodic position, for
            // instance, has stored bounds without being limited by them.
            if (par.IsUsed() && par.HasLimits()) {
                EXPECT_GE(par.GetValue(), par.GetMin()) << par.GetName();
                EXPECT_LE(par.GetValue(), par.GetMax()) << par.GetName();
            }
        }
        // A failed turn or minimization could leave NaN or infinity in the coordinates while the
        // parameters still look reasonable, so the coordinates are checked on their own.
        for (const CrystVector<float>* v : {&m->GetCartesianX(), &m->GetCartesianY(), &m->GetCartesianZ()})
            for (long j = 0; j < v->GetElementCount(); ++j) EXPECT_TRUE(std::isfinite((*v)(j)));
    }
}
