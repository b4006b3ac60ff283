/*
 * Turns component positions into fixed-point symmetry images near the asymmetric unit, then into a
 * table of squared distances. Begin stores the group and works out the limits, Add runs once for
 * each component index from 0 to componentCount - 1, and FillSquaredDistances then reads the
 * images and references they left. Begin empties the images but only resizes the references, so
 * the table is valid only after every index has had its Add. The group is held by pointer and must
 * live until the last Add.
 */
#include "model/FixedPointImages.h"

#include "model/SpaceGroup.h"
#include "vector/FloatToInteger.h"

#include <algorithm>
#include <cmath>

namespace Tessera {
namespace {

int32_t ToFixedPoint(float v) { return static_cast<int32_t>(TruncateToLong(v * FixedPointScale)); }

} // namespace

int32_t ReducedFixedPoint(float v)
{
    const float shifted = v + 8;
    // The mask folds a fractional part that rounds up to 1 back onto 0.
    return ToFixedPoint(shifted - std::floor(shifted)) & 0x3FFF;
}

int32_t UnreducedFixedPoint(float v) { return ToFixedPoint(v); }

void FixedPointImages::Begin(const SpaceGroup& group, float margin, const float reciprocalLengths[3],
                             int componentCount)
{
    group_ = &group;
    const AsymmetricUnit& unit = group.GetAsymmetricUnit();
    const float bounds[3] = {unit.GetXMax(), unit.GetYMax(), unit.GetZMax()};
    filtering_ = bounds[0] * bounds[1] * bounds[2] < 0.6f;
    for (int axis = 0; axis < 3; ++axis) {
        // A reach of a whole cell edge already keeps every image; capping it
        // there keeps the limits inside 32 bits for any margin.
        const float reach = std::min(margin * reciprocalLengths[axis], 1.0f);
        // With a reach of 0.2 and a bound of 0.5, upper is 11468 and lower is 13107, so an image
        // from 11468 to 13107 on this axis is dropped. Images above lower stay because they are
        // close to the box across the cell edge.
        upper_[axis] = ToFixedPoint(reach + bounds[axis]);
        lower_[axis] = ToFixedPoint(1 - reach);
        box_[axis] = ToFixedPoint(bounds[axis]);
    }
    // Three floats per position, counted with the same two flags that Add passes to
    // ExpandSymmetricPositions; change both calls together or the buffer no longer fits.
    expansion_.resize(3 * static_cast<size_t>(group.GetSymmetricCount(false, false)));
    for (int axis = 0; axis < 3; ++axis) {
        images_[axis].clear();
        references_[axis].resize(componentCount);
    }
    imageComponent_.clear();
}

void FixedPointImages::Add(int index, float x, float y, float z)
{
    int32_t reference[3] = {UnreducedFixedPoint(x), UnreducedFixedPoint(y), UnreducedFixedPoint(z)};
    const int count = group_->ExpandSymmetricPositions(x, y, z, false, false, expansion_.data());
    for (int i = 0; i < count; ++i) {
        const float* position = &expansion_[3 * i];
        const int32_t image[3] = {ReducedFixedPoint(position[0]), ReducedFixedPoint(position[1]),
                                  ReducedFixedPoint(position[2])};
        if (filtering_ && !NearUnit(image)) continue;
        for (int axis = 0; axis < 3; ++axis) images_[axis].push_back(image[axis]);
        imageComponent_.push_back(index);
        // A later image inside the box overwrites an earlier one. If none is inside, the unreduced
        // start position stays, which is harmless because NearestImageDifference removes whole
        // cells.
        if (filtering_ && InsideUnit(image))
            for (int axis = 0; axis < 3; ++axis) reference[axis] = image[axis];
    }
    for (int axis = 0; axis < 3; ++axis) references_[axis][index] = reference[axis];
}

bool FixedPointImages::NearUnit(const int32_t image[3]) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (image[axis] >= upper_[axis] && image[axis] <= lower_[axis]) return false;
    return true;
}

bool FixedPointImages::InsideUnit(const int32_t image[3]) const
{
    // No lower bound is tested: the box starts at 0 and reduced images are never negative.
    return image[0] <= box_[0] && image[1] <= box_[1] && image[2] <= box_[2];
}

void FixedPointImages::FillSquaredDistances(const CrystMatrix<float>& orthonormalisation,
                                            CrystMatrix<float>& table) const
{
    const CrystMatrix<float>& m = orthonormalisation;
    const float m00 = m(0, 0), m01 = m(0, 1), m02 = m(0, 2), m11 = m(1, 1), m12 = m(1, 2), m22 = m(2, 2);
    const int rows = GetImageCount();
    const int columns = static_cast<int>(references_[0].size());
    const int32_t* rx = references_[0].data();
    const int32_t* ry = references_[1].data();
    const int32_t* rz = references_[2].data();
    float* out = table.GetDataPointer();
    for (int j = 0; j < rows; ++j, out += columns) {
        const int32_t ix = images_[0][j], iy = images_[1][j], iz = images_[2][j];
        for (int k = 0; k < columns; ++k) {
            // An image at 16000 and a reference at 100 differ by 15900, which wraps to -484, the
            // short way round the cell.
            const auto dx = static_cast<float>(NearestImageDifference(ix, rx[k]));
            const auto dy = static_cast<float>(NearestImageDifference(iy, ry[k]));
            const auto dz = static_cast<float>(NearestImageDifference(iz, rz[k]));
            const float cx = m00 * dx + m01 * dy + m02 * dz;
            const float cy = m11 * dy + m12 * dz;
            const float cz = m22 * dz;
            // The differences are still in fixed-point units, so the square is divided by the
            // scale squared, once per pair.
            out[k] = (cx * cx + cy * cy + cz * cz) / (float(FixedPointScale) * float(FixedPointScale));
        }
    }
}

} // namespace Tessera
