#pragma once
// A point or vector of three floats: Cartesian Angstrom or fractional
// coordinates, as the user says.

namespace Tessera {

struct Point3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

} // namespace Tessera
