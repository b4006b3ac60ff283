/*
 * Adds one scaled peak row to a pattern, clipping the row to the grid at both ends.
 */
#include "diffraction/ProfilePlacement.h"

#include "diffraction/ScaledSums.h"

#include <algorithm>

namespace Tessera {

bool AddProfileRow(CrystVector<float>& calc, const float* row, long halfWidth, long center,
                   float intensity)
{
    const long pointCount = calc.GetElementCount();
    // Compared this way round so that no index arithmetic can overflow.
    if (center >= pointCount + halfWidth) return false;
    if (center < -halfWidth) return true;
    const long first = center - halfWidth;
    const long kBegin = std::max(0L, -first);
    // With 100 points, halfWidth 5 and center 2, first is -3, so columns 3 to 10 land on points 0
    // to 7.
    const long kEnd = std::min(2 * halfWidth, pointCount - 1 - first);
    if (kEnd >= kBegin) AddScaledFloat(calc.GetDataPointer() + first + kBegin, row + kBegin, intensity, kEnd - kBegin + 1);
    return true;
}

} // namespace Tessera
