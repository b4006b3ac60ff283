// The crystal's cell: constraints of the crystal systems, cell parameters,
// matrices against gemmi's independent unit cell, and the conversions.
#include "model/Crystal.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"
#include "vector/Random.h"

#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

using namespace Tessera;

namespace {

// Checks a Crystal's cell, from its six parameters up to the coordinate conversions. The tests
// build or re-Init() a Crystal, read the cell through LatticePar() (constrained) and GetPar()
// (stored), and compare the matrices with gemmi's cell or with the space-group operations.
// Accessors ending in ForTest are read after UpdateMatrices() or a conversion has brought the
// matrices up to date. Clock stamps tell whether a step changed the cell or recomputed the
// matrices: an equal stamp means no tick.
constexpr float RightAngle = 1.5707964f;
// LatticePar() results are compared with this and RightAngle by EXPECT_EQ, without tolerance, so
// both must be the very float that the crystal returns.
constexpr float HexagonalGamma = 2.0943952f;
constexpr double Degree = std::numbers::pi / 180;

// Handed to ScopedSaveFunction by the tests that provoke a TesseraException; it returns true
// without doing any work.
bool NoSave() { return true; }

bool SameElements(const CrystMatrix<float>& a, const CrystMatrix<float>& b)
{
    for (int i = 0; i < 9; ++i) {
        if (a(i) != b(i)) return false;
    }
    return true;
}

float Uniform(float low, float high)
{
    return low + (high - low) * static_cast<float>(NextRandom()) / RandomMax;
}

std::array<bool, 6> UsedFlags(const Crystal& crystal)
{
    std::array<bool, 6> used{};
    for (int i = 0; i < 6; ++i) used[i] = crystal.GetPar(i).IsUsed();
    return used;
}

// The unique axis of a monoclinic group found from its operations: the axis
// of the twofold rotation (of a mirror: its normal), where the proper part of
// the operation keeps +1 on the diagonal.
int TwofoldAxis(const SymOpsRecord& ops)
{
    for (int i = 0; i < ops.operationCount; ++i) {
        const int32_t* r = ops.operations[i].rotation;
        // The determinant is +1 for a rotation and -1 for a mirror or an inversion, and
        // multiplying by it leaves the proper rotation. A mirror across b, diag(1, -1, 1), has
        // determinant -1 and becomes diag(-1, 1, -1), the twofold rotation about b with trace -1.
        const int det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6])
                        + r[2] * (r[3] * r[7] - r[4] * r[6]);
        const int trace = det * (r[0] + r[4] + r[8]);
        if (trace != -1) continue; // identity (3) in proper form
        for (int k = 0; k < 3; ++k) {
            // Elements 0, 4 and 8 are the diagonal of the row-major matrix. For the mirror across
            // b only k = 1 gives +1, so the axis is b.
            if (det * r[4 * k] == 1) return k;
        }
    }
    return -1;
}

// The used flags of a setting, derived from the group's number, its operations
// and its axes code, independently of the crystal.
std::array<bool, 6> ExpectedUsedFlags(const gemmi::SpaceGroup& entry, const SymOpsRecord& ops)
{
    const int n = entry.number;
    if (n <= 2) return {true, true, true, true, true, true};
    if (n <= 15) {
        std::array<bool, 6> used{true, true, true, false, false, false};
        // An angle lies opposite the axis of the same index, and the one opposite the unique axis
        // is free: axis b is 1, which frees element 4, beta.
        used[3 + TwofoldAxis(ops)] = true;
        return used;
    }
    if (n <= 74) return {true, true, true, false, false, false};
    if (n <= 142) return {true, false, true, false, false, false};
    // Rhombohedral axes keep a and alpha free, so this has to come before the general line for 143
    // to 194, which gives the hexagonal setting of the same groups a and c.
    if (n <= 194 && entry.ext == 'R') return {true, false, false, true, false, false};
    if (n <= 194) return {true, false, true, false, false, false};
    return {true, false, false, false, false, false};
}

TEST(CrystalCellTest, ConstrainedMetricIsInvariantUnderEveryTabulatedSetting)
{
    ConsoleCapture console; // the space-group messages
    SeedRandom(4111);
    // One crystal goes through every setting by Init(), so constraints or flags left over from the
    // previous group would show up in the next.
    Crystal crystal;
    for (int s = 0; s < 530; ++s) {
        const gemmi::SpaceGroup& entry = gemmi::spacegroup_tables::main[s];
        SCOPED_TRACE(entry.xhm());
        // The six values are drawn freely and break the constraints of most groups, so the metric
        // can only be invariant if the crystal applies the constraints itself.
        const float a = Uniform(5, 15), b = Uniform(5, 15), c = Uniform(5, 15);
        const float alpha = Uniform(75, 105) * Degree, beta = Uniform(75, 105) * Degree,
                    gamma = Uniform(75, 105) * Degree;
        ASSERT_TRUE(crystal.Init(a, b, c, alpha, beta, gamma, entry.xhm(), "metric"));
        ASSERT_EQ(crystal.GetSpaceGroup().GetNumber(), entry.number);
        ASSERT_EQ(crystal.GetSpaceGroup().GetSymmetricCount(false, false), entry.operations().order());
        const SymOpsRecord& ops = crystal.GetSpaceGroup().GetOperations();

        crystal.UpdateMatrices();
        const CrystMatrix<float>& o = crystal.GetOrthonormalisationMatrixForTest();
        double g[3][3] = {};
        double largest = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // G = O^T O holds the dot products of the cell axes, which are the columns of O.
                // For a = 5, b = 6, c = 7 at right angles it is diag(25, 36, 49).
                for (int k = 0; k < 3; ++k) g[i][j] += double(o(k, i)) * o(k, j);
                largest = std::max(largest, std::abs(g[i][j]));
            }
        // An operation leaves all lengths unchanged exactly when R^T G R = G. Translations play no
        // part in this, so only the rotation is read.
        for (int op = 0; op < ops.operationCount; ++op) {
            const int32_t* r = ops.operations[op].rotation;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double rotated = 0; // (R^T G R)(i, j)
                    for (int k = 0; k < 3; ++k)
                        for (int l = 0; l < 3; ++l) rotated += r[3 * k + i] * g[k][l] * r[3 * l + j];
                    // The tolerance follows the largest element because the elements are squared
                    // lengths: with a 15 A edge it is 1e-4 * 225 = 0.0225.
                    ASSERT_LE(std::abs(rotated - g[i][j]), 1e-4 * largest) << "operation " << op;
                }
        }
        EXPECT_EQ(UsedFlags(crystal), ExpectedUsedFlags(entry, ops));
    }
}

TEST(CrystalCellTest, LatticeParAppliesTheCrystalSystemToACopy)
{
    ConsoleCapture console;
    const std::array<float, 6> stored{5, 6, 7, 1.2f, 1.3f, 1.4f};
    struct Case {
        const char* symbol;
        int number;
        std::array<float, 6> constrained;
        std::array<bool, 6> used;
    };
    constexpr bool Y = true, N = false;
    const Case cases[] = {
        {"P 1", 1, {5, 6, 7, 1.2f, 1.3f, 1.4f}, {Y, Y, Y, Y, Y, Y}},
        // A Hall symbol that matches no tabulated setting.
        {"-P 1 (x+1/12,y,z)", 0, {5, 6, 7, 1.2f, 1.3f, 1.4f}, {Y, Y, Y, Y, Y, Y}},
        {"P 1 1 2", 3, {5, 6, 7, RightAngle, RightAngle, 1.4f}, {Y, Y, Y, N, N, Y}},
        {"P m m m", 47, {5, 6, 7, RightAngle, RightAngle, RightAngle}, {Y, Y, Y, N, N, N}},
        {"P 4/m", 83, {5, 5, 7, RightAngle, RightAngle, RightAngle}, {Y, N, Y, N, N, N}},
        {"P 63/m m c", 194, {5, 5, 7, RightAngle, RightAngle, HexagonalGamma}, {Y, N, Y, N, N, N}},
        {"R -3 m:H", 166, {5, 5, 7, RightAngle, RightAngle, HexagonalGamma}, {Y, N, Y, N, N, N}},
        {"R 3 :R", 146, {5, 5, 5, 1.2f, 1.2f, 1.2f}, {Y, N, N, Y, N, N}},
        {"P m -3 m", 221, {5, 5, 5, RightAngle, RightAngle, RightAngle}, {Y, N, N, N, N, N}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.symbol);
        const Crystal crystal(stored[0], stored[1], stored[2], stored[3], stored[4], stored[5], test.symbol, "");
        ASSERT_EQ(crystal.GetSpaceGroup().GetNumber(), test.number);
        // For P 4/m, LatticePar(1) has to read 5, copied from a, while GetPar(1) still holds 6:
        // the constraints are applied when reading and not written back.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(crystal.LatticePar(i), test.constrained[i]) << "parameter " << i;
            EXPECT_EQ(crystal.GetPar(i).GetValue(), stored[i]) << "stored " << i;
        }
        EXPECT_EQ(UsedFlags(crystal), test.used);
    }
}

TEST(CrystalCellTest, LatticeParOutsideTheSixValuesRaises)
{
    ConsoleCapture console;
    ScopedSaveFunction noSave(&NoSave);
    const Crystal crystal;
    for (int i : {-1, 6}) {
        try {
            crystal.LatticePar(i);
            ADD_FAILURE() << "no exception for " << i;
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "Crystal::LatticePar(int) :trying to access parameter>5!");
        }
    }
}

TEST(CrystalCellTest, ConstrainedStoredValuesAreReadUntilACellParameterChanges)
{
    ConsoleCapture console;
    Crystal crystal(5, 6, 7, 1.2f, 1.3f, 1.4f, "P 1", "");
    // Under P 1 this alters no value, but it marks the stored six as already constrained, and the
    // next reads depend on that state.
    crystal.ConstrainLatticePar();
    // The group changes without touching the cell: the values constrained
    // for P 1 are still read as they are stored.
    crystal.GetSpaceGroup().SetSymbol("P m -3 m");
    EXPECT_EQ(crystal.LatticePar(1), 6);
    EXPECT_EQ(crystal.LatticePar(3), 1.2f);

    // A change of a cell parameter brings the constraints back, on a copy.
    crystal.GetPar(2).SetValue(8);
    // The new c makes the constraints of P m -3 m apply: b and c both read as a = 5, even though c
    // has just been set to 8, while the stored b stays 6.
    EXPECT_EQ(crystal.LatticePar(1), 5);
    EXPECT_EQ(crystal.LatticePar(2), 5);
    EXPECT_EQ(crystal.LatticePar(3), RightAngle);
    EXPECT_EQ(crystal.GetPar(1).GetValue(), 6);

    // Writing the constraints changes the stored values but not the lattice clock.
    const RefinableObjClock latticeBefore = crystal.GetLatticeParClock();
    crystal.ConstrainLatticePar();
    EXPECT_EQ(crystal.GetLatticeParClock().Stamp(), latticeBefore.Stamp());
    const float expected[6] = {5, 5, 5, RightAngle, RightAngle, RightAngle};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(crystal.GetPar(i).GetValue(), expected[i]) << i;
        EXPECT_EQ(crystal.LatticePar(i), expected[i]) << i;
    }
}

TEST(CrystalCellTest, CellParametersAreCreatedOnceAndFollowTheGroup)
{
    ConsoleCapture console;
    Crystal crystal(5, 5, 7, RightAngle, RightAngle, RightAngle, "P 4/m m m", "");
    ASSERT_EQ(crystal.GetParameterCount(), 6);
    EXPECT_EQ(UsedFlags(crystal), (std::array<bool, 6>{true, false, true, false, false, false}));

    const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    const RefinablePar* before[6];
    for (int i = 0; i < 6; ++i) {
        const RefinablePar& par = crystal.GetPar(i);
        before[i] = &par;
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(par.GetName(), names[i]);
        EXPECT_EQ(par.GetType(), i < 3 ? ParTypeCellLength : ParTypeCellAngle);
        EXPECT_EQ(par.GetMin(), i < 3 ? 1.0f : 0.5f);
        EXPECT_EQ(par.GetMax(), i < 3 ? 100.0f : 3.0f);
        EXPECT_FLOAT_EQ(par.GetDisplayValue(), par.GetValue() * (i < 3 ? 1.0f : 57.29578f));
        EXPECT_TRUE(par.HasLimits());
        EXPECT_TRUE(par.IsFixed());
        EXPECT_FALSE(par.IsPeriodic());
        EXPECT_EQ(par.GetDerivativeStep(), 0.0001f);
    }

    // Every cell parameter ticks the lattice clock.
    for (int i = 0; i < 6; ++i) {
        const RefinableObjClock before = crystal.GetLatticeParClock();
        // Writing back the same value has to tick the clock as well: it records the call and does
        // not compare values.
        crystal.GetPar(i).SetValue(crystal.GetPar(i).GetValue());
        EXPECT_GT(crystal.GetLatticeParClock(), before) << names[i];
    }

    // Going from tetragonal to P 1 frees b and the three angles, so the flags must be refreshed,
    // yet the six parameter objects must stay at the addresses noted above.
    crystal.Init(5, 6, 7, 1.2f, 1.3f, 1.4f, "P 1", "");
    ASSERT_EQ(crystal.GetParameterCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(&crystal.GetPar(i), before[i]) << names[i];
    EXPECT_EQ(UsedFlags(crystal), (std::array<bool, 6>{true, true, true, true, true, true}));
}

// A crystal of the given cell (degrees) and its constrained cell in gemmi.
struct CellCase {
    const char* symbol;
    double a, b, c, alpha, beta, gamma;
};

// Reads the constrained cell so that both sides start from the same values; feeding gemmi the
// stored ones would make a constraint look like a matrix error. gemmi takes degrees, while
// LatticePar() gives radians.
gemmi::UnitCell GemmiCellOf(const Crystal& crystal)
{
    return gemmi::UnitCell(crystal.LatticePar(0), crystal.LatticePar(1), crystal.LatticePar(2),
                           crystal.LatticePar(3) / Degree, crystal.LatticePar(4) / Degree,
                           crystal.LatticePar(5) / Degree);
}

TEST(CrystalCellTest, MatricesAgreeWithAnIndependentUnitCell)
{
    ConsoleCapture console;
    SeedRandom(2111);
    const CellCase cases[] = {
        {"P 1", 7.1, 8.3, 9.7, 81, 97, 112},
        {"P -1", 5.5, 12.2, 6.4, 103.5, 88.2, 71.9},
        {"P 1 21/c 1", 6.2, 14.9, 8.1, 90, 107.3, 90},
        {"P 1 1 21/b", 5.0, 6.0, 7.0, 90, 90, 118.4},
        {"P 63/m m c", 3.2, 3.2, 5.2, 90, 90, 120},
    };
    for (const CellCase& cell : cases) {
        SCOPED_TRACE(cell.symbol);
        const Crystal crystal(cell.a, cell.b, cell.c, cell.alpha * Degree, cell.beta * Degree, cell.gamma * Degree,
                              cell.symbol, "");
        const gemmi::UnitCell reference = GemmiCellOf(crystal);
        crystal.UpdateMatrices();
        const CrystMatrix<float>& o = crystal.GetOrthonormalisationMatrixForTest();
        const CrystMatrix<float>& f = crystal.GetFractionalisationMatrixForTest();
        const CrystMatrix<float>& reciprocal = crystal.GetReciprocalMatrix();
        const double scale = std::max({cell.a, cell.b, cell.c});
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(o(i, j), reference.orth.mat[i][j], 1e-6 * scale) << i << j;
                EXPECT_NEAR(f(i, j), reference.frac.mat[i][j], 1e-5) << i << j;
            }
        // The reciprocal basis has x along a*, not along a: B is no transposed
        // inverse of O, and its lower triangle is zero.
        EXPECT_EQ(reciprocal(1, 0), 0.0f);
        EXPECT_EQ(reciprocal(2, 0), 0.0f);
        EXPECT_EQ(reciprocal(2, 1), 0.0f);
        for (int n = 0; n < 50; ++n) {
            float h = NextRandom() % 21 - 10, k = NextRandom() % 21 - 10, l = NextRandom() % 21 - 10;
            // The triple 0 0 0 has 1/d^2 = 0 and would leave a relative tolerance of zero, so it
            // becomes 1 0 0.
            if (h == 0 && k == 0 && l == 0) h = 1;
            // Taken first, because MillerToCartesian() overwrites h, k and l.
            const double expected = reference.calculate_1_d2_double(h, k, l);
            crystal.MillerToCartesian(h, k, l);
            // The squared length of the Cartesian reciprocal vector is 1/d^2 whatever the
            // orientation of the basis, so this comparison does not depend on how gemmi places its
            // axes.
            const double actual = double(h) * h + double(k) * k + double(l) * l;
            EXPECT_NEAR(actual, expected, 1e-5 * expected);
        }
    }
}

TEST(CrystalCellTest, RightAngledCellHasADiagonalReciprocalBasis)
{
    ConsoleCapture console;
    const Crystal crystal(4, 5, 8, RightAngle, RightAngle, RightAngle, "P 1", "");
    const CrystMatrix<float>& reciprocal = crystal.GetReciprocalMatrix();
    const float diagonal[3] = {1 / 4.0f, 1 / 5.0f, 1 / 8.0f};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == j) {
                EXPECT_FLOAT_EQ(reciprocal(i, j), diagonal[i]);
            } else {
                // The cosine of the float nearest to 90 degrees is about -4.4e-8, not 0, so these
                // elements need an absolute tolerance.
                EXPECT_NEAR(reciprocal(i, j), 0, 1e-7) << i << j;
            }
        }
}

TEST(CrystalCellTest, ConversionsGoBothWays)
{
    ConsoleCapture console;
    const Crystal crystal(7.1f, 8.3f, 9.7f, 81 * Degree, 97 * Degree, 112 * Degree, "P 1", "");
    float x = 1, y = 0, z = 0;
    crystal.FractionalToCartesian(x, y, z);
    EXPECT_FLOAT_EQ(x, 7.1f);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);

    // Two of the coordinates lie outside 0 to 1, so a conversion that wrapped them into the cell
    // would not return them.
    const float fractional[3] = {0.31f, -0.72f, 1.45f};
    x = fractional[0], y = fractional[1], z = fractional[2];
    crystal.FractionalToCartesian(x, y, z);
    crystal.CartesianToFractional(x, y, z);
    EXPECT_NEAR(x, fractional[0], 1e-6);
    EXPECT_NEAR(y, fractional[1], 1e-6);
    EXPECT_NEAR(z, fractional[2], 1e-6);

    float h = 2, k = -3, l = 5;
    crystal.MillerToCartesian(h, k, l);
    crystal.CartesianToMiller(h, k, l);
    EXPECT_NEAR(h, 2, 1e-5);
    EXPECT_NEAR(k, -3, 1e-5);
    EXPECT_NEAR(l, 5, 1e-5);
}

TEST(CrystalCellTest, MatricesAreRecomputedOnlyAfterACellChange)
{
    ConsoleCapture console;
    Crystal crystal;
    float x = 1, y = 0, z = 0;
    crystal.FractionalToCartesian(x, y, z);
    const RefinableObjClock computed = crystal.GetMatrixClockForTest();

    x = 1, y = 0, z = 0;
    crystal.FractionalToCartesian(x, y, z);
    EXPECT_EQ(crystal.GetMatrixClockForTest().Stamp(), computed.Stamp());

    // The new length ticks the lattice clock, and the next conversion must notice this and
    // recompute before it multiplies: 1 along a then gives 20 instead of a length from the old
    // matrix.
    crystal.GetPar(0).SetValue(20);
    x = 1, y = 0, z = 0;
    crystal.FractionalToCartesian(x, y, z);
    EXPECT_GT(crystal.GetMatrixClockForTest(), computed);
    EXPECT_FLOAT_EQ(x, 20);
}

TEST(CrystalCellTest, AnglesThatDescribeNoCellRaiseAndKeepTheMatrices)
{
    ConsoleCapture console;
    ScopedSaveFunction noSave(&NoSave);
    Crystal crystal;
    crystal.UpdateMatrices();
    const RefinableObjClock computed = crystal.GetMatrixClockForTest();
    // Copies, not references: they must keep the values from before the failure for SameElements()
    // to compare.
    const CrystMatrix<float> orthonormalisation = crystal.GetOrthonormalisationMatrixForTest();
    const CrystMatrix<float> fractionalisation = crystal.GetFractionalisationMatrixForTest();
    const CrystMatrix<float> reciprocal = crystal.GetReciprocalBasisMatrixForTest();
    const CrystMatrix<float> reciprocalInverse = crystal.GetReciprocalBasisInverseForTest();

    // Each angle, about 2.496 radians, is within the parameter limit of 3, but together they make
    // 429 degrees, and the three angles of a cell must sum to less than 360.
    for (int i = 3; i < 6; ++i) crystal.GetPar(i).SetValue(143 * Degree);
    // The second attempt shows that a failure does not mark the matrices as current; otherwise the
    // same call would return quietly with the old ones.
    for (int attempt = 0; attempt < 2; ++attempt) {
        float x = 1, y = 0, z = 0;
        try {
            crystal.FractionalToCartesian(x, y, z);
            ADD_FAILURE() << "no exception";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "Crystal::UpdateMatrices(): the cell angles alpha=143, beta=143, gamma=143 "
                                   "(degrees) describe no cell");
        }
        EXPECT_EQ(crystal.GetMatrixClockForTest().Stamp(), computed.Stamp());
        EXPECT_TRUE(SameElements(crystal.GetOrthonormalisationMatrixForTest(), orthonormalisation));
        EXPECT_TRUE(SameElements(crystal.GetFractionalisationMatrixForTest(), fractionalisation));
        EXPECT_TRUE(SameElements(crystal.GetReciprocalBasisMatrixForTest(), reciprocal));
        EXPECT_TRUE(SameElements(crystal.GetReciprocalBasisInverseForTest(), reciprocalInverse));
    }
}

} // namespace
