#pragma once
// The arithmetic of the powder pattern plot, without a window: tick steps and
// tick lists, values to pixels, the full and the zoomed ranges and the text
// under the pointer. Everything is in single precision; pixel coordinates are
// truncated toward zero.
#include "vector/CrystVector.h"

#include <optional>
#include <string>
#include <vector>

namespace Tessera {

// Pixels between the plot area and the left, top and bottom window edges.
constexpr int PlotMargin = 50;
// The coordinate limit handed to the toolkit: a zoom can put values far
// outside the window.
constexpr long PlotCoordinateLimit = 1000000;

// What the plot shows: intensities from iMin (bottom) to iMax (top), 2theta
// in degrees from tMin to tMax, points first to last (both included).
struct PlotRanges {
    float iMin = 0;
    float iMax = 1;
    float tMin = 0;
    float tMax = 1;
    long first = 0;
    long last = -1;
};

struct PlotPoint {
    long x;
    long y;
};

// The step between ticks over [a, b]; 0 or not finite when no tick fits.
float TickStep(float a, float b);
// The ticks below b, from the multiple of the step at or below a; none when
// the step is 0 or not finite, at most 1000.
std::vector<float> Ticks(float a, float b);

// A float coordinate as a window coordinate: truncated toward zero, NaN as 0,
// kept within +-PlotCoordinateLimit.
long PixelCoordinate(float value);

// Positions in a client area of width w and height h.
long IntensityPixel(float intensity, const PlotRanges& ranges, int h);
long TwoThetaPixel(float twoTheta, const PlotRanges& ranges, int w);
// x of point i with the points first..last spread over the 2theta axis.
long PointPixel(long i, const PlotRanges& ranges, int w);
// The values under a window position.
float TwoThetaAt(long x, const PlotRanges& ranges, int w);
float IntensityAt(long y, const PlotRanges& ranges, int h);

// 2theta in degrees of `count` points from `first` by `step` (radians).
CrystVector<float> TwoThetaAxisInDegrees(long count, float first, float step);
// The whole pattern: intensities over the finite values of both curves (the
// minimum not below 0), the 2theta range of the axis, every point. A range of
// no width is widened to one unit.
PlotRanges FullRanges(const CrystVector<float>& obs, const CrystVector<float>& calc,
                      const CrystVector<float>& axis);
// The ranges after a drag from (t0, i0) to (t, i), or nothing when the
// rectangle is too small or wholly below intensity 0.
std::optional<PlotRanges> ZoomedRanges(const PlotRanges& ranges, const CrystVector<float>& axis, float t0,
                                       float i0, float t, float i);

// The polylines of one curve within the displayed points: a non-finite value
// breaks the curve, and points beyond the curve's own length are not drawn.
std::vector<std::vector<PlotPoint>> CurvePolylines(const CrystVector<float>& curve, const PlotRanges& ranges,
                                                   int w, int h);

// The status-bar text for 2theta t (degrees), intensity i and point k.
std::string PointerReadOut(float t, float i, long k);

} // namespace Tessera
