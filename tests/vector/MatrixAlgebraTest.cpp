/*
 * Checks matrix multiplication and inversion against hand-worked results, the identity matrix and
 * gemmi's independent calculation. The helpers build reference and random matrices and reduce a
 * comparison to one largest difference, which each test holds to its own tolerance. The failure
 * tests also fix the type and value thrown and what reaches the console.
 */
#include "vector/MatrixAlgebra.h"
#include "vector/Random.h"

#include "support/ConsoleCapture.h"

#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

CrystMatrix<float> Identity(int n)
{
    CrystMatrix<float> m(n, n);
    m = 0;
    for (int i = 0; i < n; ++i) m(i, i) = 1;
    return m;
}

// Walks both matrices by linear index up to the element count of a, so b must have the same shape;
// the shapes are not compared here.
float MaxAbsDeviation(const CrystMatrix<float>& a, const CrystMatrix<float>& b)
{
    float largest = 0;
    for (int i = 0; i < a.GetElementCount(); ++i) largest = std::max(largest, std::fabs(a(i) - b(i)));
    return largest;
}

// Diagonally dominant, so well conditioned, with entries from the generator.
CrystMatrix<float> RandomWellConditioned(int n)
{
    CrystMatrix<float> m(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m(r, c) = float(NextRandom()) / float(RandomMax) * 2.0f - 1.0f;
    // Pushes each diagonal entry away from zero, keeping its sign. For n = 3 its magnitude is at
    // least 3, while the other two entries of the row add up to at most 2.
    for (int i = 0; i < n; ++i) m(i, i) += float(n) * (m(i, i) < 0 ? -1.0f : 1.0f);
    return m;
}

}  // namespace

TEST(MatrixProduct, TwoByThreeTimesThreeByOne)
{
    CrystMatrix<float> a(2, 3);
    // The list fills row by row: the first product is 1*1 + 2*0.5 - 3 = -1. These values are exact
    // in binary, so equality can be tested.
    a = 1, 2, 3, 4, 5, 6;
    CrystMatrix<float> b(3, 1);
    b = 1, 0.5f, -1;
    const CrystMatrix<float> p = MatrixProduct(a, b);
    ASSERT_EQ(p.GetRowCount(), 2);
    ASSERT_EQ(p.GetColumnCount(), 1);
    EXPECT_EQ(p(0, 0), -1.0f);
    EXPECT_EQ(p(1, 0), 0.5f);
}

TEST(MatrixInverse, UpperTriangularIsExactUpToRounding)
{
    CrystMatrix<float> m(3, 3);
    m = 2, 1, 3,
        0, 4, 5,
        0, 0, 8;
    CrystMatrix<float> expected(3, 3);
    // The corner entry is (1*5 - 3*4) / (2*4*8) = -7/64 = -0.109375.
    expected = 0.5f, -0.125f, -0.109375f,
               0, 0.25f, -0.15625f,
               0, 0, 0.125f;
    EXPECT_LE(MaxAbsDeviation(MatrixInverse(m), expected), 1e-7f);
}

TEST(MatrixInverse, ZeroLeadingPivotExchangesRows)
{
    CrystMatrix<float> m(3, 3);
    m = 0, 2, 1,
        1, 1, 0,
        0, 3, 4;
    const CrystMatrix<float> inv = MatrixInverse(m);
    EXPECT_LE(MaxAbsDeviation(MatrixProduct(m, inv), Identity(3)), 1e-6f);
    EXPECT_EQ(m(0, 0), 0.0f);  // the argument is not changed
}

TEST(MatrixInverse, SingularMatrixThrowsThePivotColumnAsLong)
{
    CrystMatrix<float> m(2, 2);
    // Row two is twice row one, so eliminating column 0 leaves no pivot in column 1.
    m = 1, 2, 2, 4;
    ConsoleCapture console;
    try {
        MatrixInverse(m);
        FAIL() << "no error";
    } catch (long column) {
        EXPECT_EQ(column, 1);
    }
    EXPECT_EQ(console.Text(), "");
}

TEST(MatrixInverse, RefusesShapesItCannotInvertWithIntZero)
{
    // A 1 by 1 matrix is refused although it is square and its only element, 1, has an inverse.
    for (auto [rows, columns] : {std::pair{1, 1}, std::pair{2, 3}}) {
        SCOPED_TRACE(rows * 10 + columns);
        CrystMatrix<float> m(rows, columns);
        m = 1;
        ConsoleCapture console;
        try {
            MatrixInverse(m);
            FAIL() << "no error";
        } catch (int code) {
            // Handlers match the exact arithmetic type, so this int stays distinct from the long
            // thrown for a singular matrix.
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(console.Text(), "Matrix inversion: Cannot invert matrix !\n");
    }
}

// gemmi computes the fractionalisation matrix of a cell independently, in double.
TEST(MatrixInverse, MatchesGemmiFractionalisationOfATriclinicCell)
{
    const gemmi::UnitCell cell(5.1, 6.2, 7.3, 80, 95, 105);
    CrystMatrix<float> orth(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) orth(r, c) = float(cell.orth.mat[r][c]);
    const CrystMatrix<float> frac = MatrixInverse(orth);
    double largest = 0;
    double deviation = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::fabs(cell.frac.mat[r][c]));
            deviation = std::max(deviation, std::fabs(frac(r, c) - cell.frac.mat[r][c]));
        }
    // The bound scales with the largest reference element because the inverse was computed in
    // float.
    EXPECT_LE(deviation, 1e-6 * largest);
}

TEST(MatrixInverse, RandomWellConditionedMatricesGiveTheIdentity)
{
    SeedRandom(2024);
    for (int n : {3, 3, 3, 5, 5, 5}) {
        const CrystMatrix<float> m = RandomWellConditioned(n);
        EXPECT_LE(MaxAbsDeviation(MatrixProduct(m, MatrixInverse(m)), Identity(n)), 1e-5f) << n;
    }
}
