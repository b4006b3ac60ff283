#include "model/FixedPointImages.h"

#include "model/SpaceGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace Tessera {
namespace {

TEST(FixedPoint, ConversionsAndNearestImage)
{
    EXPECT_EQ(ReducedFixedPoint(0.25f), 4096);
    EXPECT_EQ(ReducedFixedPoint(-0.25f), 12288);
    EXPECT_EQ(ReducedFixedPoint(1.5f), 8192);
    EXPECT_EQ(ReducedFixedPoint(-1e-9f), 0);  // frac rounds to 1: folded onto 0
    EXPECT_EQ(UnreducedFixedPoint(-0.3f), -4915);
    EXPECT_EQ(UnreducedFixedPoint(1.25f), 20480);

    struct Case {
        int32_t image, reference, difference;
    };
    const Case cases[] = {
        {11468, -4915, -1},  // negative reference, same point one unit apart
        {8192, 0, 8192},     {8193, 0, -8191}, {0, 8193, 8191},
        {100, 2 * 16384, 100}, {100, -3 * 16384 + 200, -100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestImageDifference(c.image, c.reference), c.difference)
            << c.image << " " << c.reference;
}

// P-1 has the box 1 x 1 x 1/2 (volume below 0.6), so its images are filtered.
class CentricImages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(group.BuildFromSymbol("P-1")); }

    void Build(float margin, std::initializer_list<std::array<float, 3>> positions)
    {
        const float reciprocal[3] = {0.1f, 0.1f, 0.1f};  // a = b = c = 10, orthogonal
        images.Begin(group, margin, reciprocal, static_cast<int>(positions.size()));
        int index = 0;
        for (const auto& p : positions) images.Add(index++, p[0], p[1], p[2]);
    }

    SpaceGroup group;
    FixedPointImages images;
};

TEST_F(CentricImages, ImageOnTheUpperBoundIsInsideAndTheLastInsideImageIsTheReference)
{
    // (0.2, 0.3, 0.5) and its mate (0.8, 0.7, 0.5) both lie on z = 1/2.
    Build(1.0f, {{0.2f, 0.3f, 0.5f}, {0.2f, 0.3f, 0.25f}});
    ASSERT_EQ(images.GetImageCount(), 3);  // the mate (0.8, 0.7, 0.75) is 2.5 A beyond z = 1/2
    EXPECT_EQ(images.GetImageComponent(1), 0);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(images.GetReference(0, axis), images.GetImage(1, axis));
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(images.GetReference(1, axis), images.GetImage(2, axis));
}

TEST_F(CentricImages, KeepsImagesWithinTheMarginOnEitherSideOfTheBox)
{
    // Margin 1 A = 0.1 of c: mates at z 0.55 and 0.95 (through the cell
    // border) are kept, the one at 0.7 is not.
    Build(1.0f, {{0.1f, 0.1f, 0.45f}, {0.1f, 0.1f, 0.05f}, {0.1f, 0.1f, 0.3f}});
    ASSERT_EQ(images.GetImageCount(), 5);
    const int components[] = {0, 0, 1, 1, 2};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(images.GetImageComponent(j), components[j]);
    Build(2.5f, {{0.1f, 0.1f, 0.3f}});
    EXPECT_EQ(images.GetImageCount(), 2);
}

TEST(FixedPointImagesTable, WholeCellKeepsEveryImageAndTheOwnPositionAsReference)
{
    SpaceGroup p1;
    const float reciprocal[3] = {0.1f, 0.1f, 0.1f};
    FixedPointImages images;
    images.Begin(p1, 1.0f, reciprocal, 2);
    images.Add(0, -0.01f, 0.5f, 0.5f);
    images.Add(1, 0.99f + 1, 0.5f, 0.5f);
    EXPECT_EQ(images.GetReference(0, 0), -163);
    EXPECT_EQ(images.GetImage(0, 0), 16220);

    // a = 10, b = 10, c = 10, gamma = 120 degrees.
    CrystMatrix<float> m(3, 3);
    m = 10.f, -5.f, 0.f, 0.f, 8.660254f, 0.f, 0.f, 0.f, 10.f;
    CrystMatrix<float> table(2, 2);
    images.FillSquaredDistances(m, table);
    EXPECT_NEAR(table(0, 0), 0, 1e-5);
    EXPECT_NEAR(table(1, 0), 0, 1e-5);  // same point, one cell apart
    EXPECT_NEAR(table(0, 1), 0, 1e-5);

    images.Begin(p1, 1.0f, reciprocal, 2);
    images.Add(0, 0.02f, 0.5f, 0.5f);
    images.Add(1, 0.98f, 0.01f, 0.5f);
    images.FillSquaredDistances(m, table);
    // Nearest image: dx = -0.04, dy = -0.49 -> X = -0.4 + 2.45, Y = -4.2435.
    const float expected = 2.05f * 2.05f + 4.24352f * 4.24352f;
    // Both points sit within one unit (0.0006 A) of their grid points.
    EXPECT_NEAR(table(1, 0), expected, 0.02);
    EXPECT_NEAR(table(0, 1), expected, 0.02);
}

} // namespace
} // namespace Tessera
