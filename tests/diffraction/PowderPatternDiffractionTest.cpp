/*
 * Builds a small crystal with one scatterer at the origin, attaches a diffraction phase to a
 * powder pattern and compares the computed pattern with peak positions, widths and intensities
 * worked out by hand. PhaseFixture holds the structure, the pattern and the phase. A test sets
 * parameters on them, lays a 2theta grid and prepares the pattern, which makes the reflection
 * list, and then asks the phase for its profile rows, intensities, integration limits or summed
 * pattern. The order matters: a changed cell, grid or sin(theta)/lambda limit reaches the
 * reflection list at the next preparation, while profile and spectrum changes show in the next
 * calculation. Clock stamps and recorded messages tell which stages ran again.
 */
#include "diffraction/PowderPatternDiffraction.h"

#include "LibraryCapture.h"
#include "StructureFixture.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/Profiles.h"
#include "diffraction/Radiation.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace Tessera;

namespace {

// Angles are held in radians, so a step is about 1.745e-4; the window widths expected below are
// counted in these steps.
constexpr float Step = 0.01f * Degree;

// Searches by name, so the tests do not depend on the order in which parameters were added. A
// missing name records a failure, and parameter 0 is returned so that the caller still has a
// reference to work with.
RefinablePar& ParNamed(RefinableObj& obj, const std::string& name)
{
    for (long i = 0; i < obj.GetParameterCount(); ++i) {
        if (obj.GetPar(i).GetName() == name) return obj.GetPar(i);
    }
    ADD_FAILURE() << name;
    return obj.GetPar(0);
}

// Works like ParNamed, for options: an unknown name fails the test without stopping it, and option
// 0 stands in.
RefObjOpt& OptionNamed(RefinableObj& obj, const std::string& name)
{
    for (long i = 0; i < obj.GetOptionCount(); ++i) {
        if (obj.GetOption(i).GetName() == name) return obj.GetOption(i);
    }
    ADD_FAILURE() << name;
    return obj.GetOption(0);
}

float MaxDifference(const CrystVector<float>& a, const CrystVector<float>& b)
{
    EXPECT_EQ(a.GetElementCount(), b.GetElementCount());
    float largest = 0;
    for (int i = 0; i < a.GetElementCount(); ++i) largest = std::max(largest, std::abs(a(i) - b(i)));
    return largest;
}

// With several equal maxima, max_element gives the first, so a tie resolves to the lowest index.
long ArgMax(const CrystVector<float>& v)
{
    return std::max_element(v.GetDataPointer(), v.GetDataPointer() + v.GetElementCount()) - v.GetDataPointer();
}

// A phase of one point at the origin with a constant scattering factor, on a
// pattern of 1.5406 Angstrom. The structure outlives the pattern, which owns
// the phase.
struct PhaseFixture {
    // The third length is separate so that a tetragonal cell can put 0 0 1 close to 1 0 0. The
    // phase is allocated with new because the pattern takes it over.
    PhaseFixture(float a, float c, const std::string& symbol) : structure(a, a, c, 90, 90, 90, symbol)
    {
        structure.SetPoints({{0, 0, 0, &structure.AddPower()}});
        phase = new PowderPatternDiffraction;
        phase->AttachCrystal(*structure.crystal);
        pattern.AddComponent(*phase);
        pattern.SetWavelength(1.5406f);
    }
    // A cube of 5 Angstrom: 1 0 0 at 2theta 17.72 degrees, 1 1 0 at 25.16.
    PhaseFixture() : PhaseFixture(5, 5, "P m -3 m") {}

    // Setting the grid is not enough: the preparation makes the reflection list that GetTheta
    // reads, so tests call this before they ask for reflections.
    void Grid(float twoThetaMin, long count, float step = Step)
    {
        pattern.Set2ThetaGrid(twoThetaMin, step, count);
        pattern.PrepareForCalculation();
    }
    // A grid of count points on which reflection 0 lies `offset` steps beyond point `at`.
    void GridAroundFirstPeak(float at, float offset, long count)
    {
        // A first, wide grid from 10 to 20 degrees is needed just to learn where the peak lies.
        // The second grid then starts (at + offset) steps below it: with at = 50 and offset = 0.5,
        // the peak falls at index 50.5.
        Grid(10 * Degree, 1000);
        const float twoTheta = 2 * phase->GetTheta()(0);
        Grid(twoTheta - (at + offset) * Step, count);
    }
    float TwoTheta(long r) const { return 2 * phase->GetTheta()(r); }
    void SetPar(const std::string& name, float value) { ParNamed(*phase, name).SetValue(value); }

    // Members are destroyed in reverse order of declaration, so structure must stay ahead of
    // pattern.
    StructureFixture structure;
    PowderPattern pattern;
    // Not owned here, and valid as long as pattern is.
    PowderPatternDiffraction* phase;
};

} // namespace

TEST(PowderPatternDiffraction, NewPhase)
{
    PhaseFixture f;
    PowderPatternDiffraction& phase = *f.phase;
    EXPECT_EQ(phase.GetObjectType(), "PowderPatternDiffraction");
    EXPECT_TRUE(phase.IsScalable());
    EXPECT_TRUE(phase.GetIgnoreImagScattFact());
    EXPECT_GE(phase.GetSubObjects().IndexOf(&phase.GetTexture()), 0);
    const RefObjOpt& profile = OptionNamed(phase, "Profile Type");
    ASSERT_EQ(profile.GetChoiceCount(), 3);
    EXPECT_EQ(profile.GetChoice(), 2);
    EXPECT_EQ(profile.GetChoiceName(0), "Gaussian");
    EXPECT_EQ(profile.GetChoiceName(1), "Lorentzian");
    EXPECT_EQ(profile.GetChoiceName(2), "Pseudo-Voigt");

    const struct {
        const char* name;
        float value, displayMin, displayMax, derivativeStep;
        const RefParType* type;
    } expected[] = {
        {"U", 0, -1, 1, 1e-7f, ParTypeProfileWidth},   {"V", 0, -1, 1, 1e-7f, ParTypeProfileWidth},
        {"W", 3e-5f, 0, 1, 1e-7f, ParTypeProfileWidth}, {"Eta0", 0.5f, 0, 1, 1e-4f, ParTypeProfileType},
        {"Eta1", 0, -1, 1, 1e-4f, ParTypeProfileType},
    };
    for (const auto& e : expected) {
        const RefinablePar& par = ParNamed(phase, e.name);
        EXPECT_FLOAT_EQ(par.GetValue(), e.value) << e.name;
        EXPECT_NEAR(par.GetDisplayMin(), e.displayMin, 1e-6) << e.name;
        EXPECT_NEAR(par.GetDisplayMax(), e.displayMax, 1e-6) << e.name;
        EXPECT_FLOAT_EQ(par.GetDerivativeStep(), e.derivativeStep) << e.name;
        // The step for optimization comes from the hard limits, at a hundredth of their range, and
        // not from the display limits checked above.
        EXPECT_FLOAT_EQ(par.GetOptimStep(), 0.01f * (par.GetMax() - par.GetMin())) << e.name;
        EXPECT_EQ(par.GetType(), e.type) << e.name;
        EXPECT_TRUE(par.HasLimits() && par.IsFixed()) << e.name;
    }
    // The lookup is the whole check: ParNamed records a failure if the parameter is absent.
    ParNamed(phase, "Global Biso");

    // FWHM 0.005477 rad at every angle: the integration limits span +-2 FWHM.
    f.Grid(10 * Degree, 4000);
    const CrystVector<long>* first = nullptr;
    const CrystVector<long>* last = nullptr;
    phase.GetIntegrationLimits(first, last);
    ASSERT_GE(first->GetElementCount(), 5);
    for (long r = 0; r < first->GetElementCount(); ++r) {
        // Four widths of 0.0054772 rad are about 125.5 steps. The limits are whole points, so each
        // end may be off by up to one step, hence the tolerance of two.
        EXPECT_NEAR(((*last)(r) - (*first)(r)) * Step, 4 * 0.0054772f, 2 * Step) << r;
    }
}

TEST(PowderPatternDiffraction, RowHalfWidthFromTheLargestFwhmHalvedInAnOptimization)
{
    PhaseFixture f;
    f.Grid(10 * Degree, 3000);
    f.phase->BuildProfileMatrix();
    // The half width is five FWHM cut to whole steps. With U and V at 0, FWHM is sqrt(3e-5) =
    // 0.005477 rad, and 5 * 0.005477 / 1.745e-4 = 156.9 gives 156. A row has a centre column and
    // 156 on either side, thus 313.
    EXPECT_EQ(f.phase->GetProfileHalfWidth(), 156);
    EXPECT_EQ(f.phase->GetProfileMatrix().GetRowCount(), f.phase->GetReflectionCount());
    EXPECT_EQ(f.phase->GetProfileMatrix().GetColumnCount(), 313);
    f.phase->EnterOptimization(true, false);
    f.phase->BuildProfileMatrix();
    EXPECT_EQ(f.phase->GetProfileHalfWidth(), 78);
    f.phase->LeaveOptimization();
    // Entering or leaving an optimization must make the existing rows stale; otherwise this call
    // would keep the narrow rows of the optimization.
    f.phase->BuildProfileMatrix();
    EXPECT_EQ(f.phase->GetProfileHalfWidth(), 156);

    // The width at the largest angle: FWHM^2 = U theta^2 + V theta + W with
    // theta itself, one step beyond the last point.
    f.SetPar("U", 1e-4f);
    f.phase->BuildProfileMatrix();
    // The grid starts at 10 degrees and 3000 steps add 30, so 2theta is 40 degrees and theta 20
    // degrees, or 0.349 rad. The square width is then 1.22e-5 + 3e-5 = 4.22e-5, which makes the
    // half width 186 steps instead of 156.
    const float thetaMax = (3000 * Step + 10 * Degree) / 2;
    EXPECT_EQ(f.phase->GetProfileHalfWidth(), long(5 * std::sqrt(1e-4f * thetaMax * thetaMax + 3e-5f) / Step));
}

TEST(PowderPatternDiffraction, PeakPositionWithinAStep)
{
    // On a point, the profile peaks there; half a step beyond it, the point
    // and the next one get the same value.
    PhaseFixture f;
    f.GridAroundFirstPeak(50, 0.0f, 100);
    // The grid spans one degree around 1 0 0, so 1 1 0 is not in the list and cannot disturb the
    // symmetry tested here.
    ASSERT_EQ(f.phase->GetReflectionCount(), 1);
    CrystVector<float> calc = f.phase->GetCalcPattern();
    ASSERT_EQ(calc.GetElementCount(), 100);
    EXPECT_EQ(ArgMax(calc), 50);
    // Equal neighbours show that the row is centred on the reflection itself. A shift of a
    // fraction of a step would make one side higher.
    EXPECT_NEAR(calc(49), calc(51), 1e-4f * calc(50));

    f.GridAroundFirstPeak(50, 0.5f, 100);
    calc = f.phase->GetCalcPattern();
    EXPECT_NEAR(calc(50), calc(51), 1e-4f * calc(50));
    // Together with the equality above, these bounds show that the top lies between points 50 and
    // 51 and not elsewhere on a flat stretch.
    EXPECT_GT(calc(50), calc(49));
    EXPECT_GT(calc(51), calc(52));
}

TEST(PowderPatternDiffraction, GaussianRowHasUnitArea)
{
    PhaseFixture f;
    // The Gaussian is chosen because its tails vanish within the window of five FWHM on either
    // side. A Lorentzian keeps just (2 / pi) * atan(10), about 0.94 of its area there, and would
    // miss the tolerance.
    OptionNamed(*f.phase, "Profile Type").SetChoice(ProfileGaussian);
    f.Grid(10 * Degree, 3000);
    f.phase->BuildProfileMatrix();
    const CrystMatrix<float>& rows = f.phase->GetProfileMatrix();
    for (long r = 0; r < rows.GetRowCount(); ++r) {
        float sum = 0;
        for (long k = 0; k < rows.GetColumnCount(); ++k) sum += rows(r, k);
        // The rows are densities per radian, so the sum has to be multiplied by the step in
        // radians to give an area of 1.
        EXPECT_NEAR(sum * Step, 1.0f, 1e-3f) << r;
    }
}

TEST(PowderPatternDiffraction, ProfileValuesAtTheirLimitsGiveFinitePatterns)
{
    // A square width at or below 0 takes the floor; eta beyond 0..1 is used
    // as it is.
    const float sq = 0.00030461742f;
    const struct {
        float u, v, w, eta0, eta1;
    } cases[] = {
        {-sq, -sq, 0, 0, 0}, {sq, sq, sq, 1, 1}, {-sq, 0, 0, 1, -1}, {0, -sq, 1e-6f, 0, 1}, {sq, -sq, 0, 0.5f, -1},
    };
    for (long kind : {ProfileGaussian, ProfileLorentzian, ProfilePseudoVoigt}) {
        for (const auto& c : cases) {
            // A new fixture for each combination keeps rows or widths cached for one set of values
            // from serving the next.
            PhaseFixture f;
            OptionNamed(*f.phase, "Profile Type").SetChoice(kind);
            f.SetPar("U", c.u);
            f.SetPar("V", c.v);
            f.SetPar("W", c.w);
            f.SetPar("Eta0", c.eta0);
            f.SetPar("Eta1", c.eta1);
            f.Grid(10 * Degree, 3000);
            const CrystVector<float>& calc = f.phase->GetCalcPattern();
            for (long p = 0; p < calc.GetElementCount(); ++p) {
                // Stops at the first bad point, since one NaN in a row would otherwise report
                // hundreds of points.
                ASSERT_TRUE(std::isfinite(calc(p))) << kind << " " << c.u << " " << c.v << " " << c.w << " " << p;
            }
        }
    }
}

TEST(PowderPatternDiffraction, ReflectionsWithin1e4RadAreOnePeakAtTheFirst)
{
    // c slightly longer than a: 0 0 1 lies just below 1 0 0.
    PhaseFixture f(5, 5.0002f, "P 4/m m m");
    f.GridAroundFirstPeak(150, 0.3f, 300);
    ASSERT_EQ(f.phase->GetReflectionCount(), 2);
    ASSERT_GT(f.phase->GetTheta()(1), f.phase->GetTheta()(0));
    // The two differ by roughly 0.07 step in 2theta. That is little, but if the second reflection
    // were drawn with its own row, the flanks would change by far more than the tolerance of 1e-5
    // of the peak used below.
    ASSERT_LT(f.phase->GetTheta()(1), f.phase->GetTheta()(0) + 1e-4f);
    const CrystVector<float> calc = f.phase->GetCalcPattern();
    const CrystVector<float>& intensities = f.phase->GetIntensities();
    const float total = intensities(0) + intensities(1);
    const CrystMatrix<float>& rows = f.phase->GetProfileMatrix();
    const long w = f.phase->GetProfileHalfWidth();
    // Column w of a row falls on the point of the reflection, so column 0 falls w points lower.
    // Point p therefore takes column p - first, and points outside columns 0 to 2w get nothing.
    const long first = f.pattern.GetPointIndexOf2Theta(f.TwoTheta(0)) - w;
    for (long p = 0; p < 300; ++p) {
        const long k = p - first;
        const float expected = k >= 0 && k <= 2 * w ? total * rows(0, k) : 0.0f;
        EXPECT_NEAR(calc(p), expected, 1e-5f * total * rows(0, w)) << p;
    }
}

TEST(PowderPatternDiffraction, XRayTubeSplitsEachPeakIntoKalpha1AndKalpha2)
{
    PhaseFixture f;
    f.pattern.SetXRayTube("Cu", 0.5f);
    // A narrow profile and lines 0.1 Angstrom apart, about 116 steps.
    f.pattern.GetRadiation().SetTubeDeltaLambda(0.1f);
    // FWHM becomes sqrt(1e-7) = 3.16e-4 rad, or 1.8 steps, and the rows reach just 9 points to
    // either side. Both lines, 116 steps apart, are then fully separate.
    f.SetPar("W", 1e-7f);
    f.GridAroundFirstPeak(100, 0.3f, 300);
    ASSERT_EQ(f.phase->GetReflectionCount(), 1);
    const CrystVector<float> calc = f.phase->GetCalcPattern();
    const float lambda = f.pattern.GetWavelength();
    const float theta = f.phase->GetTheta()(0);
    // The wavelength is the mean weighted 1 to 0.5, so Kalpha1 lies a third of the separation
    // below it and Kalpha2 two thirds above. With dtheta = tan(theta) * dlambda / lambda, Kalpha2
    // moves by 0.1 * tan(theta) / (1.5 * lambda) and Kalpha1 by half of that the other way.
    const float shift = 0.1f * std::tan(theta) / (1.5f * lambda);
    const long center1 = f.pattern.GetPointIndexOf2Theta(2 * (theta - 0.5f * shift));
    const long center2 = f.pattern.GetPointIndexOf2Theta(2 * (theta + shift));
    ASSERT_GT(center2 - center1, 100);
    float line1 = 0, line2 = 0;
    // The conditional picks which of the two sums receives the point: within 50 points of Kalpha1
    // it is line1, otherwise line2.
    for (long p = 0; p < 300; ++p) (std::abs(p - center1) < 50 ? line1 : line2) += calc(p);
    // Weights of 1 and 0.5 divide the intensity into 1 / 1.5 and 0.5 / 1.5, so two thirds belong
    // to Kalpha1.
    EXPECT_NEAR(line1 / (line1 + line2), 2.0f / 3, 1e-5);
    EXPECT_EQ(ArgMax(calc), center1);
    // Kalpha1 is higher and would win the search, so its part is cleared before looking for the
    // top of Kalpha2.
    CrystVector<float> second = calc;
    for (long p = 0; p < center1 + 50; ++p) second(p) = 0;
    EXPECT_EQ(ArgMax(second), center2);
}

TEST(PowderPatternDiffraction, SpectrumRatioAndSeparationReachThePattern)
{
    PhaseFixture f;
    f.pattern.SetXRayTube("Cu", 0.5f);
    f.GridAroundFirstPeak(100, 0.0f, 300);
    // Kept as a copy, since the phase computes its pattern anew after each change below.
    const CrystVector<float> tube = f.phase->GetCalcPattern();
    RefObjOpt& spectrum = OptionNamed(f.pattern.GetRadiation(), "Spectrum");

    // Each change shows in the next pattern; the list and the intensities
    // follow the mean wavelength on their own.
    spectrum.SetChoice(0);
    const CrystVector<float> monochromatic = f.phase->GetCalcPattern();
    EXPECT_GT(MaxDifference(monochromatic, tube), 0.01f * tube.Max());
    spectrum.SetChoice(1);
    // Going back to the tube must give exactly the earlier values, which shows that nothing of the
    // monochromatic state lingers in rows or intensities.
    EXPECT_EQ(MaxDifference(f.phase->GetCalcPattern(), tube), 0.0f);

    f.pattern.GetRadiation().SetTubeAlpha2Alpha1Ratio(0.25f);
    const CrystVector<float> ratio = f.phase->GetCalcPattern();
    EXPECT_GT(MaxDifference(ratio, tube), 0.01f * tube.Max());
    f.pattern.GetRadiation().SetTubeDeltaLambda(0.02f);
    // Compared with ratio and not with tube, so the difference comes from the new separation
    // alone.
    EXPECT_GT(MaxDifference(f.phase->GetCalcPattern(), ratio), 0.01f * tube.Max());
}

TEST(PowderPatternDiffraction, WindowsAtTheEndsOfTheGrid)
{
    // The peak lies at point 100.5 of 200, its window of 313 points starts
    // below the first point; the zero shift moves it by whole points.
    PhaseFixture f;
    f.GridAroundFirstPeak(100, 0.5f, 200);
    // The pattern is computed before the intensity is read, so that GetIntensities returns the
    // values of this grid.
    const float intensity = [&] {
        f.phase->GetCalcPattern();
        return f.phase->GetIntensities()(0);
    }();
    const CrystMatrix<float>& rows = f.phase->GetProfileMatrix();
    const long w = f.phase->GetProfileHalfWidth();
    ASSERT_EQ(w, 156);
    const struct {
        const char* what;
        float zeroShiftInSteps;
        long firstPoint;
    } cases[] = {
        {"cut below the first point", 0, 100 - w},
        {"starting on the last point: only column 0", 255, 199},
        {"starting beyond the last point: nothing", 256, 200},
    };
    for (const auto& c : cases) {
        // Whole steps leave the position of the peak between two points as it was, so the same row
        // values stay valid for each case.
        ParNamed(f.pattern, "2Theta0").SetValue(c.zeroShiftInSteps * Step);
        const CrystVector<float> calc = f.phase->GetCalcPattern();
        for (long p = 0; p < 200; ++p) {
            const long k = p - c.firstPoint;
            const float expected = k >= 0 && k <= 2 * w ? intensity * rows(0, k) : 0.0f;
            EXPECT_FLOAT_EQ(calc(p), expected) << c.what << " " << p;
        }
    }
}

TEST(PowderPatternDiffraction, ReflectionBeyondTheLimitHasARowAndLimitsButNoIntensity)
{
    PhaseFixture f;
    f.SetPar("W", 1e-7f);
    // 1 0 0 has sin(theta)/lambda 0.1, 1 1 0 0.141.
    f.pattern.SetMaxSinThetaOvLambda(0.12f);
    f.Grid(15 * Degree, 1200);
    // The list is bounded by the grid, 15 to 27 degrees, and not by the sin(theta)/lambda limit,
    // so 1 1 0 at 25.16 degrees stays in it.
    ASSERT_EQ(f.phase->GetReflectionCount(), 2);
    const CrystVector<float> calc = f.phase->GetCalcPattern();
    EXPECT_GT(f.phase->GetIntensities()(0), 0.0f);
    EXPECT_EQ(f.phase->GetIntensities()(1), 0.0f);
    const long center1 = f.pattern.GetPointIndexOf2Theta(f.TwoTheta(1));
    EXPECT_GT(calc(ArgMax(calc)), 0.0f);
    // Exactly 0, because the row of 1 0 0 ends some 9 points from its centre while 1 1 0 is about
    // 744 steps away.
    EXPECT_EQ(calc(center1), 0.0f);
    const CrystMatrix<float>& rows = f.phase->GetProfileMatrix();
    EXPECT_GT(rows(1, f.phase->GetProfileHalfWidth()), 0.0f);
    const CrystVector<long>* first = nullptr;
    const CrystVector<long>* last = nullptr;
    f.phase->GetIntegrationLimits(first, last);
    ASSERT_EQ(first->GetElementCount(), 2);
    // The limits are still made for the reflection without intensity and enclose its centre, so
    // their entries keep the same indices as the list.
    EXPECT_LT((*first)(1), center1);
    EXPECT_GT((*last)(1), center1);
}

TEST(PowderPatternDiffraction, ARaisedLimitPlacesTheReflectionsItAdds)
{
    PhaseFixture f;
    f.SetPar("W", 1e-7f);
    f.pattern.SetMaxSinThetaOvLambda(0.12f);
    f.Grid(15 * Degree, 1200);
    const long center1 = f.pattern.GetPointIndexOf2Theta(f.TwoTheta(1));
    EXPECT_EQ(f.phase->GetCalcPattern()(center1), 0.0f);
    f.pattern.SetMaxSinThetaOvLambda(0.2f);
    // The raised limit of 0.2 takes in 1 1 0 at 0.141. The preparation precedes the next
    // calculation, after which the same point must have intensity.
    f.pattern.PrepareForCalculation();
    EXPECT_GT(f.phase->GetCalcPattern()(center1), 0.0f);
}

TEST(PowderPatternDiffraction, EachStageRecomputesOnlyWhatChanged)
{
    PhaseFixture f;
    f.Grid(10 * Degree, 3000);
    const CrystVector<long>* first = nullptr;
    const CrystVector<long>* last = nullptr;
    // Runs all stages once and returns what the integration limits print. The pattern comes first
    // and outside the capture, so the text belongs to GetIntegrationLimits alone.
    const auto compute = [&] {
        f.phase->GetCalcPattern();
        ConsoleCapture quiet;
        f.phase->GetIntegrationLimits(first, last);
        return quiet.Text();
    };
    // A stage that is recomputed gets a larger stamp, while one that is reused keeps its stamp.
    // Comparing two snapshots thus shows which stages ran.
    struct Stamps {
        std::uint64_t intensities, profiles, limits, calc;
    };
    const auto stamps = [&] {
        return Stamps{f.phase->GetIntensityClock().Stamp(), f.phase->GetProfileClock().Stamp(),
                      f.phase->GetIntegrationLimitsClock().Stamp(), f.phase->GetCalcClock().Stamp()};
    };
    // The limits report themselves when they are built, so the text appears on this first call and
    // the repeat with nothing changed prints nothing.
    EXPECT_EQ(compute(), " Integrated R/Rw-factors up to +/- 2*FWHM\n");
    Stamps before = stamps();
    EXPECT_EQ(compute(), "");
    Stamps after = stamps();
    EXPECT_EQ(after.intensities, before.intensities);
    EXPECT_EQ(after.profiles, before.profiles);
    EXPECT_EQ(after.limits, before.limits);
    EXPECT_EQ(after.calc, before.calc);

    // Eta0 alone: new rows and limits, the same intensities.
    f.SetPar("Eta0", 0.3f);
    compute();
    before = after;
    after = stamps();
    EXPECT_EQ(after.intensities, before.intensities);
    EXPECT_GT(after.profiles, before.profiles);
    EXPECT_GT(after.limits, before.limits);
    EXPECT_GT(after.calc, before.calc);

    // A move of the atom: new intensities, the same rows and limits.
    f.structure.SetPoints({{0.1f, 0.2f, 0.3f, f.structure.crystal->GetScatteringPowerRegistry().Get(0)}});
    compute();
    before = after;
    after = stamps();
    EXPECT_GT(after.intensities, before.intensities);
    EXPECT_EQ(after.profiles, before.profiles);
    EXPECT_EQ(after.limits, before.limits);
    EXPECT_GT(after.calc, before.calc);
}

TEST(PowderPatternDiffraction, ListFollowsTheCellAndTheGridAtTheNextPreparation)
{
    PhaseFixture f;
    f.Grid(10 * Degree, 2000);
    const long count = f.phase->GetReflectionCount();
    MessageRecorder messages;
    ParNamed(*f.structure.crystal, "a").SetValue(5.5f);
    // The calculation keeps the list of the old cell: no message and the same count, until the
    // pattern is prepared again.
    f.phase->GetCalcPattern();
    EXPECT_TRUE(MessageRecorder::Messages().empty());
    EXPECT_EQ(f.phase->GetReflectionCount(), count);

    f.pattern.PrepareForCalculation();
    ASSERT_EQ(MessageRecorder::Messages().size(), 2u);
    // In the larger cube 1 1 1 moves from 30.95 down to 28.08 degrees, inside a grid that ends
    // just below 30.
    EXPECT_GT(f.phase->GetReflectionCount(), count);
    f.pattern.PrepareForCalculation();
    // A second preparation without a change must not build the list again, so the message count
    // stays at two.
    EXPECT_EQ(MessageRecorder::Messages().size(), 2u);

    // A larger 2theta range needs more reflections.
    const long atCellChange = f.phase->GetReflectionCount();
    f.Grid(10 * Degree, 6000);
    EXPECT_GT(f.phase->GetReflectionCount(), atCellChange);
}

TEST(PowderPatternDiffraction, PolarizationFollowsTheRadiationType)
{
    PhaseFixture f;
    f.Grid(10 * Degree, 4000);
    f.phase->GetCalcPattern();
    // Copies, because the phase overwrites these vectors when the radiation changes.
    const CrystVector<float> xRay = f.phase->GetCorrections();
    const CrystVector<float> xRayIntensities = f.phase->GetIntensities();
    const CrystVector<float>& theta = f.phase->GetTheta();

    // The stub power scatters neutrons as X-rays: only the polarization goes.
    f.pattern.SetRadiationType(0);
    f.phase->GetCalcPattern();
    const CrystVector<float>& neutron = f.phase->GetCorrections();
    for (long r = 0; r < theta.GetElementCount(); ++r) {
        const float t = theta(r);
        // Without polarization the Lorentz factor 1 / (sin(2theta) * sin(theta)) remains. X-rays
        // multiply it by (1 + cos^2(2theta)) / 2, which for 1 0 0 at 17.72 degrees is about 0.954.
        EXPECT_NEAR(neutron(r), 1 / (std::sin(2 * t) * std::sin(t)), 1e-5f * neutron(r)) << r;
        const float c = std::cos(2 * t);
        EXPECT_NEAR(xRay(r), neutron(r) * (1 + c * c) / 2, 1e-5f * xRay(r)) << r;
        EXPECT_NEAR(xRayIntensities(r), f.phase->GetIntensities()(r) * (1 + c * c) / 2,
                    1e-5f * xRayIntensities(r)) << r;
    }

    f.pattern.SetRadiationType(1);
    f.phase->GetCalcPattern();
    for (long r = 0; r < theta.GetElementCount(); ++r) {
        // Exact equality is wanted: the same inputs on the way back must give the same floats,
        // with no factor applied twice.
        EXPECT_EQ(f.phase->GetCorrections()(r), xRay(r)) << r;
        EXPECT_EQ(f.phase->GetIntensities()(r), xRayIntensities(r)) << r;
    }
}

TEST(PowderPatternDiffraction, NoGridNoPattern)
{
    PhaseFixture f;
    f.pattern.PrepareForCalculation();
    // A pattern without points is a valid state and not an error: results are empty, the limit
    // pointers are still set, and the half width is 0.
    EXPECT_EQ(f.phase->GetCalcPattern().GetElementCount(), 0);
    EXPECT_EQ(f.pattern.GetCalc().GetElementCount(), 0);
    const CrystVector<long>* first = nullptr;
    const CrystVector<long>* last = nullptr;
    f.phase->GetIntegrationLimits(first, last);
    EXPECT_EQ(first->GetElementCount(), 0);
    EXPECT_EQ(last->GetElementCount(), 0);
    f.phase->BuildProfileMatrix();
    EXPECT_EQ(f.phase->GetProfileHalfWidth(), 0);

    // Once the grid is set, the phase computes.
    f.Grid(10 * Degree, 1000);
    EXPECT_GT(f.phase->GetCalcPattern().Sum(), 0.0f);
}

TEST(PowderPatternDiffraction, WithoutAPatternOrACrystal)
{
    SilentErrors silent;
    PowderPatternDiffraction phase;
    try {
        phase.GetRadiation();
        ADD_FAILURE();
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "PowderPatternDiffraction: not attached to a powder pattern");
    }
    PowderPattern pattern;
    // On the heap because the pattern owns its components. It has a pattern but no crystal, which
    // is the other half of what a phase needs, and the preparation throws.
    auto* alone = new PowderPatternDiffraction;
    pattern.AddComponent(*alone);
    pattern.Set2ThetaGrid(10 * Degree, Step, 100);
    EXPECT_THROW(pattern.PrepareForCalculation(), TesseraException);
}

TEST(PowderPatternDiffraction, CloneAndGeneGroups)
{
    PhaseFixture f;
    f.SetPar("U", 1e-5f);
    f.SetPar("Eta1", -0.2f);
    OptionNamed(*f.phase, "Profile Type").SetChoice(ProfileLorentzian);
    PowderPatternDiffraction* copy = f.phase->Clone();
    EXPECT_EQ(OptionNamed(*copy, "Profile Type").GetChoice(), ProfileLorentzian);
    for (const char* name : {"U", "V", "W", "Eta0", "Eta1"}) {
        EXPECT_EQ(ParNamed(*copy, name).GetValue(), ParNamed(*f.phase, name).GetValue()) << name;
        // Different addresses show that the copy has storage of its own, so refining one phase
        // does not move the other.
        EXPECT_NE(ParNamed(*copy, name).GetValuePointer(), ParNamed(*f.phase, name).GetValuePointer());
    }
    delete copy;

    // The phase's own parameters form one group; others are left alone.
    RefinableObj list(true);
    // The parameters belong to the pattern and the phase, so the list must not delete them when it
    // goes out of scope.
    list.SetOwnsParameters(false);
    list.AddParameter(&ParNamed(f.pattern, "2Theta0"));
    for (const char* name : {"U", "W", "Eta0"}) list.AddParameter(&ParNamed(*f.phase, name));
    CrystVector<unsigned int> groups(4);
    groups.Fill(0);
    unsigned int next = 5;
    // Entry i of groups stands for parameter i of the list. 2Theta0 belongs to the pattern and
    // keeps 0; the other three share group 5, and next advances once, to 6, for the whole phase.
    f.phase->AssignGeneGroups(list, groups, next);
    EXPECT_EQ(groups(0), 0u);
    EXPECT_EQ(groups(1), 5u);
    EXPECT_EQ(groups(2), 5u);
    EXPECT_EQ(groups(3), 5u);
    EXPECT_EQ(next, 6u);
}

TEST(PowderPatternDiffraction, IntegrationLimitsFollowAListThatEmptiesAndComesBack)
{
    PhaseFixture f;
    f.Grid(10 * Degree, 1000);
    const CrystVector<long>* first = nullptr;
    const CrystVector<long>* last = nullptr;
    f.phase->GetIntegrationLimits(first, last);
    ASSERT_GT(first->GetElementCount(), 0);
    // A copy of the clock as it stands now, to be compared after the limits are made again.
    const RefinableObjClock built = f.phase->GetIntegrationLimitsClock();

    // A cell of 2 Angstrom puts its first line (45 degrees) beyond the grid.
    MessageRecorder messages;
    ParNamed(*f.structure.crystal, "a").SetValue(2);
    f.pattern.PrepareForCalculation();
    ASSERT_EQ(f.phase->GetReflectionCount(), 0);
    f.phase->GetIntegrationLimits(first, last);
    EXPECT_EQ(first->GetElementCount(), 0);
    // An empty list still counts as a rebuild. If the clock stood still, users of the limits would
    // go on with those of the vanished reflections.
    EXPECT_TRUE(f.phase->GetIntegrationLimitsClock() > built);

    ParNamed(*f.structure.crystal, "a").SetValue(5);
    f.pattern.PrepareForCalculation();
    ASSERT_GT(f.phase->GetReflectionCount(), 0);
    f.phase->GetIntegrationLimits(first, last);
    // The limits must grow back with the list; vectors left empty from the step before would not
    // match its indices.
    EXPECT_EQ(first->GetElementCount(), f.phase->GetReflectionCount());
    EXPECT_EQ(last->GetElementCount(), f.phase->GetReflectionCount());
}
