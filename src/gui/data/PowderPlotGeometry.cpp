/*
 * Maps pattern data to window pixels and back, and picks what the plot shows. FullRanges or
 * ZoomedRanges yields a PlotRanges, which the pixel functions and CurvePolylines then take
 * together with the client size. The functions keep no state, so they depend on their arguments
 * alone. The pixel functions divide by the widths of the ranges, which is why both range builders
 * pass theirs through Widen.
 */
#include "gui/data/PowderPlotGeometry.h"

#include "vector/FloatToInteger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tessera {

namespace {

constexpr int MaxTicks = 1000;
constexpr float RadianToDegree = 57.29578f;

// Makes an empty or inverted range one unit wide.
void Widen(float& low, float& high)
{
    // Written as a negation so that a NaN bound also counts as empty.
    if (!(high > low)) high = low + 1;
}

} // namespace

float TickStep(float a, float b)
{
    const float range = b - a;
    // The power of ten at or below a tenth of the range; the step is a whole multiple of it,
    // giving roughly 10 to 20 steps. A range of 250 gives p = 10 and floor(2.5) * 10 = 20. A zero
    // range ends as NaN, which Ticks rejects.
    const float p = std::pow(10.0f, std::floor(std::log10(range * 0.1f)));
    return std::floor(range / p * 0.1f) * p;
}

std::vector<float> Ticks(float a, float b)
{
    std::vector<float> ticks;
    const float step = TickStep(a, b);
    if (!std::isfinite(step) || step == 0) return ticks;
    // The first tick can lie below a: for 3 to 253 the step is 20 and the ticks run 0, 20, ...
    // 240.
    for (float t = std::floor(a / step) * step; t < b && int(ticks.size()) < MaxTicks; t += step) {
        ticks.push_back(t);
        // At large magnitudes a small step is lost in float rounding and t would stop advancing.
        if (t + step == t) break;
    }
    return ticks;
}

long PixelCoordinate(float value)
{
    return std::clamp(TruncateToLong(value), -PlotCoordinateLimit, PlotCoordinateLimit);
}

long IntensityPixel(float intensity, const PlotRanges& ranges, int h)
{
    const float bottom = float(h - PlotMargin);
    // Window y grows downward, so iMin lands on the bottom margin and iMax on the top one. With h
    // = 500 and a range of 0 to 100, intensity 25 gives 450 - 25 * 400 / 100 = 350.
    return PixelCoordinate(bottom - (intensity - ranges.iMin) * float(h - 2 * PlotMargin) /
                                        (ranges.iMax - ranges.iMin));
}

long TwoThetaPixel(float twoTheta, const PlotRanges& ranges, int w)
{
    // Only the left side has a margin: tMin maps to 50 and tMax to w.
    return PixelCoordinate((twoTheta - ranges.tMin) * float(w - PlotMargin) / (ranges.tMax - ranges.tMin) +
                           float(PlotMargin));
}

long PointPixel(long i, const PlotRanges& ranges, int w)
{
    // 64 bits: a million points times a wide window overflow 32.
    const long long product = static_cast<long long>(i - ranges.first) * (w - PlotMargin);
    // Dividing by the count, not the count less one, leaves the last point one spacing short of
    // the right edge. For points 0 to 99 and w = 650, point 99 is at 644.
    const long n = ranges.last - ranges.first + 1;
    return PixelCoordinate(float(product) / float(n) + float(PlotMargin));
}

float TwoThetaAt(long x, const PlotRanges& ranges, int w)
{
    return float(x - PlotMargin) * (ranges.tMax - ranges.tMin) / float(w - PlotMargin) + ranges.tMin;
}

float IntensityAt(long y, const PlotRanges& ranges, int h)
{
    return float(h - PlotMargin - y) * (ranges.iMax - ranges.iMin) / float(h - 2 * PlotMargin) + ranges.iMin;
}

CrystVector<float> TwoThetaAxisInDegrees(long count, float first, float step)
{
    CrystVector<float> axis(count);
    // Multiplying by the index keeps rounding errors from adding up along the axis.
    for (long i = 0; i < count; ++i) axis(i) = float(first + float(i) * step) * RadianToDegree;
    return axis;
}

PlotRanges FullRanges(const CrystVector<float>& obs, const CrystVector<float>& calc,
                      const CrystVector<float>& axis)
{
    PlotRanges ranges;
    // Infinite starting values let the first finite point replace them; a curve without one leaves
    // them, and they become 0 below.
    float calcMin = INFINITY, calcMax = -INFINITY, obsMin = INFINITY, obsMax = -INFINITY;
    for (long i = 0; i < calc.GetElementCount(); ++i)
        if (std::isfinite(calc(i))) calcMin = std::min(calcMin, calc(i)), calcMax = std::max(calcMax, calc(i));
    for (long i = 0; i < obs.GetElementCount(); ++i)
        if (std::isfinite(obs(i))) obsMin = std::min(obsMin, obs(i)), obsMax = std::max(obsMax, obs(i));
    // The calculated curve first; the observed one replaces a bound it passes.
    ranges.iMax = calcMax;
    if (obsMax > ranges.iMax) ranges.iMax = obsMax;
    ranges.iMin = calcMin;
    if (obsMin < ranges.iMin) ranges.iMin = obsMin;
    if (!std::isfinite(ranges.iMin)) ranges.iMin = 0;
    if (!std::isfinite(ranges.iMax)) ranges.iMax = 0;
    // When both curves lie within -8 to -5, the minimum becomes 0, the maximum stays -5 and Widen
    // makes the range 0 to 1.
    if (ranges.iMin < 0) ranges.iMin = 0;
    Widen(ranges.iMin, ranges.iMax);

    float tMin = INFINITY, tMax = -INFINITY;
    for (long i = 0; i < axis.GetElementCount(); ++i)
        if (std::isfinite(axis(i))) tMin = std::min(tMin, axis(i)), tMax = std::max(tMax, axis(i));
    ranges.tMin = std::isfinite(tMin) ? tMin : 0;
    ranges.tMax = std::isfinite(tMax) ? tMax : 0;
    Widen(ranges.tMin, ranges.tMax);
    ranges.first = 0;
    ranges.last = axis.GetElementCount() - 1;
    return ranges;
}

std::optional<PlotRanges> ZoomedRanges(const PlotRanges& ranges, const CrystVector<float>& axis, float t0,
                                       float i0, float t, float i)
{
    const long count = axis.GetElementCount();
    if (count == 0) return std::nullopt;
    // A drag must span 0.3 degrees and 5% of iMax, so 100 when iMax is 2000. The negated tests
    // also refuse NaN.
    if (!(std::fabs(t - t0) >= 0.3f) || !(std::fabs(i - i0) >= std::fabs(0.05f * ranges.iMax)))
        return std::nullopt;
    if (!(std::max(i, i0) >= 0)) return std::nullopt;
    PlotRanges zoomed = ranges;
    zoomed.iMin = std::min(i, i0);
    zoomed.iMax = std::max(i, i0);
    zoomed.tMin = std::min(t, t0);
    zoomed.tMax = std::max(t, t0);
    Widen(zoomed.iMin, zoomed.iMax);
    // Relies on an ascending axis. For 10, 10.5, 11, 11.5, 12 and a drag from 10.6 to 11.2, first
    // is 2 and last is 3, the point just past the edge. A bound that no point reaches keeps its
    // index from the old ranges.
    bool firstFound = false;
    for (long k = 0; k < count; ++k) {
        if (!firstFound && axis(k) >= zoomed.tMin) {
            zoomed.first = k;
            firstFound = true;
        }
        if (axis(k) >= zoomed.tMax) {
            zoomed.last = k;
            break;
        }
    }
    zoomed.first = std::clamp(zoomed.first, 0L, count - 1);
    zoomed.last = std::clamp(zoomed.last, 0L, count - 1);
    return zoomed;
}

std::vector<std::vector<PlotPoint>> CurvePolylines(const CrystVector<float>& curve, const PlotRanges& ranges,
                                                   int w, int h)
{
    std::vector<std::vector<PlotPoint>> lines;
    const long end = std::min(ranges.last, long(curve.GetElementCount()) - 1);
    if (ranges.last - ranges.first + 1 < 2) return lines;
    std::vector<PlotPoint> line;
    auto close = [&] {
        // A lone point between two gaps makes no line and is dropped: 1, 2, NaN, 3, NaN, 4, 5
        // gives two lines.
        if (line.size() >= 2) lines.push_back(std::move(line));
        line.clear();
    };
    for (long i = std::max(ranges.first, 0L); i <= end; ++i) {
        if (!std::isfinite(curve(i))) {
            close();
            continue;
        }
        line.push_back({PointPixel(i, ranges, w), IntensityPixel(curve(i), ranges, h)});
    }
    close();
    return lines;
}

std::string PointerReadOut(float t, float i, long k)
{
    char text[128];
    std::snprintf(text, sizeof text, "2Theta=%6.2f    ,I=%12.2f.   pixel=#%ld", double(t), double(i), k);
    return text;
}

} // namespace Tessera
