#pragma once
// Interpolation of background points onto a regular 2theta grid. The grid
// angle starts at gridMin and grows by gridStep once per grid point in single
// precision, as the pattern sums do, so that the values line up exactly with
// the points the rest of the calculation uses.
#include "vector/CrystVector.h"

namespace Tessera {

// Straight segments between consecutive points, in the given order, extended
// beyond the first and last points. The segment moves on by at most one point
// per grid point, so with points denser than the grid it lags behind the
// angle. Segments of zero length are skipped (the later point counts); one
// point gives a constant, none gives zeros. out is resized to gridCount.
void InterpolateLinear(const CrystVector<float>& x, const CrystVector<float>& y, float gridMin,
                       float gridStep, int gridCount, CrystVector<float>& out);

// Clamped cubic spline through the points sorted by x (of points sharing an x
// the later one counts), with the end slopes of the first and last segments,
// extended as straight lines with those slopes. Falls back to the linear
// interpolation above with fewer than three distinct abscissas.
void InterpolateSpline(const CrystVector<float>& x, const CrystVector<float>& y, float gridMin,
                       float gridStep, int gridCount, CrystVector<float>& out);

} // namespace Tessera
