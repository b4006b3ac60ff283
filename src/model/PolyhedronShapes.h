#pragma once
// The eleven ideal coordination shapes, written as Z-matrix tables. Every row
// after the centre (and after the axis row, for the shapes that have one) is a
// ligand bonded to the centre, row 0, at the polyhedron's distance; its angle
// is the angle at the centre between the ligand and its angle row.
#include <array>
#include <span>

namespace Tessera {

struct PolyhedronLigandRow {
    // Appended to the ligand power's name to give the row's name.
    const char* suffix;
    int angleRow;
    // Radians, single precision.
    float angle;
    int dihedralRow;
    float dihedral;
};

struct PolyhedronShape {
    // Row 1 is then a dummy of length 1 that the ligand angles are measured from.
    bool hasAxisRow;
    float axisOccupancy;
    std::span<const PolyhedronLigandRow> ligands;
    // Triangles of row indices that the drawing fills; empty for most shapes.
    std::span<const std::array<long, 3>> faces;
};

// The shape of a polyhedron type 0-10; null for any other type.
const PolyhedronShape* FindPolyhedronShape(long type);

} // namespace Tessera
