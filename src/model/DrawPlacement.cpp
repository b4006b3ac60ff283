/*
 * Computes where atoms, molecules, bonds, faces and the cell outline are drawn, as plain values.
 * Atoms and molecules share one path in fractional coordinates: bring an image into the cell, try
 * the 27 lattice translations, keep those inside the limits. Sticks, normals and the outline are
 * worked out in Cartesian coordinates, where the sign mirrors x. Nothing here changes shared
 * state, so the functions may be called in any order.
 */
#include "model/DrawPlacement.h"

#include "model/Crystal.h"
#include "model/SpaceGroup.h"

#include <cmath>

namespace Tessera {
namespace {

Point3 Cross(Point3 u, Point3 w) { return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x}; }

float Dot(Point3 u, Point3 w) { return u.x * w.x + u.y * w.y + u.z * w.z; }

Point3 Row(const CrystMatrix<float>& rows, int i) { return {rows(i, 0), rows(i, 1), rows(i, 2)}; }

// p is a copy that the conversion overwrites in place, so the caller's point stays fractional.
Point3 Cartesian(const Crystal& crystal, Point3 p)
{
    crystal.FractionalToCartesian(p.x, p.y, p.z);
    return p;
}

// Below these a bond has no length, and its axis of rotation none either.
constexpr float ShortestStick = 1e-6f;
constexpr float SmallestRelativeAxis = 1e-6f;

// The cell edges as pairs of fractional corners, in drawing order.
constexpr float CellEdges[12][2][3] = {
    {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 1, 1}}, {{0, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {1, 1, 0}},
    {{1, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 1}},
    {{1, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {0, 1, 1}}, {{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}},
};

} // namespace

const std::array<Point3, 27>& LatticeTranslations()
{
    // Filled once, on the first call; later calls return a reference to the same array.
    static const std::array<Point3, 27> translations = [] {
        std::array<Point3, 27> t;
        int n = 0;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = -1; z <= 1; ++z) t[n++] = {float(x), float(y), float(z)};
        return t;
    }();
    return translations;
}

float ReduceIntoUnitInterval(float v)
{
    // fmod keeps the sign of v, hence the correction: 2.25 gives 0.25, while -0.25 stays -0.25 and
    // becomes 0.75.
    v = std::fmod(v, 1.0f);
    return v < 0 ? v + 1 : v;
}

Point3 ReduceIntoUnitCell(Point3 p)
{
    return {ReduceIntoUnitInterval(p.x), ReduceIntoUnitInterval(p.y), ReduceIntoUnitInterval(p.z)};
}

std::vector<Point3> AtomSphereCentres(const SpaceGroup& group, Point3 position, bool onlyIndependent,
                                      const DrawLimits& limits)
{
    if (onlyIndependent) return {ReduceIntoUnitCell(position)};
    const CrystMatrix<float> images =
        group.GetSymmetricPositions(position.x, position.y, position.z, false, false, true);
    std::vector<Point3> centres;
    for (int i = 0; i < images.GetRowCount(); ++i) {
        // From inside the cell the translations reach coordinates from -1 to 2; limits wider than
        // that gain no further spheres.
        const Point3 image = ReduceIntoUnitCell(Row(images, i));
        for (const Point3& t : LatticeTranslations())
            if (limits.Contains(image + t)) centres.push_back(image + t);
    }
    return centres;
}

std::vector<MoleculeImage> MoleculeDrawnImages(const CrystMatrix<float>& row0Images, const DrawLimits& limits)
{
    std::vector<MoleculeImage> drawn;
    for (int k = 0; k < row0Images.GetRowCount(); ++k) {
        const Point3 image = Row(row0Images, k);
        // Kept as a shift, not applied per atom, so that all rows move together and the molecule
        // stays whole. An image at x = 1.25 has reduction -1, and translation 1 then gives shift
        // 0.
        const Point3 reduction = ReduceIntoUnitCell(image) - image;
        for (const Point3& t : LatticeTranslations()) {
            const Point3 shift = reduction + t;
            if (limits.Contains(image + shift)) drawn.push_back({k, shift});
        }
    }
    return drawn;
}

// The axis is d plus a +z vector of equal length, which bisects them, so a half turn swaps the
// two. For d = (3, 0, 4) the length is 5 and the axis (3, 0, 9), left unnormalised.
StickRotation BondStickRotation(Point3 d)
{
    const float length = std::sqrt(Dot(d, d));
    // The negated test also rejects a NaN length.
    if (!(length >= ShortestStick)) return {false, length, 0, {}};
    Point3 axis{d.x, d.y, d.z + length};
    // d along -z: the bisector vanishes, and any axis normal to z serves.
    if (std::sqrt(Dot(axis, axis)) < SmallestRelativeAxis * length) axis = {1, 0, 0};
    return {true, length, 180, axis};
}

Point3 FaceNormal(Point3 a, Point3 b, Point3 c, Point3 pivot, float sign)
{
    const Point3 n = Cross(a - b, a - c);
    const Point3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    // Makes the result independent of the order of the corners. A face whose plane holds the pivot
    // gives 0 and takes -1.
    const float outward = Dot(n, centroid - pivot) > 0 ? 1.0f : -1.0f;
    return {outward * sign * n.x, outward * n.y, outward * n.z};
}

CellOutline ComputeCellOutline(const Crystal& crystal, const DrawLimits& limits, float sign)
{
    const Point3 centre{(limits.xMin + limits.xMax) / 2, (limits.yMin + limits.yMax) / 2,
                        (limits.zMin + limits.zMax) / 2};
    const Point3 half = Cartesian(crystal, {0.5f, 0.5f, 0.5f});
    const Point3 twiceCentre = half + half;

    CellOutline outline;
    // The labels already have the limits' centre subtracted, while the edges below do not and rely
    // on centring.
    outline.labels = {Mirrored(Cartesian(crystal, {1.2f - centre.x, -centre.y, -centre.z}), sign),
                      Mirrored(Cartesian(crystal, {-centre.x, 1.2f - centre.y, -centre.z}), sign),
                      Mirrored(Cartesian(crystal, {-centre.x, -centre.y, 1.2f - centre.z}), sign)};
    const Point3 centreCartesian = Cartesian(crystal, centre);
    outline.centring = Mirrored({-centreCartesian.x, -centreCartesian.y, -centreCartesian.z}, sign);
    for (int e = 0; e < 12; ++e) {
        const float* f = CellEdges[e][0];
        const float* t = CellEdges[e][1];
        const Point3 from = Cartesian(crystal, {f[0], f[1], f[2]});
        const Point3 to = Cartesian(crystal, {t[0], t[1], t[2]});
        // The normal is twice the vector from the cell's centre to the edge's midpoint. In a cubic
        // cell of 10, the edge from the origin to (10, 0, 0) gets (0, -10, -10).
        outline.edges[e] = {Mirrored(from + to - twiceCentre, sign), Mirrored(from, sign), Mirrored(to, sign)};
    }
    return outline;
}

} // namespace Tessera
