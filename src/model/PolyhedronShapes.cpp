/*
 * Builds the eleven coordination shapes as Z-matrix rows on the first look-up and afterwards hands
 * out pointers into that one table. The constructor fills the ligand vectors first and then makes
 * the shapes, whose spans refer to those vectors, so no vector may grow or be replaced once the
 * final loop has run. Row numbers in the tables count the centre as 0; the first ligand is row 1,
 * or row 2 in a shape whose row 1 is the axis dummy.
 */
#include "model/PolyhedronShapes.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Tessera {

namespace {

float Degrees(double degrees)
{
    return static_cast<float>(degrees * 0.017453292519943295);
}

using Row = PolyhedronLigandRow;
using Face = std::array<long, 3>;

// Built in place once: the shapes' spans point into the ligand vectors.
struct ShapeTables {
    ShapeTables();
    // A copied table would hold spans that still point into the vectors of its source.
    ShapeTables(const ShapeTables&) = delete;
    ShapeTables& operator=(const ShapeTables&) = delete;

    std::array<std::vector<Row>, 11> ligands;
    std::array<PolyhedronShape, 11> shapes;
};

ShapeTables::ShapeTables()
{
    // Tetrahedral and icosahedral angles, computed in double and kept as floats.
    const float t = static_cast<float>(2 * std::asin(std::sqrt(2.0 / 3.0)));
    // About 63.43 degrees, the angle at the centre between neighbouring icosahedron vertices; t
    // above is about 109.47 degrees.
    const float u = static_cast<float>(std::acos(std::sqrt(0.2)));
    const float d0 = 0, d45 = Degrees(45), d60 = Degrees(60), d70 = Degrees(70),
                d72 = Degrees(72), d90 = Degrees(90), d120 = Degrees(120),
                d135 = Degrees(135), d144 = Degrees(144), d145 = Degrees(145),
                d180 = Degrees(180), d225 = Degrees(225), d270 = Degrees(270),
                d315 = Degrees(315), d55 = Degrees(55);
    // The lower triangle of the trigonal prism mirrors the upper one exactly.
    const float d125 = static_cast<float>(std::numbers::pi - double(d55));

    auto& l = ligands;
    l[0] = {{"1", 0, d0, 0, d0}, {"2", 1, t, 0, d0}, {"3", 1, t, 2, d120}, {"4", 1, t, 2, -d120}};
    l[1] = {{"1", 0, d0, 0, d0},    {"2", 1, d90, 0, d0},   {"3", 1, d90, 2, d90},
            {"4", 1, d90, 2, -d90}, {"5", 1, d90, 2, d180}, {"6", 1, d180, 2, d0}};
    l[2] = {{"1", 1, d90, 0, d0}, {"2", 1, d90, 2, d90}, {"3", 1, d90, 2, d180},
            {"4", 1, d90, 2, -d90}};
    // Shared by types 3 and 4, which both have an axis row: angles are measured from row 1, and
    // dihedrals from row 2, the ligand with suffix 1.
    const std::vector<Row> upperSquare = {{"1", 1, d45, 0, d0}, {"2", 1, d45, 2, d90},
                                          {"3", 1, d45, 2, d180}, {"4", 1, d45, 2, -d90}};
    l[3] = upperSquare;
    l[3].insert(l[3].end(), {{"5", 1, d135, 2, d0}, {"6", 1, d135, 2, d90},
                             {"7", 1, d135, 2, d180}, {"8", 1, d135, 2, d270}});
    l[4] = upperSquare;
    // The lower square is turned by 45 degrees against the upper one, where type 3 keeps the two
    // aligned.
    l[4].insert(l[4].end(), {{"5", 1, d135, 2, d45}, {"6", 1, d135, 2, d135},
                             {"7", 1, d135, 2, d225}, {"8", 1, d135, 2, d315}});
    // There is no axis row here: the ligand with suffix 0 is row 1 and takes its place as the
    // direction the other angles are measured from.
    l[5] = {{"0", 0, d0, 0, d0},     {"1", 1, d70, 0, d0},    {"2", 1, d70, 2, d90},
            {"3", 1, d70, 2, d180},  {"4", 1, d70, 2, -d90},  {"5", 1, d145, 2, d0},
            {"6", 1, d145, 2, d90},  {"7", 1, d145, 2, d180}, {"8", 1, d145, 2, d270}};
    l[6] = {{"0", 0, d0, 0, d0},     {"1", 1, d60, 0, d0},    {"2", 1, d60, 2, d90},
            {"3", 1, d60, 2, d180},  {"4", 1, d60, 2, -d90},  {"5", 1, d120, 2, d0},
            {"6", 1, d120, 2, d90},  {"7", 1, d120, 2, d180}, {"8", 1, d120, 2, d270},
            {"9", 1, d180, 2, d0}};
    l[7] = {{"0", 1, d55, 0, d0},   {"1", 1, d55, 2, d120},  {"2", 1, d55, 2, -d120},
            {"3", 1, d125, 2, d0},  {"4", 1, d125, 2, d120}, {"5", 1, d125, 2, -d120}};
    l[8] = l[7];
    // Dihedrals of 180, 60 and -60 fall midway between the prism's 0, 120 and -120, so each added
    // ligand sits outside a rectangular side.
    l[8].insert(l[8].end(),
                {{"6", 1, d90, 2, d180}, {"7", 1, d90, 2, d60}, {"8", 1, d90, 2, -d60}});
    // Row 7 is opposite row 1 and carries the second ring of five. Row 8 is set at 180 degrees
    // from row 3, which staggers the rings by 36 degrees, and rows 9 to 12 follow from row 8 in
    // steps of 72.
    l[9] = {{"0", 0, d0, 0, d0},    {"1", 1, u, 1, d0},     {"2", 1, u, 2, d72},
            {"3", 1, u, 2, d144},   {"4", 1, u, 2, -d144},  {"5", 1, u, 2, -d72},
            {"6", 1, d180, 0, d0},  {"7", 7, u, 3, d180},   {"8", 7, u, 8, d72},
            {"9", 7, u, 8, d144},   {"10", 7, u, 8, -d144}, {"11", 7, u, 8, -d72}};
    l[10] = {{"1", 1, d90, 0, d0}, {"2", 1, d90, 2, d120}, {"3", 1, d90, 2, -d120}};

    static const Face tetrahedronFaces[] = {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}};
    // Rows 1 and 6, 2 and 5, and 3 and 4 are opposite pairs; each face takes one row from each
    // pair, giving 2 x 2 x 2 = 8 triangles.
    static const Face octahedronFaces[] = {{1, 2, 3}, {1, 2, 4}, {1, 5, 3}, {1, 5, 4},
                                           {6, 2, 3}, {6, 2, 4}, {6, 5, 3}, {6, 5, 4}};
    for (std::size_t type = 0; type < shapes.size(); ++type) {
        // This list must agree with the row numbers used in the tables above: a shape wrongly
        // marked would have its references shifted by one row.
        const bool axis = type == 2 || type == 3 || type == 4 || type == 7 || type == 8
                          || type == 10;
        const float axisOccupancy = (type == 7 || type == 8) ? 0.0f : 1.0f;
        std::span<const Face> faces;
        if (type == 0) faces = tetrahedronFaces;
        if (type == 1) faces = octahedronFaces;
        shapes[type] = {axis, axisOccupancy, l[type], faces};
    }
}

} // namespace

const PolyhedronShape* FindPolyhedronShape(long type)
{
    // Built once even when threads race to the first call, and kept until the program ends, so
    // callers may hold the returned pointer but do not own it.
    static const ShapeTables tables;
    if (type < 0 || type >= long(tables.shapes.size())) return nullptr;
    return &tables.shapes[std::size_t(type)];
}

} // namespace Tessera
