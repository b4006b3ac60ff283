// What the powder pattern plot paints, drawn into a bitmap: background, axes
// and the two curves, for ordinary, empty, flat and mismatched data.
#include "gui/data/WXPowderPatternGraph.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

using namespace Tessera;

namespace {

// Antialiasing blends the thin lines with white.
bool IsRed(const wxImage& image, int x, int y)
{
    // Red must exceed the stronger of the other two channels by at least 60, so (255, 195, 195)
    // just passes, while white and every grey give 0 and fail.
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    return r - std::max(g, b) >= 60;
}

// Mirrors IsRed with the channels swapped. The weaker of green and blue has to beat red by 60, so
// pure blue, whose green is 0, does not count as cyan.
bool IsCyan(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    return std::min(g, b) - r >= 60;
}

// Every channel must be low, so a pure red or cyan pixel is not dark. An axis hidden under a curve
// therefore fails this test, which is why ExpectAxes accepts IsDrawn along the 2theta axis.
bool IsDark(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
}

// Flat data lie on the 2theta axis: a curve may cover it.
bool IsDrawn(const wxImage& image, int x, int y)
{
    return IsDark(image, x, y) || IsRed(image, x, y) || IsCyan(image, x, y);
}

// Accepts a hit anywhere in the 3 by 3 block around the point, since line width and antialiasing
// can move the strongest colour by a pixel. Neighbours outside the image are skipped: a point at x
// 599 of a 600 px image would otherwise read column 600.
bool Near(const wxImage& image, int x, int y, bool (*test)(const wxImage&, int, int))
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < image.GetWidth() && py < image.GetHeight() && test(image, px, py))
                return true;
        }
    return false;
}

// Renders through the static Draw, so no plot window is needed. The size given to Draw equals the
// bitmap's, and the pixel positions the tests compute assume the same 600 by 400.
wxImage DrawToImage(const PowderPlotSnapshot& snapshot)
{
    wxBitmap bitmap(600, 400, 24);
    {
        // The inner block ends the DC's life first, which releases the bitmap before it is
        // converted to an image.
        wxMemoryDC dc(bitmap);
        WXPowderPatternGraph::Draw(dc, wxSize(600, 400), snapshot);
    }
    return bitmap.ConvertToImage();
}

// A failed check leaves the drawing for a person to look at.
void SaveIfFailed(const wxImage& image, const std::string& name)
{
    // HasFailure covers the whole test so far, so in a table of cases the ones after a failing
    // case are saved as well.
    if (!::testing::Test::HasFailure()) return;
    std::filesystem::create_directories(ORRERY_SCREENSHOT_DIR);
    const std::string file = std::string(ORRERY_SCREENSHOT_DIR) + "/powder-plot-" + name + ".png";
    if (image.SaveFile(file, wxBITMAP_TYPE_PNG)) std::cout << "screenshot " << file << std::endl;
}

// The parameter is a plain function pointer, so lambdas passed here must not capture anything.
CrystVector<float> Curve(long count, float (*f)(long))
{
    CrystVector<float> v(count);
    for (long i = 0; i < count; ++i) v(i) = f(i);
    return v;
}

// With a margin of 50 px the intensity axis stands at x 50 and the 2theta axis at y 350 of the 400
// px height. The first is sampled on its exact column and must be dark; the second may be off by
// one pixel or covered by a curve. Both loops sample every 20 px and stay clear of the ends.
void ExpectAxes(const wxImage& image)
{
    for (int y = 60; y < 340; y += 20) EXPECT_TRUE(IsDark(image, 50, y)) << "intensity axis at y " << y;
    for (int x = 60; x < 590; x += 20) EXPECT_TRUE(Near(image, x, 350, IsDrawn)) << "2theta axis at x " << x;
}

} // namespace

TEST(WXPowderPatternGraphDraw, AxesAndBothCurvesAtTheirPoints)
{
    // The observed values swing between about 100 and 700, the calculated ones between about 100
    // and 900, at different periods, so the curves separate and cross many times.
    const CrystVector<float> obs = Curve(1000, [](long i) { return 400 + 300 * std::sin(float(i) * 0.02f); });
    const CrystVector<float> calc = Curve(1000, [](long i) { return 500 + 400 * std::cos(float(i) * 0.013f); });
    const SnapshotPtr snapshot = MakePlotSnapshot(*EmptyPlotSnapshot(), obs, calc, 0.1f, 0.001f, 1);
    const wxImage image = DrawToImage(*snapshot);
    ASSERT_TRUE(image.IsOk());
    // The corner lies in the margin, outside both axes, and shows the white background.
    EXPECT_EQ(image.GetRed(0, 0), 255);
    EXPECT_EQ(image.GetGreen(0, 0), 255);
    EXPECT_EQ(image.GetBlue(0, 0), 255);
    ExpectAxes(image);

    const PlotRanges& r = snapshot->ranges;
    int cyanChecked = 0;
    // A stride of 37 gives 28 samples, and the last, 27 * 37 = 999, is the final point of the
    // data.
    for (long i = 0; i < 1000; i += 37) {
        const int x = int(PointPixel(i, r, 600));
        // The expected place comes from the same mapping functions that the geometry tests pin to
        // fixed numbers.
        EXPECT_TRUE(Near(image, x, int(IntensityPixel(calc(i), r, 400)), IsRed)) << "calc point " << i;
        const long obsY = IntensityPixel(obs(i), r, 400);
        // Within 4 px the red curve may hide the cyan one, so the observed point is tested only
        // where the two are further apart.
        if (std::abs(obsY - IntensityPixel(calc(i), r, 400)) > 4) {
            EXPECT_TRUE(Near(image, x, int(obsY), IsCyan)) << "obs point " << i;
            ++cyanChecked;
        }
    }
    // Guards the condition above: if the curves nearly coincided, the cyan checks would be skipped
    // and the loop would pass without testing them.
    EXPECT_GT(cyanChecked, 10);
    const int lastX = int(PointPixel(999, r, 600));
    int redBeyond = 0;
    for (int x = lastX + 2; x < 600; ++x)
        for (int y = 0; y < 400; ++y) redBeyond += IsRed(image, x, y);
    EXPECT_EQ(redBeyond, 0) << "red right of x " << lastX + 1;
    SaveIfFailed(image, "draw");
}

TEST(WXPowderPatternGraphDraw, EmptyFlatAndMismatchedDataShowTheAxes)
{
    // Each case strains a different part of the scaling: no points, a single point that makes no
    // line, a zero intensity span, curves of unequal length, and gaps. In the last case observed
    // points 0, 7, 14 and so on are NaN and calculated points 0, 5, 10 and so on are infinite, so
    // both curves lack their first point.
    const struct {
        const char* name;
        CrystVector<float> obs, calc;
    } cases[] = {
        {"empty", CrystVector<float>(), CrystVector<float>()},
        {"one-point", Curve(1, [](long) { return 5.0f; }), Curve(1, [](long) { return 6.0f; })},
        {"flat", Curve(50, [](long) { return 3.0f; }), Curve(50, [](long) { return 3.0f; })},
        {"short-calc", Curve(80, [](long i) { return float(i); }), Curve(30, [](long i) { return float(2 * i); })},
        {"long-calc", Curve(30, [](long i) { return float(i); }), Curve(80, [](long i) { return float(2 * i); })},
        {"not-finite", Curve(40, [](long i) { return i % 7 ? float(i) : NAN; }),
         Curve(40, [](long i) { return i % 5 ? float(i) : INFINITY; })},
    };
    for (const auto& c : cases) {
        // ExpectAxes reports the same source lines for all cases; the trace adds the case name to
        // tell them apart.
        SCOPED_TRACE(c.name);
        const SnapshotPtr snapshot = MakePlotSnapshot(*EmptyPlotSnapshot(), c.obs, c.calc, 0.2f, 0.01f, 1);
        const wxImage image = DrawToImage(*snapshot);
        ExpectAxes(image);
        // The case name becomes part of the file name, so one case's picture does not overwrite
        // another's.
        SaveIfFailed(image, c.name);
    }
}
