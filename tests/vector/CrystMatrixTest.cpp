/*
 * Checks the matrix as one row-major block with a shape laid over it: element (r, c) is flat
 * element r * columns + c. Comparing the data pointer before and after shows that resizing or
 * assigning with an unchanged element count keeps the same block.
 */
#include "vector/CrystVector.h"

#include <gtest/gtest.h>

namespace {

CrystMatrix<float> TwoByThree()
{
    CrystMatrix<float> m(2, 3);
    // The list fills row by row, giving 1 2 3 above 4 5 6.
    m = 1, 2, 3, 4, 5, 6;
    return m;
}

}  // namespace

TEST(CrystMatrix, ResizeToTheSameElementCountReinterpretsTheStorage)
{
    CrystMatrix<float> m = TwoByThree();
    const float* storage = m.GetDataPointer();
    m.Resize(3, 2);
    EXPECT_EQ(m.GetDataPointer(), storage);
    EXPECT_EQ(m.GetRowCount(), 3);
    EXPECT_EQ(m.GetColumnCount(), 2);
    EXPECT_EQ(m(1, 0), 3);  // flat element 2
    EXPECT_EQ(m(2, 1), 6);

    m.Resize(0, 0);
    EXPECT_EQ(m.GetElementCount(), 0);
    EXPECT_EQ(m.GetDataPointer(), nullptr);
}

TEST(CrystMatrix, ResizeKeepingValuesKeepsTheFlatOrder)
{
    CrystMatrix<float> m = TwoByThree();
    m.ResizeKeepingValues(3, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m(i), i + 1);

    // Growing from six to eight elements keeps the first six; (2, 1) is flat element 2 * 2 + 1 =
    // 5, which holds 6.
    m.ResizeKeepingValues(4, 2);
    ASSERT_EQ(m.GetElementCount(), 8);
    EXPECT_EQ(m(2, 1), 6);
    m.ResizeKeepingValues(1, 2);
    EXPECT_EQ(m(0, 0), 1);
    EXPECT_EQ(m(0, 1), 2);
}

TEST(CrystMatrix, AssigningOneValueFillsAndAListWritesRowByRow)
{
    CrystMatrix<long> m(3, 3);
    m = 5;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m(i), 5);

    m = 0;
    // A first value followed by a comma must not fill the matrix as a lone value does: elements 2
    // to 8 keep their 0.
    m = 5, 6;
    EXPECT_EQ(m(0, 0), 5);
    EXPECT_EQ(m(0, 1), 6);
    for (int i = 2; i < 9; ++i) EXPECT_EQ(m(i), 0) << i;

    CrystMatrix<int> square(2, 2);
    square = 1, 2, 3, 4;
    EXPECT_EQ(square(0, 0), 1);
    EXPECT_EQ(square(0, 1), 2);
    EXPECT_EQ(square(1, 0), 3);
    EXPECT_EQ(square(1, 1), 4);

    CrystMatrix<bool> flags(2, 3);
    flags = true;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(flags(r, c));
}

TEST(CrystMatrix, CopiesAreDeepAndEqualCountAssignmentReusesTheStorage)
{
    const CrystMatrix<float> source = TwoByThree();
    CrystMatrix<float> copy(source);
    copy(0, 0) = 9;
    EXPECT_EQ(source(0, 0), 1);

    // 3 x 2 and 2 x 3 both hold six elements, so the block stays and only the shape changes.
    CrystMatrix<float> target(3, 2);
    const float* storage = target.GetDataPointer();
    target = source;
    EXPECT_EQ(target.GetDataPointer(), storage);
    EXPECT_EQ(target.GetRowCount(), 2);
    EXPECT_EQ(target.GetColumnCount(), 3);
    EXPECT_EQ(target(1, 2), 6);
}

TEST(CrystMatrix, SwapRowsAndScalarAddition)
{
    CrystMatrix<float> m = TwoByThree();
    m.SwapRows(0, 1);
    // Swapping a row with itself must change nothing.
    m.SwapRows(1, 1);
    m += 10;
    EXPECT_EQ(m(0, 0), 14);
    EXPECT_EQ(m(0, 2), 16);
    EXPECT_EQ(m(1, 0), 11);
    EXPECT_EQ(m(1, 2), 13);
}
