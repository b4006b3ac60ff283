#pragma once
// The geometry of Z-matrix molecules, on plain floats: the orientation matrix
// of a molecule and the placement of one Z-matrix row from the three rows it
// refers to. Everything is computed in single precision, in a fixed order, so
// that a molecule lands on the same coordinates bit for bit on every run.

#include "model/Point3.h"

namespace Tessera {

using Matrix3 = float[3][3];

// M = Rchi (Rphi Rpsi), angles in radians, with c and s the cosine and sine:
// Rphi = (c, -s, 0; s, c, 0; 0, 0, 1) about z, Rchi = (c, 0, -s; 0, 1, 0;
// s, 0, c) about y (saved orientations depend on this sense), and
// Rpsi = (1, 0, 0; 0, c, -s; 0, s, c) about x. Each product sums in float over
// k = 0, 1, 2, as MatrixProduct does. Allocates nothing.
void OrientationMatrix(float phi, float chi, float psi, Matrix3& m);

// M p, summed in index order.
Point3 Rotate(const Matrix3& m, const Point3& p);

// Which way PlaceZRow placed the row.
enum class ZRowBranch {
    // The bond angle is 0 or pi to within |cos| >= 0.999999: the row lies on
    // the line through the bond and angle rows and the dihedral is not used.
    Shortcut,
    Plain,
    // The bond-to-angle-row vector is within 0.1 A of the z axis, so the
    // placement ran in a frame whose x and z axes are exchanged.
    Swapped,
};

struct PlacedRow {
    Point3 position;
    ZRowBranch branch = ZRowBranch::Plain;
};

// The position of a row at distance `length` from `bond`, with the bond angle
// `theta` at `bond` towards `angle` and the torsion `phi` of (row, bond,
// angle, dihed), angles in radians. Always finite for finite input: bond and
// angle rows closer than 1e-6 A count as lying along +x, and a dihedral row on
// the line through the bond and angle rows measures the torsion from a
// reference fixed by that line alone.
PlacedRow PlaceZRow(const Point3& bond, const Point3& angle, const Point3& dihed, float length,
                    float theta, float phi);

} // namespace Tessera
