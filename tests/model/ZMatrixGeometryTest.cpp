// The orientation matrix and the placement of one Z-matrix row.
#include "ZMatrixMeasures.h"

#include "model/ZMatrixGeometry.h"
#include "vector/CrystMatrix.h"
#include "vector/MatrixAlgebra.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace Tessera;
using namespace ZMatrixMeasures;

namespace {

constexpr float Degree = std::numbers::pi_v<float> / 180;
constexpr float Pi = std::numbers::pi_v<float>;

CrystMatrix<float> Matrix(float a00, float a01, float a02, float a10, float a11, float a12, float a20,
                          float a21, float a22)
{
    CrystMatrix<float> m(3, 3);
    const float values[9] = {a00, a01, a02, a10, a11, a12, a20, a21, a22};
    for (int i = 0; i < 9; ++i) m(i / 3, i % 3) = values[i];
    return m;
}

TEST(ZMatrixGeometryTest, OrientationIsChiTimesPhiPsiBitForBit)
{
    const float angles[][3] = {{0, 0, 0}, {37 * Degree, -52 * Degree, 121 * Degree}, {0, 90 * Degree, 0},
                               {3.0f, 1.1f, -2.4f}, {-0.7f, 2.9f, 0.4f}};
    for (const auto& a : angles) {
        const float cphi = std::cos(a[0]), sphi = std::sin(a[0]);
        const float cchi = std::cos(a[1]), schi = std::sin(a[1]);
        const float cpsi = std::cos(a[2]), spsi = std::sin(a[2]);
        const CrystMatrix<float> rphi = Matrix(cphi, -sphi, 0, sphi, cphi, 0, 0, 0, 1);
        const CrystMatrix<float> rchi = Matrix(cchi, 0, -schi, 0, 1, 0, schi, 0, cchi);
        const CrystMatrix<float> rpsi = Matrix(1, 0, 0, 0, cpsi, -spsi, 0, spsi, cpsi);
        const CrystMatrix<float> expected = MatrixProduct(rchi, MatrixProduct(rphi, rpsi));
        Matrix3 m;
        OrientationMatrix(a[0], a[1], a[2], m);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const float e = expected(i, j);
                EXPECT_EQ(std::memcmp(&m[i][j], &e, sizeof(float)), 0) << i << j;
            }
    }
}

TEST(ZMatrixGeometryTest, ChiTurnsXTowardsPlusZ)
{
    // The saved orientations depend on this sense, the opposite of the
    // usual rotation about y.
    Matrix3 m;
    OrientationMatrix(0, 30 * Degree, 0, m);
    const Point3 p = Rotate(m, {1, 0, 0});
    EXPECT_NEAR(p.x, std::cos(30 * Degree), 1e-7);
    EXPECT_EQ(p.y, 0);
    EXPECT_NEAR(p.z, std::sin(30 * Degree), 1e-7);
}

float Uniform(float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(NextRandom()) / static_cast<float>(RandomMax);
}

Point3 RandomPoint(float range) { return {Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)}; }

Vec ToVec(const Point3& p) { return {p.x, p.y, p.z}; }

// A bond angle outside the shortcut band.
float RandomTheta()
{
    for (;;) {
        const float theta = Uniform(0.001f, Pi - 0.001f);
        if (std::fabs(std::cos(theta)) < 0.999999f) return theta;
    }
}

TEST(ZMatrixGeometryTest, PlacedRowsKeepTheirGeometryInEveryBranch)
{
    SeedRandom(20240607);
    int branches[3] = {0, 0, 0};
    int torsionsChecked = 0;
    for (int i = 0; i < 20000; ++i) {
        SCOPED_TRACE(i);
        const Point3 b = RandomPoint(10);
        Point3 a = RandomPoint(10);
        Point3 d = RandomPoint(10);
        float theta = RandomTheta();
        const float length = Uniform(0.5f, 5);
        const float phi = Uniform(-Pi, Pi);
        ZRowBranch expected = ZRowBranch::Plain;
        bool expectKnown = false;
        switch (i % 8) {
        case 1: { // u along +z or -z
            const float s = Uniform(0.3f, 3) * (i % 16 == 1 ? 1 : -1);
            a = {b.x, b.y, b.z + s};
            expected = ZRowBranch::Swapped, expectKnown = true;
            break;
        }
        case 2: { // u along x and shorter than 0.1 A: the exchange is undone
            const float s = Uniform(0.001f, 0.099f) * (i % 16 == 2 ? 1 : -1);
            a = {b.x + s, b.y, b.z};
            expected = ZRowBranch::Plain, expectKnown = true;
            break;
        }
        case 3: // the dihedral row is the bond row
            d = b;
            break;
        case 4: { // the dihedral row on the line of u
            const float t = Uniform(-2, 2);
            d = {b.x + t * (a.x - b.x), b.y + t * (a.y - b.y), b.z + t * (a.z - b.z)};
            break;
        }
        case 5: // within 1e-7 of 0 or pi
            theta = i % 16 == 5 ? Uniform(0, 1e-7f) : Pi - Uniform(0, 1e-7f);
            expected = ZRowBranch::Shortcut, expectKnown = true;
            break;
        case 6: // u near z, off it by less than 0.1 A
            a = {b.x + Uniform(-0.06f, 0.06f), b.y + Uniform(-0.06f, 0.06f), b.z + Uniform(0.5f, 2)};
            expected = ZRowBranch::Swapped, expectKnown = true;
            break;
        default:
            break;
        }
        const PlacedRow placed = PlaceZRow(b, a, d, length, theta, phi);
        const Point3& p = placed.position;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (expectKnown) {
            EXPECT_EQ(placed.branch, expected);
        }
        ++branches[static_cast<int>(placed.branch)];

        const Vec pj = ToVec(p), pb = ToVec(b), pa = ToVec(a), pd = ToVec(d);
        EXPECT_NEAR(Distance(pj, pb), length, 1e-4);
        EXPECT_NEAR(BondAngle(pj, pb, pa), theta, 1e-4);
        // The torsion is defined when the row and the dihedral row stand off
        // the axis through the bond and angle rows.
        const Vec axis = pa - pb;
        const double offAxis = Norm(Cross(pd - pb, axis)) / Norm(axis);
        if (placed.branch != ZRowBranch::Shortcut && offAxis > 0.05 && length * std::sin(theta) > 0.05) {
            EXPECT_LT(AngleDifference(Torsion(pj, pb, pa, pd), phi), 1e-4);
            ++torsionsChecked;
        }
    }
    EXPECT_GT(branches[0], 1000);
    EXPECT_GT(branches[1], 10000);
    EXPECT_GT(branches[2], 4000);
    EXPECT_GT(torsionsChecked, 10000);
}

TEST(ZMatrixGeometryTest, DegenerateReferencesStayFinite)
{
    // Bond and angle rows at one place count as u along +x; a dihedral row
    // on the axis leaves the reference to u alone, as the g = 0 case says:
    // for u along +x the row goes to b + (L cos t, L sin t cos p, -L sin t sin p).
    const float theta = 100 * Degree, phi = 35 * Degree, length = 1.4f;
    const Point3 expected = {length * std::cos(theta), length * std::sin(theta) * std::cos(phi),
                             -length * std::sin(theta) * std::sin(phi)};
    const Point3 origin = {0, 0, 0};
    for (const Point3& angleRow : {origin, Point3{1e-7f, 0, 0}, Point3{2, 0, 0}}) {
        const PlacedRow placed = PlaceZRow(origin, angleRow, origin, length, theta, phi);
        EXPECT_EQ(placed.branch, ZRowBranch::Plain);
        EXPECT_NEAR(placed.position.x, expected.x, 1e-6);
        EXPECT_NEAR(placed.position.y, expected.y, 1e-6);
        EXPECT_NEAR(placed.position.z, expected.z, 1e-6);
    }
    // Everything at one place, straight angle: still finite.
    const PlacedRow straight = PlaceZRow(origin, origin, origin, 0, Pi, 1);
    EXPECT_EQ(straight.branch, ZRowBranch::Shortcut);
    EXPECT_TRUE(std::isfinite(straight.position.x));
}

} // namespace
