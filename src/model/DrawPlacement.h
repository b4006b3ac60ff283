#pragma once
// Where the crystal model draws things, computed without any drawing: the
// symmetry images and lattice translations that fall inside the view's
// fractional limits, the rotation of a bond stick, the outward normal of a
// face and the outline of the unit cell. The DrawOpenGL bodies pass the
// results to the installed draw sink.
#include "model/DrawSink.h"
#include "vector/CrystMatrix.h"

#include <array>
#include <vector>

namespace Tessera {

class Crystal;
class SpaceGroup;

inline Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// (sign x, y, z): sign -1 mirrors through the plane x = 0.
inline Point3 Mirrored(Point3 p, float sign) { return {sign * p.x, p.y, p.z}; }

// The view's region in fractional coordinates.
struct DrawLimits {
    float xMin, xMax, yMin, yMax, zMin, zMax;

    // Strictly inside: a point on a limit is outside.
    bool Contains(Point3 p) const
    {
        return xMin < p.x && p.x < xMax && yMin < p.y && p.y < yMax && zMin < p.z && p.z < zMax;
    }
};

// The 27 lattice translations with components -1, 0 and 1, x slowest and z
// fastest: (-1, -1, -1), (-1, -1, 0), ..., (1, 1, 1).
const std::array<Point3, 27>& LatticeTranslations();

// The fractional part, plus 1 when it is negative.
float ReduceIntoUnitInterval(float v);
Point3 ReduceIntoUnitCell(Point3 p);

// Fractional centres of an atom's spheres. Only independent: the position
// brought into the cell, once, whatever the limits. Otherwise every distinct
// symmetry image, brought into the cell, moved by each lattice translation
// that leaves it strictly inside the limits.
std::vector<Point3> AtomSphereCentres(const SpaceGroup& group, Point3 position, bool onlyIndependent,
                                      const DrawLimits& limits);

// One drawn image of a molecule: every row's symmetry image number `image`
// moved by `shift` (fractional).
struct MoleculeImage {
    int image;
    Point3 shift;
};

// The images of a molecule to draw, from the symmetry images of its row 0
// (one row of x, y, z per image, duplicates kept). The shift brings row 0's
// image into the cell and then adds a lattice translation; an image is drawn
// for each translation that leaves row 0 strictly inside the limits.
std::vector<MoleculeImage> MoleculeDrawnImages(const CrystMatrix<float>& row0Images, const DrawLimits& limits);

// The rotation that turns a stick along +z onto the Cartesian vector d (from
// a row to its bond row, already mirrored): 180 degrees about the bisector of
// +z and d, or about x when d points along -z. No stick when d is shorter
// than 1e-6 Angstrom.
struct StickRotation {
    bool draw;
    float length;
    float degrees;
    Point3 axis;
};
StickRotation BondStickRotation(Point3 d);

// The normal given with the face (a, b, c) (Cartesian, not mirrored):
// (a - b) x (a - c), turned to point away from the pivot, then mirrored by sign.
Point3 FaceNormal(Point3 a, Point3 b, Point3 c, Point3 pivot, float sign);

// The unit cell as drawn, every x already multiplied by sign: the raster
// positions of the labels 'a', 'b' and 'c', the translation that centres the
// limits' box, and the twelve edges, each with the sum of its end points less
// twice the cell's centre as normal.
struct CellOutline {
    std::array<Point3, 3> labels;
    Point3 centring;
    std::array<LineSegment, 12> edges;
};
CellOutline ComputeCellOutline(const Crystal& crystal, const DrawLimits& limits, float sign);

} // namespace Tessera
