// Where the model is drawn: images inside the view's limits, bond sticks,
// face normals and the cell outline, with no drawing at all.
#include "model/Crystal.h"
#include "model/DrawPlacement.h"
#include "model/SpaceGroup.h"
#include "support/ConsoleCapture.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tessera;

namespace {

// The view reaches a tenth of a cell past either side, so corner atoms show on all eight corners.
// The cell limits below are exact, which puts points at 0 or 1 on the boundary, and that counts as
// outside.
const DrawLimits ViewLimits{-0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f};
const DrawLimits CellLimits{0, 1, 0, 1, 0, 1};

SpaceGroup Group(const char* symbol)
{
    // Setting a symbol issues console messages, which are kept out of the test log.
    ConsoleCapture quiet;
    SpaceGroup group;
    group.SetSymbol(symbol);
    return group;
}

float Length(Point3 p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// v turned by `degrees` about `axis` (Rodrigues).
Point3 Rotated(Point3 v, float degrees, Point3 axis)
{
    // Works in double, so the check adds little error of its own to the tolerance of 1e-5.
    const double angle = degrees * 3.14159265358979323846 / 180;
    // The axis may have any length except zero, for which the divisions would give no usable
    // result.
    const double n = Length(axis);
    const double kx = axis.x / n, ky = axis.y / n, kz = axis.z / n;
    const double c = std::cos(angle), s = std::sin(angle);
    const double dot = kx * v.x + ky * v.y + kz * v.z;
    // The cross product of axis and vector. Turning (0, 0, 1) by 90 degrees about y gives cx = 1
    // with the other terms at zero, so z goes to x.
    const double cx = ky * v.z - kz * v.y, cy = kz * v.x - kx * v.z, cz = kx * v.y - ky * v.x;
    return {float(v.x * c + cx * s + kx * dot * (1 - c)), float(v.y * c + cy * s + ky * dot * (1 - c)),
            float(v.z * c + cz * s + kz * dot * (1 - c))};
}

} // namespace

TEST(DrawPlacement, TranslationsRunWithZFastest)
{
    // There are 27 shifts of -1, 0 or 1 on each axis, and the index is 9(x+1) + 3(y+1) + (z+1). So
    // y first changes at 3, x at 9, and 26 is (1, 1, 1).
    const auto& t = LatticeTranslations();
    EXPECT_EQ(t[0].x, -1);
    EXPECT_EQ(t[0].z, -1);
    EXPECT_EQ(t[1].z, 0);
    EXPECT_EQ(t[3].y, 0);
    EXPECT_EQ(t[9].x, 0);
    EXPECT_EQ(t[26].x + t[26].y + t[26].z, 3);
}

TEST(DrawPlacement, MoleculeImagesInsideTheLimits)
{
    const SpaceGroup p1 = Group("P1");
    // The x values in drawnX are listed in the order in which the images are expected.
    struct Case {
        Point3 row0;
        DrawLimits limits;
        std::vector<float> drawnX;
    };
    const Case cases[] = {
        {{0.05f, 0.5f, 0.5f}, ViewLimits, {0.05f, 1.05f}},
        {{0.5f, 0.5f, 0.5f}, ViewLimits, {0.5f}},
        // Brought into the cell first, then translated.
        {{-1.95f, 2.5f, 0.5f}, ViewLimits, {0.05f, 1.05f}},
        // Exactly on a limit is outside.
        {{0, 0.5f, 0.5f}, CellLimits, {}},
        {{0.1f, 0.5f, 0.5f}, {0.1f, 1.1f, 0, 1, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        const CrystMatrix<float> images = p1.GetSymmetricPositions(c.row0.x, c.row0.y, c.row0.z, false, false, false);
        const std::vector<MoleculeImage> drawn = MoleculeDrawnImages(images, c.limits);
        // Fatal on a mismatch, because drawnX is indexed by the number of images drawn.
        ASSERT_EQ(drawn.size(), c.drawnX.size()) << c.row0.x;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // P1 has a single symmetry image.
            EXPECT_EQ(drawn[i].image, 0);
            // The shift counts from the position as given, not from the one brought into the cell.
            // For x = -1.95 it is 2 for the image at 0.05 and 3 for the one at 1.05.
            EXPECT_NEAR(c.row0.x + drawn[i].shift.x, c.drawnX[i], 1e-6) << c.row0.x;
            EXPECT_NEAR(c.row0.y + drawn[i].shift.y, 0.5f, 1e-6) << c.row0.x;
        }
    }
}

TEST(DrawPlacement, MoleculeImagesKeepTheSymmetryImageNumber)
{
    // P-1: the inverted image of (0.2, 0.3, 0.4) is image 1, at (0.8, 0.7, 0.6).
    const SpaceGroup group = Group("P-1");
    const CrystMatrix<float> images = group.GetSymmetricPositions(0.2f, 0.3f, 0.4f, false, false, false);
    const std::vector<MoleculeImage> drawn = MoleculeDrawnImages(images, CellLimits);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].image, 0);
    EXPECT_EQ(drawn[1].image, 1);
    // The shift belongs to the row of the image it is stored with, so it is added to row 1, not to
    // the original point.
    EXPECT_NEAR(images(1, 0) + drawn[1].shift.x, 0.8f, 1e-6);
    EXPECT_NEAR(images(1, 2) + drawn[1].shift.z, 0.6f, 1e-6);
}

TEST(DrawPlacement, AtomAtTheOriginOfPMinus1)
{
    const SpaceGroup group = Group("P-1");
    // The copies of the origin lie at 0 or 1 on each axis, which is on the limits and thus
    // outside.
    EXPECT_EQ(AtomSphereCentres(group, {0, 0, 0}, false, CellLimits).size(), 0u);
    // Two choices on each of three axes give eight corners. The inverted image falls on the same
    // points and must not be counted again, or there would be sixteen.
    EXPECT_EQ(AtomSphereCentres(group, {0, 0, 0}, false, ViewLimits).size(), 8u);
    // A general position: both images, each once.
    EXPECT_EQ(AtomSphereCentres(group, {0.2f, 0.3f, 0.4f}, false, CellLimits).size(), 2u);
    // Only independent: one sphere, in the cell, whatever the limits.
    const std::vector<Point3> one = AtomSphereCentres(group, {1.25f, -0.5f, 0}, true, CellLimits);
    ASSERT_EQ(one.size(), 1u);
    // 1.25 and -0.5 are brought into the cell as 0.25 and 0.5. The z of 0 lies on a limit that
    // would exclude it, yet the sphere is drawn.
    EXPECT_FLOAT_EQ(one[0].x, 0.25f);
    EXPECT_FLOAT_EQ(one[0].y, 0.5f);
}

TEST(DrawPlacement, BondStickTurnsZOntoTheBond)
{
    // The axes come first, as random directions would practically never hit them. Along +z and -z
    // the cross product with z vanishes, so it cannot supply the axis of rotation.
    std::vector<Point3> directions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    SeedRandom(7);
    for (int i = 0; i < 20; ++i) {
        Point3 d;
        // Very short vectors are rejected; with the scale of 0.5 the shortest bond tested is about
        // 0.05 long.
        do {
            d = {NextRandom() / float(RandomMax) * 2 - 1, NextRandom() / float(RandomMax) * 2 - 1,
                 NextRandom() / float(RandomMax) * 2 - 1};
        } while (Length(d) < 0.1f);
        directions.push_back(d);
    }
    for (Point3 d : directions) {
        // The direction of the stick must not depend on the length of the bond.
        for (float scale : {0.5f, 3.0f}) {
            const Point3 bond{d.x * scale, d.y * scale, d.z * scale};
            const StickRotation r = BondStickRotation(bond);
            // Fatal on failure, since the rotation is used next.
            ASSERT_TRUE(r.draw);
            EXPECT_NEAR(r.length, Length(bond), 1e-5);
            // Applies the rotation and checks where z ends up, not the axis and angle themselves:
            // for a bond along -z, half a turn about any axis across z is correct.
            const Point3 z = Rotated({0, 0, 1}, r.degrees, r.axis);
            const float n = Length(bond);
            EXPECT_NEAR(z.x, bond.x / n, 1e-5) << d.x << " " << d.y << " " << d.z;
            EXPECT_NEAR(z.y, bond.y / n, 1e-5) << d.x << " " << d.y << " " << d.z;
            EXPECT_NEAR(z.z, bond.z / n, 1e-5) << d.x << " " << d.y << " " << d.z;
        }
    }
    // A bond of no length has no direction. The limit is above 1e-7, so a tiny rounding difference
    // between two equal positions also draws no stick.
    EXPECT_FALSE(BondStickRotation({0, 0, 0}).draw);
    EXPECT_FALSE(BondStickRotation({1e-7f, 0, 0}).draw);
}

TEST(DrawPlacement, FaceNormalPointsAwayFromThePivot)
{
    const Point3 pivot{0, 0, 0};
    const Point3 a{1, 0, 1}, b{0, 1, 1}, c{-1, -1, 1};  // a face above the pivot
    for (float sign : {1.0f, -1.0f}) {
        // The second call exchanges two corners, which reverses the cross product. The normal must
        // point away from the pivot all the same.
        for (const Point3 n : {FaceNormal(a, b, c, pivot, sign), FaceNormal(a, c, b, pivot, sign)}) {
            EXPECT_EQ(n.x, 0) << sign;
            EXPECT_EQ(n.y, 0) << sign;
            EXPECT_GT(n.z, 0) << sign;
        }
    }
    // Off the axis the mirrored normal has its x negated.
    const Point3 tilted = FaceNormal({2, 0, 0}, {1, 1, 1}, {1, -1, 1}, pivot, 1);
    const Point3 mirrored = FaceNormal({2, 0, 0}, {1, 1, 1}, {1, -1, 1}, pivot, -1);
    // The edges from the first corner are (-1, 1, 1) and (-1, -1, 1), with cross product (2, 0,
    // 2). It points away from the pivot, so x is positive, and mirroring negates x alone.
    EXPECT_GT(tilted.x, 0);
    EXPECT_EQ(mirrored.x, -tilted.x);
    EXPECT_EQ(mirrored.z, tilted.z);
}

TEST(DrawPlacement, CellOutlineOfABox)
{
    ConsoleCapture quiet;
    // Three right angles in radians make the Cartesian values below plain products of a fraction
    // and an edge.
    const float right = 1.5707964f;
    const Crystal crystal(10, 11, 12, right, right, right, "P1", "");
    // The sign of -1 is the mirrored view: the x values change sign, y and z stay.
    for (float sign : {1.0f, -1.0f}) {
        const CellOutline outline = ComputeCellOutline(crystal, CellLimits, sign);
        // 'a' at (1.2 - 0.5) a, 'b' at (1.2 - 0.5) b, each less the centre on the other axes.
        EXPECT_NEAR(outline.labels[0].x, sign * 7.0f, 1e-5);
        // The label of a is on the axis itself, at 0 along b: (0 - 0.5) x 11 = -5.5. Along b and
        // c, 0.7 times the edge gives 7.7 and 8.4.
        EXPECT_NEAR(outline.labels[0].y, -5.5f, 1e-5);
        EXPECT_NEAR(outline.labels[1].y, 7.7f, 1e-5);
        EXPECT_NEAR(outline.labels[2].z, 8.4f, 1e-5);
        // The shift is minus the centre of the cell, (5, 5.5, 6), and brings that centre to the
        // origin.
        EXPECT_NEAR(outline.centring.x, sign * -5.0f, 1e-5);
        EXPECT_NEAR(outline.centring.z, -6.0f, 1e-5);
        // First edge (1,1,0)-(0,1,0): its normal points from the centre to its middle, doubled.
        const LineSegment& first = outline.edges[0];
        EXPECT_NEAR(first.from.x, sign * 10, 1e-5);
        EXPECT_NEAR(first.to.y, 11, 1e-5);
        // The middle of the edge is (5, 11, 0). Less the centre this is (0, 5.5, -6), and doubled
        // (0, 11, -12).
        EXPECT_NEAR(first.normal.x, 0, 1e-5);
        EXPECT_NEAR(first.normal.y, 11, 1e-5);
        EXPECT_NEAR(first.normal.z, -12, 1e-5);
        // Last edge (1,0,0)-(1,1,0).
        const LineSegment& last = outline.edges[11];
        // Here the middle is (10, 5.5, 0), which gives (5, 0, -6) and doubled (10, 0, -12).
        EXPECT_NEAR(last.normal.x, sign * 10, 1e-5);
        EXPECT_NEAR(last.normal.y, 0, 1e-5);
        EXPECT_NEAR(last.normal.z, -12, 1e-5);
    }
    // Every corner is the end of three edges.
    const CellOutline outline = ComputeCellOutline(crystal, ViewLimits, 1);
    // Counts the edge ends at the origin, each comparison adding 0 or 1. Limits wider than the
    // cell do not move this corner.
    int atOrigin = 0;
    for (const LineSegment& e : outline.edges)
        atOrigin += (Length(e.from) < 1e-6f) + (Length(e.to) < 1e-6f);
    EXPECT_EQ(atOrigin, 3);
}
