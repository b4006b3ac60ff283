#pragma once
// A coordination polyhedron (a central atom and its ligands) built as a
// Z-matrix molecule with one of eleven ideal shapes, whose bond lengths and
// angles may move only a little around their ideal values. Everything else is
// the molecule's: it is saved, loaded and shown as a plain molecule.
#include "model/ZScatterer.h"

#include <string>

namespace Tessera {

class Crystal;
class ScatteringPower;

class ZPolyhedron : public ZScatterer {
public:
    // Types: 0 tetrahedron, 1 octahedron, 2 square plane, 3 square prism,
    // 4 square antiprism, 5 nine and 6 ten ligands, 7 trigonal prism,
    // 8 tricapped trigonal prism, 9 icosahedron, 10 triangle plane. Position
    // fractional, distance in Angstrom, angles in radians. The ligand
    // occupancy is ignored: every ligand row has occupancy 1. Raises for
    // another type or a distance that is not a positive number. The caller
    // adds the polyhedron to the crystal.
    ZPolyhedron(long type, Crystal& crystal, float x, float y, float z, const std::string& name,
                ScatteringPower& centralPower, ScatteringPower& ligandPower, float distance,
                float ligandOccupancy, float phi, float chi, float psi);
    ~ZPolyhedron() override;
    // Always raises: a molecule cannot be copied.
    ZScatterer* Clone() const override;

    long GetPolyhedronType() const { return polyhedronType; }

private:
    int polyhedronType;
};

} // namespace Tessera
