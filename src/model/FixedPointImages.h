#pragma once
// The symmetry images of a crystal's components near the asymmetric unit, in
// fixed-point fractional coordinates, and one reference position per
// component: the raw material of the crystal's distance table.
//
// Fixed point: 32-bit signed integers in units of 1/16384 of a cell edge, so
// that the nearest periodic image of a difference is its low 14 bits.
#include "vector/CrystMatrix.h"

#include <cstdint>
#include <vector>

namespace Tessera {

class SpaceGroup;

inline constexpr int32_t FixedPointScale = 16384;

// frac(v + 8) in fixed point, 0 to 16383.
int32_t ReducedFixedPoint(float v);
// v in fixed point, truncated toward zero and not reduced into the cell.
int32_t UnreducedFixedPoint(float v);

// image - reference reduced to the nearest periodic image, -8191 to 8192.
// Computed on the unsigned bits, which are those of two's complement.
inline int32_t NearestImageDifference(int32_t image, int32_t reference)
{
    const uint32_t bits = static_cast<uint32_t>(image) - static_cast<uint32_t>(reference);
    const auto d = static_cast<int32_t>(bits & 0x3FFFu);
    return d > 8192 ? d - FixedPointScale : d;
}

class FixedPointImages {
public:
    // Starts a new set of images for `componentCount` components. When the
    // asymmetric unit of `group` is small (volume below 0.6), only the images
    // within `margin` Angstrom of the asymmetric-unit box are kept, measured
    // per axis with the reciprocal lengths a*, b*, c*: a Cartesian distance r
    // never spans more than a* r along x, whatever the cell angles.
    void Begin(const SpaceGroup& group, float margin, const float reciprocalLengths[3], int componentCount);
    // Appends the kept images of component `index` at (x, y, z), in image
    // order, and sets its reference position: the last kept image inside the
    // asymmetric-unit box (upper bounds included), or (x, y, z) itself.
    void Add(int index, float x, float y, float z);

    int GetImageCount() const { return static_cast<int>(imageComponent_.size()); }
    int GetImageComponent(int j) const { return imageComponent_[j]; }
    int32_t GetImage(int j, int axis) const { return images_[axis][j]; }
    int32_t GetReference(int k, int axis) const { return references_[axis][k]; }

    // table(j, k) = squared distance in square Angstrom between image j and
    // the reference of component k, through the upper triangle of the
    // orthonormalisation matrix. table must be images x components.
    void FillSquaredDistances(const CrystMatrix<float>& orthonormalisation, CrystMatrix<float>& table) const;

private:
    // Below the upper limit or above the lower one on every axis.
    bool NearUnit(const int32_t image[3]) const;
    bool InsideUnit(const int32_t image[3]) const;

    const SpaceGroup* group_ = nullptr;
    bool filtering_ = false;
    // Per axis: keep an image below upper or above lower; inside the box at
    // or below box.
    int32_t upper_[3] = {};
    int32_t lower_[3] = {};
    int32_t box_[3] = {};
    // Reused between builds: one expansion, the kept images and the references.
    std::vector<float> expansion_;
    std::vector<int32_t> images_[3];
    std::vector<int> imageComponent_;
    std::vector<int32_t> references_[3];
};

} // namespace Tessera
