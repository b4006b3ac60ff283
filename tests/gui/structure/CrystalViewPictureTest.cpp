// What the 3-D view shows, read back from its frame: lit colours, the way the
// structure turns under keys and drags, and pictures of a real structure.
#include "CrystalView.h"

#include "model/ZScatterer.h"
#include "support/gui/WindowShot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessera;
using namespace Testing;

namespace {

// Crystal::Init is given its cell angles in radians, so 90 degrees is passed as 90 * Degree, about
// 1.5708.
constexpr float Degree = float(M_PI / 180);

// Each channel may be off by 0.03, which is between 7 and 8 steps of an 8-bit channel, so small
// rounding and lighting differences between GL drivers pass.
void ExpectColourNear(Rgb expected, Rgb actual, const char* what)
{
    EXPECT_NEAR(expected.r, actual.r, 0.03f) << what;
    EXPECT_NEAR(expected.g, actual.g, 0.03f) << what;
    EXPECT_NEAR(expected.b, actual.b, 0.03f) << what;
}

// Equal-channel grey pixels between 0.2 and 0.56: the bond sticks and edges.
long GreyPixels(const wxImage& image)
{
    long grey = 0;
    const unsigned char* rgb = image.GetData();
    // The byte limits are the fractions times 255: 0.2 gives 51 and 0.56 gives 142.8, rounded up
    // to 143. Black background and white highlights fall outside them.
    for (long i = 0; i < long(image.GetWidth()) * image.GetHeight(); ++i, rgb += 3)
        grey += rgb[0] == rgb[1] && rgb[1] == rgb[2] && rgb[0] >= 51 && rgb[0] <= 143;
    return grey;
}

// Both images must have the same size, since the loop takes its bounds from `a` and reads `b` at
// the same offsets. A pixel counts once, however many of its channels differ.
double DifferentPixelFraction(const wxImage& a, const wxImage& b)
{
    long different = 0;
    const long pixels = long(a.GetWidth()) * a.GetHeight();
    for (long i = 0; i < 3 * pixels; i += 3)
        different += a.GetData()[i] != b.GetData()[i] || a.GetData()[i + 1] != b.GetData()[i + 1] ||
                     a.GetData()[i + 2] != b.GetData()[i + 2];
    return double(different) / pixels;
}

} // namespace

// The channels the atom's colour leaves at 0 are expected at 0.8, so the middle of the sphere is a
// pale tint and not the pure colour. Testing blue after red would also show swapped channels.
TEST(CrystalViewPicture, AtomAtTheCentreShowsItsLitColourOnBlack)
{
    ViewedCube cube(0.5f);
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    struct Case {
        Rgb set, lit;
        const char* name;
    } cases[] = {{{1, 0, 0}, {1.0f, 0.8f, 0.8f}, "red"}, {{0, 0, 1}, {0.8f, 0.8f, 1.0f}, "blue"}};
    for (const Case& c : cases) {
        cube.SetColourAndUpdate(canvas, c.set.r, c.set.g, c.set.b);
        const wxImage image = canvas->CaptureFrame();
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(image.GetSize(), wxSize(480, 480));
        ExpectColourNear(c.lit, PixelAt(image, 240, 240), c.name);
        for (const wxPoint corner : {wxPoint(0, 0), wxPoint(479, 0), wxPoint(0, 479), wxPoint(479, 479)})
            ExpectColourNear({0, 0, 0}, PixelAt(image, corner.x, corner.y), "corner");
    }
}

// At z = 0.9 the atom lies off the cell's centre but still appears in the middle of the picture,
// so the first view looks along z. A turn then moves it sideways, which an atom at the centre
// would not show.
TEST(CrystalViewPicture, TheSideFacingTheViewerFollowsKeysAndDrags)
{
    ViewedCube cube(0.9f);
    // Each call opens a fresh view and closes it again, so every action starts from the default
    // orientation and turns do not add up. The null check uses EXPECT and a return because ASSERT
    // cannot be used in a function that returns a value.
    const auto centroidAfter = [&](const std::function<void(WXGLCrystalCanvas*)>& act) {
        WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
        EXPECT_NE(canvas, nullptr);
        if (canvas == nullptr) return wxRealPoint(-1, -1);
        cube.SetColourAndUpdate(canvas, 1, 0, 0);
        act(canvas);
        const wxImage image = canvas->CaptureFrame();
        EXPECT_EQ(image.GetSize(), wxSize(480, 480));
        const wxRealPoint centroid = Centroid(image, IsReddish);
        Close3DView(*cube.window);
        return centroid;
    };
    const wxRealPoint start = centroidAfter([](WXGLCrystalCanvas*) {});
    ASSERT_GE(start.x, 0) << "the atom is in view";
    EXPECT_NEAR(start.x, 240, 2);
    EXPECT_NEAR(start.y, 240, 2);

    const auto keys = [](int code) {
        return [code](WXGLCrystalCanvas* canvas) {
            for (int i = 0; i < 10; ++i) SendChar(canvas, code);
        };
    };
    const wxRealPoint right = centroidAfter(keys('6'));
    EXPECT_GT(right.x - start.x, 10);
    // Image rows count downwards, so a move up makes y smaller.
    const wxRealPoint up = centroidAfter(keys('8'));
    EXPECT_LT(up.y - start.y, -10);
    const wxRealPoint dragged =
        centroidAfter([](WXGLCrystalCanvas* canvas) { Drag(canvas, 200, 240, 280, 240, true); });
    EXPECT_GT(dragged.x - start.x, 10);
    const wxRealPoint keyDowns = centroidAfter([](WXGLCrystalCanvas* canvas) {
        for (int i = 0; i < 10; ++i) SendKeyDown(canvas, '6');
    });
    EXPECT_EQ(keyDowns, start);
}

TEST(CrystalViewPicture, LeadSulfateWithItsSulfateMolecule)
{
    ShownCrystal shown;
    Crystal& crystal = *shown.crystal;
    crystal.Init(8.482f, 5.398f, 6.959f, 90 * Degree, 90 * Degree, 90 * Degree, "P n m a", "PbSO4");
    auto* lead = new ScatteringPowerAtom("Pb", "Pb", 1.4f);
    auto* sulfur = new ScatteringPowerAtom("S", "S", 0.8f);
    auto* oxygen = new ScatteringPowerAtom("O", "O", 1.5f);
    for (ScatteringPowerAtom* power : {lead, sulfur, oxygen}) crystal.AddScatteringPower(power);
    crystal.AddScatterer(new Atom(0.1876f, 0.25f, 0.1670f, "Pb", lead));
    auto* sulfate = new ZScatterer("SO4", crystal, 0.0654f, 0.25f, 0.6845f, 0, 0, 0);
    constexpr float Tetrahedral = 109.47f * Degree;
    sulfate->AddAtom("S", sulfur, 0, 0, 0, 0, 0, 0, 1);
    sulfate->AddAtom("O1", oxygen, 0, 1.47f, 0, 0, 0, 0, 1);
    // The numbers before the distance, angle and dihedral name earlier atoms by index: O2 is 1.47
    // A from atom 0 (S) at 109.47 degrees to atom 1 (O1). O3 and O4 add a dihedral of 120 degrees
    // either way from atom 2 (O2), which completes the tetrahedron.
    sulfate->AddAtom("O2", oxygen, 0, 1.47f, 1, Tetrahedral, 0, 0, 1);
    sulfate->AddAtom("O3", oxygen, 0, 1.47f, 1, Tetrahedral, 2, 120 * Degree, 1);
    sulfate->AddAtom("O4", oxygen, 0, 1.47f, 1, Tetrahedral, 2, -120 * Degree, 1);
    crystal.AddScatterer(sulfate);

    WXGLCrystalCanvas* canvas = Open3DView(*shown.Window());
    ASSERT_NE(canvas, nullptr);
    const wxImage first = canvas->CaptureFrame();
    GuiTest::SaveScreenshot(first, "view-PbSO4");
    Drag(canvas, 200, 240, 260, 200, true);
    for (int i = 0; i < 3; ++i) SendChar(canvas, '8');
    const wxImage turned = canvas->CaptureFrame();
    GuiTest::SaveScreenshot(turned, "view-PbSO4-turned");
    for (const wxImage* image : {&first, &turned}) {
        ASSERT_TRUE(image->IsOk());
        EXPECT_GE(GuiTest::DistinctColours(*image), 30u);
        EXPECT_GT(NonBlackFraction(*image), 0.01);
        EXPECT_LT(NonBlackFraction(*image), 0.70);
    }
    // In a 480 x 480 picture 2 % is 4608 pixels.
    EXPECT_GE(DifferentPixelFraction(first, turned), 0.02);

    // The same first view without the molecule: the grey bonds are gone.
    Close3DView(*shown.Window());
    crystal.RemoveScatterer(sulfate);
    // Reopening brings back the default orientation, so this picture is comparable with `first`,
    // taken before the drag and the keys.
    canvas = Open3DView(*shown.Window());
    ASSERT_NE(canvas, nullptr);
    const wxImage withoutMolecule = canvas->CaptureFrame();
    EXPECT_GE(GreyPixels(first), GreyPixels(withoutMolecule) + 30);
}
