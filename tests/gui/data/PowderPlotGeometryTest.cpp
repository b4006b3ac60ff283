// The plot's arithmetic without a window: ticks, pixels, ranges, zoom and the
// text under the pointer.
#include "gui/data/PowderPlotGeometry.h"
#include "gui/data/PowderPlotSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tessera;

namespace {

// The vector is sized once from the list and filled in order, so positions in the braces are point
// indices. NaN and infinity pass through unchanged.
CrystVector<float> Values(std::initializer_list<float> list)
{
    CrystVector<float> v(long(list.size()));
    long i = 0;
    for (float x : list) v(i++) = x;
    return v;
}

// 2theta from 10 to 29.9 degrees by 0.1, intensities 0..1000 shown.
struct ZoomCase {
    // One corner of the dragged rectangle is t0, i0 and the opposite one t, i. Neither pair has to
    // be sorted, since a drag may run in any direction.
    float t0, i0, t, i;
    bool zooms;
};

// Matches Axis200 and has to change with it: 200 points from 10 in steps of 0.1 end at 10 + 199 *
// 0.1 = 29.9, index 199.
PlotRanges Full1000()
{
    PlotRanges r;
    r.iMin = 0;
    r.iMax = 1000;
    r.tMin = 10;
    r.tMax = 29.9f;
    r.first = 0;
    r.last = 199;
    return r;
}

// Computes each value from its index instead of adding up steps, so rounding does not build up and
// 20 degrees falls on index 100, as the zoom tests expect.
CrystVector<float> Axis200()
{
    CrystVector<float> axis(200);
    for (long k = 0; k < 200; ++k) axis(k) = 10 + 0.1f * float(k);
    return axis;
}

} // namespace

TEST(PowderPlotGeometry, TicksOfARange)
{
    // The step is a tenth of the span, and the upper end gets no tick here: 0, 100 and so on up to
    // 900, which makes ten.
    const std::vector<float> intensity = Ticks(0, 1000);
    ASSERT_EQ(intensity.size(), 10u);
    for (std::size_t k = 0; k < intensity.size(); ++k) EXPECT_FLOAT_EQ(intensity[k], 100.0f * float(k));

    EXPECT_FLOAT_EQ(TickStep(10, 80), 7);
    // Ticks sit on multiples of the step, starting at or below the lower bound. For 10 to 80 the
    // step is 7, so they run from 7 to 77, eleven in all, and the first lies outside the range.
    const std::vector<float> twoTheta = Ticks(10, 80);
    ASSERT_EQ(twoTheta.size(), 11u);
    EXPECT_FLOAT_EQ(twoTheta.front(), 7);
    EXPECT_FLOAT_EQ(twoTheta.back(), 77);
}

// A loop that adds a step until it passes the end may never finish when the step is zero, NaN or
// too small to change the value. The limit of 1000 only bounds the count; exact results are fixed
// for the two cases below.
TEST(PowderPlotGeometry, DegenerateRangesEndTheTickLoop)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Near 1e9 neighbouring floats are 64 apart, so a step of 12.8 for the span of 128 is lost
    // when added. The other cases cover a zero span, NaN at either end, an infinite span and
    // reversed bounds.
    const struct {
        float a, b;
    } cases[] = {{5, 5}, {nan, 10}, {0, nan}, {1e9f, 1e9f + 128}, {-INFINITY, INFINITY}, {10, 0}};
    for (const auto& c : cases) EXPECT_LE(Ticks(c.a, c.b).size(), 1000u) << c.a << ".." << c.b;
    EXPECT_TRUE(Ticks(5, 5).empty());
    EXPECT_TRUE(Ticks(nan, 10).empty());
}

// The plot area spans x from 50 to 600 and y from 50 to 350, with intensity growing upwards.
// Intensity 500 of 1000 lands on 350 - 0.5 * 300 = 200, and 45 degrees on 50 + 35/70 * 550 = 325.
TEST(PowderPlotGeometry, PixelsInA600By400Window)
{
    PlotRanges r;
    r.iMin = 0;
    r.iMax = 1000;
    r.tMin = 10;
    r.tMax = 80;
    r.first = 0;
    r.last = 999;
    EXPECT_EQ(IntensityPixel(0, r, 400), 350);
    EXPECT_EQ(IntensityPixel(1000, r, 400), 50);
    EXPECT_EQ(IntensityPixel(500, r, 400), 200);
    EXPECT_EQ(TwoThetaPixel(10, r, 600), 50);
    EXPECT_EQ(TwoThetaPixel(45, r, 600), 325);
    EXPECT_EQ(TwoThetaPixel(7, r, 600), 26);  // the first tick lies left of the axis
    // Points are spaced by the number of points, not the number of gaps, so the last one stays
    // just inside the right edge.
    EXPECT_EQ(PointPixel(0, r, 600), 50);
    EXPECT_EQ(PointPixel(999, r, 600), 599);  // 50 + 999/1000 * 550
    // Fractions are cut towards zero. Converting NaN or an oversized float straight to an integer
    // is undefined in C++, so PixelCoordinate maps NaN to 0 and clamps large values to the limit
    // on either side.
    EXPECT_EQ(PixelCoordinate(-0.5f), 0);
    EXPECT_EQ(PixelCoordinate(-1.5f), -1);
    EXPECT_EQ(PixelCoordinate(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(PixelCoordinate(1e30f), PlotCoordinateLimit);
    EXPECT_EQ(PixelCoordinate(-1e30f), -PlotCoordinateLimit);
    // Back from pixels: the inverse of the mappings above.
    EXPECT_FLOAT_EQ(TwoThetaAt(325, r, 600), 45);
    EXPECT_FLOAT_EQ(IntensityAt(200, r, 400), 500);

    // Two million points over 3000 px: the index product needs 64 bits.
    PlotRanges many = r;
    // The product 1999999 * 3000 is about 6e9, beyond 32 bits. Divided by the 2000000 points it
    // gives 2999.9985, which is cut to 2999 and becomes 3049 with the margin.
    many.last = 1999999;
    EXPECT_EQ(PointPixel(1999999, many, 3050), 3049);
    EXPECT_EQ(PointPixel(1000000, many, 3050), 1550);
}

TEST(PowderPlotGeometry, FullRangesOverFiniteValues)
{
    // The start and step are in radians and the axis is in degrees, hence the factor 57.29578.
    const CrystVector<float> axis = TwoThetaAxisInDegrees(4, 0.1f, 0.01f);
    ASSERT_EQ(axis.GetElementCount(), 4);
    EXPECT_FLOAT_EQ(axis(0), 0.1f * 57.29578f);
    EXPECT_FLOAT_EQ(axis(3), float(0.1f + 3 * 0.01f) * 57.29578f);

    // The NaN is skipped, and the intensity range spans both curves: the lowest value is observed,
    // the highest, 30, is calculated.
    PlotRanges r = FullRanges(Values({5, 20, -3, 7}), Values({1, 2, 30, NAN}), axis);
    EXPECT_EQ(r.iMin, 0);  // -3 observed, clamped to 0
    EXPECT_EQ(r.iMax, 30);
    EXPECT_EQ(r.tMin, axis(0));
    EXPECT_EQ(r.tMax, axis(3));
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 3);

    // Flat data and a zero step would make both spans zero, and the pixel mappings divide by them.
    // Each upper bound is therefore set to the lower one plus 1; the infinite value does not
    // count.
    r = FullRanges(Values({4, 4}), Values({4, INFINITY}), TwoThetaAxisInDegrees(2, 0.2f, 0));
    EXPECT_EQ(r.iMin, 4);
    EXPECT_EQ(r.iMax, 5);
    EXPECT_EQ(r.tMax, r.tMin + 1);

    // With no points at all the spans still have to be positive so that the axes can be drawn,
    // while a last index of -1 says that there is nothing to plot.
    r = FullRanges(CrystVector<float>(), CrystVector<float>(), CrystVector<float>());
    EXPECT_LT(r.iMin, r.iMax);
    EXPECT_LT(r.tMin, r.tMax);
    EXPECT_EQ(r.last, -1);
}

TEST(PowderPlotGeometry, ZoomNeedsALargeEnoughRectangleAboveZero)
{
    // Each refused rectangle breaks just one condition and is ample in the others, so a failure
    // points to the rule that changed.
    const ZoomCase cases[] = {
        {20.0f, 500, 20.2f, 100, false},  // 2theta span below 0.3
        {20.0f, 500, 20.5f, 100, true},
        {20.0f, 500, 25.0f, 480, false},  // intensity span 20, below 50
        {20.0f, -100, 25.0f, -400, false},  // wholly below 0
        {25.0f, 100, 20.0f, -200, true},  // the minimum may stay negative
    };
    for (const ZoomCase& c : cases) {
        const auto zoomed = ZoomedRanges(Full1000(), Axis200(), c.t0, c.i0, c.t, c.i);
        EXPECT_EQ(zoomed.has_value(), c.zooms) << c.t0 << "," << c.i0 << " -> " << c.t << "," << c.i;
    }
    // The drag goes down from 500 to 100, yet the lower value becomes iMin: the corners are
    // sorted.
    auto zoomed = ZoomedRanges(Full1000(), Axis200(), 20.0f, 500, 20.5f, 100);
    ASSERT_TRUE(zoomed);
    EXPECT_FLOAT_EQ(zoomed->tMin, 20);
    EXPECT_FLOAT_EQ(zoomed->tMax, 20.5f);
    EXPECT_FLOAT_EQ(zoomed->iMin, 100);
    EXPECT_FLOAT_EQ(zoomed->iMax, 500);
    EXPECT_EQ(zoomed->first, 100);  // the first point at or above 20
    EXPECT_EQ(zoomed->last, 105);   // the first at or above 20.5

    // Unlike FullRanges, a zoom does not clamp a negative lower intensity to 0.
    zoomed = ZoomedRanges(Full1000(), Axis200(), 25.0f, 100, 20.0f, -200);
    ASSERT_TRUE(zoomed);
    EXPECT_FLOAT_EQ(zoomed->iMin, -200);
}

TEST(PowderPlotGeometry, ZoomScanAtTheEndsOfTheAxis)
{
    // The indices 7 and 9 match no bound tried here, so finding them in a result shows that the
    // scan left the field alone.
    PlotRanges start = Full1000();
    start.first = 7;
    start.last = 9;
    // Below the axis: from point 0; beyond it: no point reaches the maximum,
    // so the last point stays as it was.
    auto zoomed = ZoomedRanges(start, Axis200(), 0.0f, 0, 12.0f, 900);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->first, 0);
    EXPECT_EQ(zoomed->last, 20);
    // Point 180 is the first at 28 degrees, but nothing reaches 40. The result has first at 180
    // and last still at 9, so a zoomed range is not guaranteed to have first below last.
    zoomed = ZoomedRanges(start, Axis200(), 28.0f, 0, 40.0f, 900);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->first, 180);
    EXPECT_EQ(zoomed->last, 9);
    // Wholly beyond: neither bound is reached.
    zoomed = ZoomedRanges(start, Axis200(), 40.0f, 0, 50.0f, 900);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->first, 7);
    EXPECT_EQ(zoomed->last, 9);
    // The rectangle is large enough, but without an axis there is nothing to scan and the zoom is
    // refused.
    EXPECT_FALSE(ZoomedRanges(start, CrystVector<float>(), 0.0f, 0, 12.0f, 900));
}

TEST(PowderPlotGeometry, CurvesBreakAtNonFiniteValuesAndEndWithTheirData)
{
    PlotRanges r;
    r.iMin = 0;
    r.iMax = 10;
    r.first = 0;
    r.last = 5;
    // Index 2 is NaN, which splits the curve into points 0 to 1 and 3 to 5. The value 7 at index 6
    // lies past the last displayed point and is left out.
    const auto lines = CurvePolylines(Values({1, 2, NAN, 4, 5, 6, 7}), r, 600, 400);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[1].size(), 3u);  // points 3..5: last displayed is 5
    EXPECT_EQ(lines[1].back().x, PointPixel(5, r, 600));
    EXPECT_EQ(CurvePolylines(Values({1, 2, 3}), r, 600, 400).at(0).size(), 3u);  // shorter curve
    // A line needs two points, so a run of one is dropped. In the last check the infinity and the
    // NaN leave the finite values 1 and 2 each on their own, and no line remains.
    r.last = 0;
    EXPECT_TRUE(CurvePolylines(Values({1}), r, 600, 400).empty());
    EXPECT_TRUE(CurvePolylines(Values({INFINITY, 1, NAN, 2}), PlotRanges{0, 10, 0, 1, 0, 3}, 600, 400).empty());
}

TEST(PowderPlotGeometry, ReadOutText)
{
    // Both numbers are rounded to two decimals and padded to a minimum width, 6 for the angle and
    // 12 for the intensity, while the index is unpadded and may be negative. The window test
    // parses this text back, so the layout must stay in step with it.
    EXPECT_EQ(PointerReadOut(20.5f, 123.456f, 42), "2Theta= 20.50    ,I=      123.46.   pixel=#42");
    EXPECT_EQ(PointerReadOut(-1.0f, 0, -3), "2Theta= -1.00    ,I=        0.00.   pixel=#-3");
}

TEST(PowderPlotSnapshot, HandOverSharesTheAxisAndZoomSharesTheCurves)
{
    const SnapshotPtr empty = EmptyPlotSnapshot();
    EXPECT_EQ(empty->PointCount(), 0);
    // The previous snapshot is passed in so that its axis can be reused. That happens when point
    // count, start and step all agree; a different step or count below yields a new axis.
    const SnapshotPtr first = MakePlotSnapshot(*empty, Values({1, 2, 3}), Values({2, 2, 2}), 0.1f, 0.01f, 1);
    const SnapshotPtr second = MakePlotSnapshot(*first, Values({1, 2, 3}), Values({3, 3, 9}), 0.1f, 0.01f, 2);
    EXPECT_EQ(second->axis, first->axis);
    EXPECT_EQ(second->ranges.iMax, 9);
    EXPECT_NE(MakePlotSnapshot(*first, Values({1, 2, 3}), Values({1}), 0.1f, 0.02f, 3)->axis, first->axis);
    EXPECT_NE(MakePlotSnapshot(*first, Values({1, 2}), Values({1}), 0.1f, 0.01f, 3)->axis, first->axis);

    // WithRanges replaces the ranges alone. Curves stay shared by pointer and the generation stays
    // at 2, because no new data arrived.
    PlotRanges zoom = second->ranges;
    zoom.first = 1;
    const SnapshotPtr zoomed = WithRanges(*second, zoom);
    EXPECT_EQ(zoomed->calc, second->calc);
    EXPECT_EQ(zoomed->obs, second->obs);
    EXPECT_EQ(zoomed->generation, 2);
    EXPECT_EQ(zoomed->ranges.first, 1);

    PlotSnapshotExchange exchange;
    exchange.Store(second);
    // Replace succeeds only if its first argument is still the stored snapshot. A zoom worked out
    // from an older snapshot thus cannot overwrite curves handed over in the meantime.
    EXPECT_FALSE(exchange.Replace(first, zoomed));
    EXPECT_EQ(exchange.Current(), second);
    EXPECT_TRUE(exchange.Replace(second, zoomed));
    EXPECT_EQ(exchange.Current(), zoomed);
}
