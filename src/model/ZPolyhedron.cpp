/*
 * Turns a table entry for an ideal shape into Z-matrix rows: the centre as row 0, a dummy axis row
 * where the shape needs one, then the ligands. The faces for the drawing are copied from the same
 * entry, and the limits are narrowed last, once the rows have their parameters.
 */
#include "model/ZPolyhedron.h"

#include "model/PolyhedronShapes.h"
#include "model/ScatteringPower.h"
#include "refinable/RefParType.h"
#include "refinable/TesseraException.h"

#include <cmath>

namespace Tessera {

ZPolyhedron::ZPolyhedron(long type, Crystal& crystal, float x, float y, float z,
                         const std::string& name, ScatteringPower& centralPower,
                         ScatteringPower& ligandPower, float distance, float /*ligandOccupancy*/,
                         float phi, float chi, float psi)
    : ZScatterer(name, crystal, x, y, z, phi, chi, psi), polyhedronType(static_cast<int>(type))
{
    const std::string centralName = name + "_" + centralPower.GetName();
    const std::string ligandPrefix = name + "_" + ligandPower.GetName();
    const PolyhedronShape* shape = FindPolyhedronShape(type);
    if (shape == nullptr) throw TesseraException("ZPolyhedron::ZPolyhedron():Unknown Polyhedra type !");
    // NaN would give NaN coordinates, 0 every ligand on the centre and a
    // negative distance an inverted body.
    if (!(std::isfinite(distance) && distance > 0))
        throw TesseraException("ZPolyhedron::ZPolyhedron(): the distance must be a positive number");

    AddAtom(centralName, &centralPower, 0, 0, 0, 0, 0, 0, 1);
    // The table's angle and dihedral rows are plain row indices that count this dummy, so it has
    // to come before the ligands.
    if (shape->hasAxisRow) AddAtom(name + "_X", nullptr, 0, 1.0f, 0, 0, 0, 0, shape->axisOccupancy);
    for (const PolyhedronLigandRow& row : shape->ligands)
        AddAtom(ligandPrefix + row.suffix, &ligandPower, 0, distance, row.angleRow, row.angle,
                row.dihedralRow, row.dihedral, 1);
    if (!shape->faces.empty()) faceTable_.Resize(int(shape->faces.size()), 3);
    // Each face is one table row of three row indices.
    for (std::size_t f = 0; f < shape->faces.size(); ++f)
        for (int k = 0; k < 3; ++k) faceTable_(long(f), k) = shape->faces[f][std::size_t(k)];

    // These replace the wide defaults of AddAtom: a ligand at 2.0 A may range from 1.8 to 2.2 A,
    // and angles by 0.2 rad, about 11.5 degrees.
    SetRelativeLimitsByType(ParTypeBondLength, -0.2f, 0.2f);
    SetRelativeLimitsByType(ParTypeBondAngle, -0.2f, 0.2f);
    SetRelativeLimitsByType(ParTypeDihedralAngle, -0.2f, 0.2f);
}

ZPolyhedron::~ZPolyhedron() = default;

ZScatterer* ZPolyhedron::Clone() const
{
    // The molecule's copy raises before anything is built.
    return ZScatterer::Clone();
}

} // namespace Tessera
