/*
 * Tests the index sort, which returns an ordering and leaves its input alone, and the in-place
 * range sort, which moves values and indices together. Small cases compare exact results; cases
 * with ties go through a permutation check, since equal values may come out in either order.
 */
#include "vector/MatrixAlgebra.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class T>
CrystVector<T> Make(std::initializer_list<T> values)
{
    CrystVector<T> v(int(values.size()));
    int i = 0;
    for (T x : values) v(i++) = x;
    return v;
}

std::vector<long> Elements(const CrystVector<long>& v)
{
    return std::vector<long>(v.GetDataPointer(), v.GetDataPointer() + v.GetElementCount());
}

// idx holds each of 0..n-1 once and orders v ascending.
template <class T>
::testing::AssertionResult IsSortingPermutation(const CrystVector<T>& v, const CrystVector<long>& idx)
{
    const int n = v.GetElementCount();
    if (idx.GetElementCount() != n) return ::testing::AssertionFailure() << "length " << idx.GetElementCount();
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i) {
        // The range tests must come first, as they guard the lookup in seen. With n entries, all
        // in range and none repeated, every index occurs once.
        if (idx(i) < 0 || idx(i) >= n || seen[idx(i)])
            return ::testing::AssertionFailure() << "not a permutation at " << i;
        seen[idx(i)] = true;
        if (i > 0 && v(idx(i - 1)) > v(idx(i))) return ::testing::AssertionFailure() << "unsorted at " << i;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(SortedIndex, SmallVectors)
{
    // Each result entry is a position in the input: the smallest value, 1, sits at position 1,
    // then 2 at position 2 and 3 at position 0.
    EXPECT_EQ(Elements(SortedIndex(Make<float>({3, 1, 2}))), (std::vector<long>{1, 2, 0}));
    EXPECT_EQ(Elements(SortedIndex(Make<long>({5}))), (std::vector<long>{0}));
    EXPECT_EQ(SortedIndex(CrystVector<float>()).GetElementCount(), 0);
    EXPECT_EQ(SortedIndex(CrystVector<long>(0)).GetElementCount(), 0);

    const CrystVector<float> ties = Make<float>({2, 2, 2});
    EXPECT_TRUE(IsSortingPermutation(ties, SortedIndex(ties)));
}

TEST(SortedIndex, LeavesItsArgumentUnchanged)
{
    const CrystVector<long> v = Make<long>({4, -1, 3});
    SortedIndex(v);
    EXPECT_EQ(v(0), 4);
    EXPECT_EQ(v(1), -1);
    EXPECT_EQ(v(2), 3);
}

TEST(SortedIndex, RandomVectorsWithManyTiesGiveSortingPermutations)
{
    SeedRandom(12345);
    for (int trial = 0; trial < 200; ++trial) {
        // Lengths run from 0 to 50, so empty vectors can occur too.
        const int n = NextRandom() % 51;
        const int distinct = 1 + NextRandom() % 6;  // few distinct values: many ties
        CrystVector<float> f(n);
        CrystVector<long> l(n);
        for (int i = 0; i < n; ++i) {
            // Centres the values near zero so that negatives occur: distinct = 6 gives -3 to 2.
            l(i) = NextRandom() % distinct - distinct / 2;
            f(i) = float(l(i)) * 0.25f;
        }
        EXPECT_TRUE(IsSortingPermutation(f, SortedIndex(f))) << "trial " << trial;
        EXPECT_TRUE(IsSortingPermutation(l, SortedIndex(l))) << "trial " << trial;
    }
}

TEST(QuickSortWithIndex, SortsOnlyTheRangeGivenLastBoundFirst)
{
    CrystVector<long> v = Make<long>({9, 5, 3, 4, 0});
    CrystVector<long> idx = Make<long>({0, 1, 2, 3, 4});
    // Both bounds are inclusive: positions 1 to 3 hold 5, 3, 4 and become 3, 4, 5, while 9 and 0
    // stay put. The indices follow their values, so 1, 2, 3 becomes 2, 3, 1.
    QuickSortWithIndex(v, idx, 3, 1);
    EXPECT_EQ(Elements(v), (std::vector<long>{9, 3, 4, 5, 0}));
    EXPECT_EQ(Elements(idx), (std::vector<long>{0, 2, 3, 1, 4}));

    QuickSortWithIndex(v, idx, 0, 0);  // one element, and an empty range
    QuickSortWithIndex(v, idx, -1, 0);
    EXPECT_EQ(Elements(v), (std::vector<long>{9, 3, 4, 5, 0}));
}
