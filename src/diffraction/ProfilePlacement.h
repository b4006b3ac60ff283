#pragma once
// Adding one sampled peak profile onto a powder pattern's grid.
#include "vector/CrystVector.h"

namespace Tessera {

// Adds intensity x row(k) to calc(center - halfWidth + k) for k = 0 .. 2
// halfWidth, skipping the points below 0 and at or beyond the end of calc.
// When the window starts at or beyond the last point nothing is added and
// the result is false; otherwise it is true (even when no column landed).
bool AddProfileRow(CrystVector<float>& calc, const float* row, long halfWidth, long center,
                   float intensity);

} // namespace Tessera
