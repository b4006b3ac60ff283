#pragma once
// A box [0, xMax) x [0, yMax) x [0, zMax) in fractional coordinates whose
// symmetry images cover the whole unit cell of a space group.

namespace Tessera {

class SpaceGroup;

class AsymmetricUnit {
public:
    // The full cell.
    AsymmetricUnit() = default;

    // Searches the smallest covering box among edges 1/8 ... 1 on each axis.
    void FitToSpaceGroup(const SpaceGroup& group);

    float GetXMax() const { return xMax_; }
    float GetYMax() const { return yMax_; }
    float GetZMax() const { return zMax_; }

private:
    float xMin_ = 0;
    float xMax_ = 1;
    float yMin_ = 0;
    float yMax_ = 1;
    float zMin_ = 0;
    float zMax_ = 1;
};

}  // namespace Tessera
