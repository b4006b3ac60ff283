/*
 * Pins down when the vector keeps its storage, how elements convert between types, and how
 * reductions, arithmetic and output behave. Kept storage is shown by comparing data pointers
 * before and after a call. Expected values that float holds exactly are compared with plain
 * equality, and a tolerance is used only where a division leaves a rounded result.
 */
#include "vector/CrystVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <type_traits>

namespace {

CrystVector<float> MakeFloats(std::initializer_list<float> values)
{
    CrystVector<float> v(int(values.size()));
    int i = 0;
    for (float x : values) v(i++) = x;
    return v;
}

}  // namespace

// `v = 5;` must not compile into a 5-element vector.
static_assert(!std::is_convertible_v<int, CrystVector<float>>);
// Vectors of different element types convert by explicit construction or by assignment, both used
// further down, but not silently when passed as an argument.
static_assert(!std::is_convertible_v<CrystVector<long>, CrystVector<float>>);

TEST(CrystVector, ResizeToSameCountKeepsContentsAndZeroLeavesNoStorage)
{
    CrystVector<float> v = MakeFloats({1, 2, 3});
    const float* storage = v.GetDataPointer();
    v.Resize(3);
    EXPECT_EQ(v.GetDataPointer(), storage);
    EXPECT_EQ(v(0), 1);
    EXPECT_EQ(v(2), 3);

    v.Resize(0);
    EXPECT_EQ(v.GetElementCount(), 0);
    EXPECT_EQ(v.GetDataPointer(), nullptr);
    // A negative count acts like zero and must not reach an allocation as a size.
    v.Resize(-1);
    EXPECT_EQ(v.GetElementCount(), 0);
    EXPECT_EQ(v.GetDataPointer(), nullptr);
}

TEST(CrystVector, ResizeKeepingValuesKeepsTheLeadingElements)
{
    for (auto [from, to] : {std::pair{3, 5}, std::pair{5, 3}, std::pair{3, 2}}) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        CrystVector<long> v(from);
        for (int i = 0; i < from; ++i) v(i) = 10 + i;
        v.ResizeKeepingValues(to);
        ASSERT_EQ(v.GetElementCount(), to);
        // The number of kept elements is the smaller of the two counts: 3, 3 and 2 for the three
        // pairs, which min(to, 3) also gives. What growth puts into the new elements is not
        // checked.
        for (int i = 0; i < std::min(to, 3); ++i) EXPECT_EQ(v(i), 10 + i);
    }
    CrystVector<bool> flags(2);
    flags.Fill(true);
    flags.ResizeKeepingValues(4);
    EXPECT_TRUE(flags(0) && flags(1));
}

TEST(CrystVector, EqualLengthAssignmentReusesTheStorage)
{
    CrystVector<float> a = MakeFloats({1, 2, 3});
    const CrystVector<float> b = MakeFloats({4, 5, 6});
    const float* storage = a.GetDataPointer();
    a = b;
    EXPECT_EQ(a.GetDataPointer(), storage);
    EXPECT_EQ(a(2), 6);
    // The elements were copied into a's own block, so later writes to one vector do not show in
    // the other.
    EXPECT_NE(a.GetDataPointer(), b.GetDataPointer());

    a = MakeFloats({7, 8, 9});  // a temporary is copied too, not moved in
    EXPECT_EQ(a.GetDataPointer(), storage);
    EXPECT_EQ(a(0), 7);

    // With a different length the block may be replaced, so the pointer is not compared here.
    a = MakeFloats({1});
    EXPECT_EQ(a.GetElementCount(), 1);
    EXPECT_EQ(a(0), 1);
}

TEST(CrystVector, ConversionsBetweenFloatAndIntegers)
{
    const CrystVector<float> f = MakeFloats({-0.5f, 3.99f, -2.7f, 2.7f});
    // Sized to four beforehand, so the converting assignment has a block of the right length to
    // reuse.
    CrystVector<long> l(4);
    const long* storage = l.GetDataPointer();
    l = f;
    EXPECT_EQ(l.GetDataPointer(), storage);
    EXPECT_EQ(l(0), 0);
    EXPECT_EQ(l(1), 3);
    EXPECT_EQ(l(2), -2);
    EXPECT_EQ(l(3), 2);

    CrystVector<int> i(2);
    i(0) = -7;
    // This is 2 to the power 24; up to there float holds every integer exactly, so nothing is
    // lost.
    i(1) = 16777216;
    const CrystVector<float> fromInt(i);
    EXPECT_EQ(fromInt(0), -7.0f);
    EXPECT_EQ(fromInt(1), 16777216.0f);
    CrystVector<float> fromLong;
    fromLong = l;
    ASSERT_EQ(fromLong.GetElementCount(), 4);
    EXPECT_EQ(fromLong(1), 3.0f);
}

TEST(TruncateToLong, TruncatesTowardZeroAndClampsWhatHasNoLongValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    const long maxLong = std::numeric_limits<long>::max();
    const long minLong = std::numeric_limits<long>::min();
    // 1e10 is exact in float, being 9765625 * 1024, and its expected value needs a 64-bit long.
    // The last input rounds to minus 2 to the power 63, the smallest such long itself. NaN has no
    // nearest value and gives 0.
    const struct {
        float in;
        long out;
    } cases[] = {{-0.5f, 0},        {3.99f, 3},          {-2.7f, -2},       {0.0f, 0},
                 {-0.0f, 0},        {1e10f, 10000000000}, {std::nanf(""), 0}, {inf, maxLong},
                 {-inf, minLong},   {1e30f, maxLong},    {-1e30f, minLong}, {-9.2233720e18f, minLong}};
    for (const auto& c : cases) EXPECT_EQ(TruncateToLong(c.in), c.out) << c.in;
}

// Floats near 1e8 are 8 apart, so adding 4 is a tie that rounds back to 1e8, and four such steps
// change nothing.
TEST(CrystVector, ReductionsAccumulateInFloatAndScanFromTheFirstElement)
{
    // A double sum would give 100000016; float addition in order keeps 1e8.
    EXPECT_EQ(MakeFloats({1e8f, 4, 4, 4, 4}).Sum(), 1e8f);
    // Without elements there is no first one to start the scan from, so each reduction gives 0.
    const CrystVector<float> empty;
    EXPECT_EQ(empty.Sum(), 0.0f);
    EXPECT_EQ(empty.Min(), 0.0f);
    EXPECT_EQ(empty.Max(), 0.0f);
    EXPECT_EQ(empty.MaxAbs(), 0.0f);
    EXPECT_EQ(MaxAbsDifference(CrystVector<long>(), CrystVector<long>()), 0.0f);

    const CrystVector<float> v = MakeFloats({2, -7, 5, -1});
    EXPECT_EQ(v.Min(), -7);
    EXPECT_EQ(v.Max(), 5);
    EXPECT_EQ(v.MaxAbs(), 7);

    CrystVector<long> a(3), b(3);
    const long aValues[] = {1, -4, 9}, bValues[] = {2, 6, 8};
    for (int i = 0; i < 3; ++i) {
        a(i) = aValues[i];
        b(i) = bValues[i];
    }
    // The differences are 1, 10 and 1; the largest comes from |-4 - 6|, where the signs differ.
    EXPECT_EQ(MaxAbsDifference(a, b), 10.0f);
}

TEST(CrystVector, ArithmeticInPlace)
{
    CrystVector<float> v = MakeFloats({1, 2, 3});
    const CrystVector<float> w = MakeFloats({4, 5, 6});
    v *= w;  // 4 10 18
    v += w;  // 8 15 24
    // Only the first three elements take part, leaving 7 14 23.
    v -= MakeFloats({1, 1, 1, 99});  // a longer operand is fine
    v /= 7.0f;  // 1 2 23/7
    v *= 2.0f;
    v += 1.0f;
    EXPECT_EQ(v(0), 3.0f);
    EXPECT_EQ(v(1), 5.0f);
    // The first two elements stay whole numbers, but 23/7 is rounded in float and needs a
    // tolerance.
    EXPECT_FLOAT_EQ(v(2), 23.0f / 7.0f * 2.0f + 1.0f);
}

TEST(CrystVector, StreamOutputWritesOneElementPerLine)
{
    CrystVector<bool> flags(3);
    flags.Fill(true);
    flags(1) = false;
    std::ostringstream os;
    // boolalpha is set to show that flags are still written as 1 and 0.
    os << std::boolalpha << flags;
    EXPECT_EQ(os.str(), "1\n0\n1\n");

    std::ostringstream floats;
    floats.setf(std::ios::fixed);
    floats.precision(2);
    // Floats do follow the stream's notation and precision.
    floats << MakeFloats({0.5f, -1});
    EXPECT_EQ(floats.str(), "0.50\n-1.00\n");
}
