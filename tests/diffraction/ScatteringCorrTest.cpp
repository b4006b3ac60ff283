/*
 * Checks the Lorentz, polarization and slit aperture corrections by value and by when they are
 * recomputed. A fixture gives a data set a crystal, a wavelength and a reflection list; the
 * corrections are built on that data set and follow its angles and polarization rate. Calling
 * GetCorr brings the factors up to date, so the tests change the radiation, call it, and then read
 * either the factors or the clock that tells a fresh calculation from a kept one.
 */
#include "diffraction/ScatteringCorr.h"

#include "StructureFixture.h"
#include "TestScatteringData.h"
#include "diffraction/Radiation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessera;

namespace {

// A monoclinic crystal with one point, its reflections to theta = 0.7 rad
// at 1.5406 Angstrom.
struct CorrectionFixture {
    CorrectionFixture() : structure(6.1f, 7.3f, 8.2f, 90, 101, 90, "P 1 21/c 1")
    {
        structure.SetPoints({{0.1f, 0.2f, 0.3f, &structure.AddPower()}});
        data.radiation.SetWavelength(1.5406f);
        data.AttachCrystal(*structure.crystal);
        data.GenHKLFullSpace(0.7f, true);
    }
    StructureFixture structure;
    TestScatteringData data;
};

// A list of one reflection 1 0 0 of a cubic cell of 5 Angstrom.
struct OneReflection {
    explicit OneReflection(float lambda) : structure(5, 5, 5, 90, 90, 90, "P 1")
    {
        // sin(theta) is lambda / (2 * 5), so the wavelength alone chooses the angle.
        data.radiation.SetWavelength(lambda);
        data.AttachCrystal(*structure.crystal);
        CrystVector<float> h(1), k(1), l(1);
        h(0) = 1;
        k(0) = 0;
        l(0) = 0;
        data.SetHklList(h, k, l);
    }
    StructureFixture structure;
    TestScatteringData data;
};

} // namespace

TEST(ScatteringCorr, LorentzPolarizationSlitIsThePowderLorentzPolarizationFactor)
{
    CorrectionFixture f;
    LorentzCorr lorentz(f.data);
    PolarizationCorr polarization(f.data);
    PowderSlitApertureCorr slit(f.data);
    const CrystVector<float>& theta = f.data.GetTheta();
    ASSERT_GT(f.data.GetReflectionCount(), 100);
    for (float rate : {0.0f, 0.95f, 1.0f}) {
        f.data.radiation.SetLinearPolarRate(rate);
        // A rate of 0 gives a = 1, 0.95 gives about 0.026 and 1 gives 0, where the polarization
        // factor is 1 at every angle.
        const double a = (1.0 - rate) / (1.0 + rate);
        // GetCorr is called again after the rate is set, because that call is what takes up the
        // new A.
        const CrystVector<float>& l = lorentz.GetCorr();
        const CrystVector<float>& p = polarization.GetCorr();
        const CrystVector<float>& s = slit.GetCorr();
        // Every reflection of the list, not only the used ones.
        ASSERT_EQ(p.GetElementCount(), f.data.GetReflectionCount());
        for (long i = 0; i < f.data.GetReflectionCount(); ++i) {
            const double t = theta(i);
            const double c = std::cos(2 * t);
            // The product of 1 / sin(2t), (1 + a c^2) / (1 + a) and 1 / sin(t), in that order l, p
            // and s.
            const double expected = (1 + a * c * c) / ((1 + a) * std::sin(t) * std::sin(2 * t));
            EXPECT_NEAR(l(i) * p(i) * s(i), expected, 1e-6 * expected) << rate << " " << i;
        }
    }
    EXPECT_EQ(lorentz.GetName(), "LorentzCorr");
    EXPECT_EQ(polarization.GetObjectType(), "PolarizationCorr");
    EXPECT_EQ(slit.GetName(), "PowderSlitApertureCorr");
}

TEST(ScatteringCorr, LorentzAndSlitApertureAtKnownAngles)
{
    // 1 0 0 of a 5 Angstrom cube: lambda = 5 sqrt(2) puts it at theta = 45
    // degrees, lambda = 5 at 30 degrees.
    const struct {
        float lambda, lorentz, slit;
    } cases[] = {{7.0710678f, 1.0f, 1.4142136f}, {5.0f, 1.1547005f, 2.0f}};
    for (const auto& c : cases) {
        OneReflection one(c.lambda);
        LorentzCorr lorentz(one.data);
        PowderSlitApertureCorr slit(one.data);
        EXPECT_NEAR(lorentz.GetCorr()(0), c.lorentz, 1e-5) << c.lambda;
        EXPECT_NEAR(slit.GetCorr()(0), c.slit, 1e-5) << c.lambda;
    }
}

TEST(ScatteringCorr, PolarizationRecomputesOnARelativeChangeOfAOfOneHundredthOfAPercent)
{
    OneReflection one(5.0f); // theta = 30 degrees, cos^2(2 theta) = 1/4
    PolarizationCorr polarization(one.data);
    one.data.radiation.SetLinearPolarRate(0.95f);
    polarization.GetCorr();
    RefinableObjClock last = polarization.GetCorrClock();

    // f 0.95 -> 0: A from about 0.026 to 1.
    one.data.radiation.SetLinearPolarRate(0.0f);
    EXPECT_NEAR(polarization.GetCorr()(0), (1 + 0.25f) / 2, 1e-6);
    EXPECT_TRUE(polarization.GetCorrClock() > last);
    last = polarization.GetCorrClock();

    // A = (1 - f) / (1 + f) is about 1 - 2f: f = 4e-5 changes A by 8e-5 of
    // its value, which keeps the factors; f = 6e-5 changes it by 1.2e-4.
    one.data.radiation.SetLinearPolarRate(4e-5f);
    polarization.GetCorr();
    EXPECT_EQ(polarization.GetCorrClock().Stamp(), last.Stamp());
    // The comparison is with the A of the kept factors, 1 at f = 0. Measured from the last value
    // asked for, 0.99992, the step to 0.99988 would be only 4e-5 and would not trigger a
    // calculation.
    one.data.radiation.SetLinearPolarRate(6e-5f);
    polarization.GetCorr();
    EXPECT_TRUE(polarization.GetCorrClock() > last);
}

TEST(ScatteringCorr, FactorsAreKeptUntilTheAnglesChange)
{
    CorrectionFixture f;
    LorentzCorr lorentz(f.data);
    PolarizationCorr polarization(f.data);
    PowderSlitApertureCorr slit(f.data);
    for (ScatteringCorr* corr : {static_cast<ScatteringCorr*>(&lorentz),
                                 static_cast<ScatteringCorr*>(&polarization),
                                 static_cast<ScatteringCorr*>(&slit)}) {
        corr->GetCorr();
        const RefinableObjClock first = corr->GetCorrClock();
        corr->GetCorr();
        EXPECT_EQ(corr->GetCorrClock().Stamp(), first.Stamp()) << corr->GetName();
        // Only the first pass changes the value, from 1.5406 to 1.6. The later passes set 1.6
        // again, and the clock is still expected to advance, so setting an equal wavelength has to
        // count as a change.
        f.data.radiation.SetWavelength(1.6f);
        corr->GetCorr();
        EXPECT_TRUE(corr->GetCorrClock() > first) << corr->GetName();
    }
}
