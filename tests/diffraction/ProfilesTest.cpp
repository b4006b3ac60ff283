/*
 * Checks the peak profiles against closed formulas and the placement of profile rows against grids
 * worked out by hand. The Gaussian and the Lorentzian are tested on their own for height, half
 * width and area; the mixed shape is then compared with the weighted sum of these two, so its
 * result means little while the first tests fail. The placement tests add a short row of known
 * columns to a small grid and look at the grid afterwards.
 */
#include "diffraction/ProfilePlacement.h"

#include "LibraryCapture.h"
#include "diffraction/Profiles.h"
#include "refinable/TesseraException.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace Tessera;

namespace {

// Close to sqrt(3e-5), the width that the UVW test below gets from w = 3e-5 alone.
constexpr float Fwhm = 0.005477f;

// Offsets k x step for k = -n .. n.
CrystVector<float> Offsets(long n, float step)
{
    CrystVector<float> offsets(static_cast<int>(2 * n + 1));
    for (long k = -n; k <= n; ++k) offsets(k + n) = static_cast<float>(k) * step;
    return offsets;
}

// Both end points count with a full step, so the sum covers half a step too much on each side. For
// the Lorentzian cut at 78 steps this excess is about 8e-4, just inside the tolerance of 1e-3 used
// below; a coarser step would break that check.
float Area(const CrystVector<float>& profile, float step) { return profile.Sum() * step; }

} // namespace

TEST(Profiles, PeakHeightsAndHalfMaximum)
{
    const CrystVector<float> at = VectorFromList({0.0f, Fwhm / 2, -Fwhm / 2});
    const float pi = std::numbers::pi_v<float>;
    const CrystVector<float> g = GaussianProfile(at, Fwhm);
    const CrystVector<float> l = LorentzianProfile(at, Fwhm);
    EXPECT_NEAR(g(0), 2 / Fwhm * std::sqrt(std::numbers::ln2_v<float> / pi), 1e-5f * g(0));
    EXPECT_NEAR(l(0), 2 / (pi * Fwhm), 1e-5f * l(0));
    for (const CrystVector<float>* p : {&g, &l}) {
        EXPECT_NEAR((*p)(1), (*p)(0) / 2, 1e-5f * (*p)(0));
        EXPECT_FLOAT_EQ((*p)(2), (*p)(1));
    }
}

TEST(Profiles, UnitAreaPerRadianUpToTheTruncatedTails)
{
    // Over +-5 FWHM the Gaussian is complete; the Lorentzian misses
    // 1 - (2/pi) atan(10), about 6 % of its area, and about 1 - (2/pi) atan(5)
    // over +-2.5 FWHM.
    const float step = 0.00017453292f;
    // 156 steps are 0.0272, or 4.97 FWHM on each side.
    const long w = 156;
    const CrystVector<float> offsets = Offsets(w, step);
    const double pi = std::numbers::pi;
    EXPECT_NEAR(Area(GaussianProfile(offsets, Fwhm), step), 1.0, 1e-3);
    EXPECT_NEAR(Area(LorentzianProfile(offsets, Fwhm), step), 2 / pi * std::atan(2 * w * step / Fwhm),
                1e-3);
    EXPECT_NEAR(Area(LorentzianProfile(Offsets(w / 2, step), Fwhm), step),
                2 / pi * std::atan(w * step / Fwhm), 1e-3);
}

TEST(Profiles, PseudoVoigtMixesBothShapesWithEtaAsGiven)
{
    // The zero offset has index 1, so g(1) below is the peak height and scales the tolerance, also
    // for points far out in the tails where the profile itself is small.
    const CrystVector<float> offsets = VectorFromList({-0.004f, 0.0f, 0.001f, 0.01f});
    const CrystVector<float> g = GaussianProfile(offsets, Fwhm);
    const CrystVector<float> l = LorentzianProfile(offsets, Fwhm);
    // The last two values lie outside 0 to 1 and must not be clamped: eta = 1.5 gives -0.5 g + 1.5
    // l.
    for (float eta : {0.0f, 0.5f, 1.0f, 1.5f, -0.25f}) {
        const CrystVector<float> pv = SampleProfile(ProfilePseudoVoigt, offsets, Fwhm, eta);
        for (int i = 0; i < offsets.GetElementCount(); ++i) {
            EXPECT_NEAR(pv(i), (1 - eta) * g(i) + eta * l(i), 1e-4f * g(1)) << eta << " " << i;
        }
    }
    // The pure kinds ignore eta, here 0.7, and must return exactly the values of the direct calls.
    const CrystVector<float> gaussian = SampleProfile(ProfileGaussian, offsets, Fwhm, 0.7f);
    const CrystVector<float> lorentzian = SampleProfile(ProfileLorentzian, offsets, Fwhm, 0.7f);
    for (int i = 0; i < offsets.GetElementCount(); ++i) {
        EXPECT_EQ(gaussian(i), g(i));
        EXPECT_EQ(lorentzian(i), l(i));
    }
}

TEST(Profiles, KindsWithoutAProfileRaise)
{
    SilentErrors silent;
    const struct {
        long kind;
        const char* message;
    } cases[] = {
        {3, "PROFILE_PSEUDO_VOIGT_FINGER_COX_JEPHCOAT Not implemented"},
        {4, "PEARSON_VII Not implemented yet"},
        {5, "PowderPatternDiffraction: unknown profile type 5"},
        {-1, "PowderPatternDiffraction: unknown profile type -1"},
    };
    for (const auto& c : cases) {
        try {
            SampleProfile(c.kind, Offsets(2, 0.001f), Fwhm, 0.5f);
            ADD_FAILURE() << c.kind;
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(Profiles, WidthFromUVWWithTheFloor)
{
    // With u = v = 0 the angle has no influence, so the first two rows share one width. The floor
    // of 1e-5 is the root of the smallest accepted square, 1e-10; without it the row with u =
    // -3e-4 would take the root of -7.5e-5.
    const struct {
        float u, v, w, theta, fwhm;
    } cases[] = {
        {0, 0, 3e-5f, 0.3f, 0.0054772256f},
        {0, 0, 3e-5f, 1.2f, 0.0054772256f},
        // theta itself, not tan(theta): 1e-4 x 0.25 + 2e-5 x 0.5 + 1e-5.
        {1e-4f, 2e-5f, 1e-5f, 0.5f, std::sqrt(4.5e-5f)},
        // A square below 1e-10, negative or zero, gives the floor.
        {-3e-4f, 0, 0, 0.5f, 1e-5f},
        {0, 0, 0, 0.5f, 1e-5f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ProfileFwhm(c.u, c.v, c.w, c.theta), c.fwhm, 1e-6f * c.fwhm) << c.u << " " << c.theta;
    }
}

TEST(ProfilePlacement, WindowsAreClippedToTheGrid)
{
    // A row of 2 x 2 + 1 columns 1, 2, 3, 4, 5 on a grid of 6 points.
    const float row[] = {1, 2, 3, 4, 5};
    // Column j lands on point center - 2 + j, scaled by 2: with center 0, columns 0 and 1 fall on
    // points -2 and -1 and are dropped, and column 2 puts 3 x 2 = 6 on point 0. The result is
    // false only for a row that starts beyond the last point; one that ends below the first point
    // still gives true.
    const struct {
        long center;
        bool placed;
        float expected[6];
    } cases[] = {
        {2, true, {2, 4, 6, 8, 10, 0}},
        {0, true, {6, 8, 10, 0, 0, 0}},   // below the first point: cut
        {-2, true, {10, 0, 0, 0, 0, 0}},
        {-3, true, {0, 0, 0, 0, 0, 0}},   // entirely below
        {7, true, {0, 0, 0, 0, 0, 2}},    // starts on the last point: column 0 only
        {8, false, {0, 0, 0, 0, 0, 0}},   // starts beyond the last point
        {4, true, {0, 0, 2, 4, 6, 8}},
    };
    for (const auto& c : cases) {
        CrystVector<float> calc(6);
        calc.Fill(0);
        EXPECT_EQ(AddProfileRow(calc, row, 2, c.center, 2.0f), c.placed) << c.center;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(calc(i), c.expected[i]) << c.center << " " << i;
    }
}

TEST(ProfilePlacement, ExtremeCentersTouchNothing)
{
    const float row[] = {1, 2, 3};
    CrystVector<float> calc(4);
    // A grid of ones shows a point that is wrongly overwritten as well as one that is wrongly
    // added to.
    calc.Fill(1);
    // Here center - 1 does not fit in a long, and in the next call center + 1 does not, so the
    // clipping has to work without forming them.
    EXPECT_TRUE(AddProfileRow(calc, row, 1, std::numeric_limits<long>::min(), 1.0f));
    EXPECT_FALSE(AddProfileRow(calc, row, 1, std::numeric_limits<long>::max(), 1.0f));
    EXPECT_EQ(calc.Sum(), 4.0f);
}
