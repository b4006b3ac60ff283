/*
 * Drives a Radiation through its setters and compares the complete reported state after each
 * sequence, so that a side effect on a field the test did not aim at shows too. A snapshot of that
 * state serves both as the expected value and as the record taken before a refused call. The clock
 * tests take or tick a clock first, make one change and then compare, since only this order tells
 * a new tick from an old one.
 */
#include "diffraction/Radiation.h"

#include "LibraryCapture.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Tessera;

namespace {

// Everything a radiation reports about itself.
struct RadiationState {
    // 0 is a neutron beam, 1 an X-ray beam.
    long type;
    // 0 is monochromatic, 1 an X-ray tube with two lines.
    long spectrum;
    float lambda;
    std::string tube;
    // Distance from the alpha1 line to the alpha2 line. It stays at its last value when a single
    // line is chosen.
    float deltaLambda;
    // Weight r of alpha2 relative to alpha1. With separation d, the mean wavelength of a tube is
    // lambda1 + d r / (1 + r).
    float ratio;
    float polarRate;
};

RadiationState StateOf(const Radiation& r)
{
    return {r.GetRadiationType(),    r.GetSpectrumType(),         r.GetWavelength()(0),
            r.GetXRayTubeName(),     r.GetTubeDeltaLambda(),      r.GetTubeAlpha2Alpha1Ratio(),
            r.GetLinearPolarRate()};
}

void ExpectState(const RadiationState& expected, const Radiation& r)
{
    const RadiationState actual = StateOf(r);
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.spectrum, expected.spectrum);
    EXPECT_NEAR(actual.lambda, expected.lambda, 1e-6);
    EXPECT_EQ(actual.tube, expected.tube);
    EXPECT_NEAR(actual.deltaLambda, expected.deltaLambda, 1e-6);
    EXPECT_FLOAT_EQ(actual.ratio, expected.ratio);
    EXPECT_FLOAT_EQ(actual.polarRate, expected.polarRate);
}

std::string PrintLine(const Radiation& r)
{
    ConsoleCapture console;
    r.Print();
    return console.Text();
}

} // namespace

TEST(Radiation, NewObjectIsAMonochromaticXRayBeamOfOneAngstrom)
{
    Radiation r;
    ExpectState({1, 0, 1.0f, "", 0.0f, 0.5f, 0.0f}, r);
    EXPECT_EQ(PrintLine(r), "Radiation: X-Ray,Wavelength= monochromatic: 1\n");
    EXPECT_EQ(r.GetObjectType(), "Radiation");
    EXPECT_EQ(r.GetName(), "");
    // The object enters the general registry on construction but not the registry of top objects.
    EXPECT_GE(RefinableObjRegistry.IndexOf(&r), 0);
    EXPECT_LT(TopRefinableObjRegistry.IndexOf(&r), 0);

    ASSERT_EQ(r.GetOptionCount(), 2);
    EXPECT_EQ(r.GetOption(0).GetName(), "Radiation");
    EXPECT_EQ(r.GetOption(0).GetChoiceName(0), "Neutron");
    EXPECT_EQ(r.GetOption(0).GetChoiceName(1), "X-Ray");
    EXPECT_EQ(r.GetOption(1).GetName(), "Spectrum");
    EXPECT_EQ(r.GetOption(1).GetChoiceName(0), "Monochromatic");
    EXPECT_EQ(r.GetOption(1).GetChoiceName(1), "X-Ray Tube");

    ASSERT_EQ(r.GetParameterCount(), 1);
    const RefinablePar& par = r.GetPar(0);
    EXPECT_EQ(par.GetName(), "Wavelength");
    // Looking the parameter up by the address of the wavelength value finds the same object, so
    // the parameter works directly on the stored wavelength.
    EXPECT_EQ(r.GetPar(r.GetWavelength().GetDataPointer()), &par);
    EXPECT_EQ(par.GetType(), ParTypeWavelength);
    EXPECT_FLOAT_EQ(par.GetMin(), 0.05f);
    EXPECT_FLOAT_EQ(par.GetMax(), 20.0f);
    EXPECT_TRUE(par.HasLimits());
    EXPECT_TRUE(par.IsFixed());
    EXPECT_TRUE(par.IsUsed());
    EXPECT_FALSE(par.IsPeriodic());
    EXPECT_FLOAT_EQ(par.GetDerivativeStep(), 1e-4f);
}

TEST(Radiation, TubesAndLines)
{
    struct Case {
        const char* what;
        std::function<void(Radiation&)> act;
        RadiationState expected;
    };
    // For Cu with ratio 0.5 the mean is 1.54056 + 0.00383 x 0.5 / 1.5 = 1.541837.
    const Case cases[] = {
        {"Cu tube folds both lines", [](Radiation& r) { r.SetXRayTube("Cu", 0.5f); },
         {1, 1, 1.541837f, "Cu", 0.00383f, 0.5f, 0.0f}},
        {"a single line keeps the previous ratio",
         [](Radiation& r) {
             r.SetXRayTube("Cu", 0.6f);
             // Neither the 0.9 given here nor the single line replaces the ratio and separation
             // left by the tube.
             r.SetXRayTube("CuA1", 0.9f);
         },
         {1, 0, 1.54056f, "CuA1", 0.00383f, 0.6f, 0.0f}},
        {"line names ignore case", [](Radiation& r) { r.SetXRayTube("cuA1", 0.5f); },
         {1, 0, 1.54056f, "cuA1", 0.0f, 0.5f, 0.0f}},
        {"a tube makes a neutron beam X-ray and unpolarized",
         [](Radiation& r) {
             r.SetRadiationType(0);
             // The rate is set after the switch to neutrons because that switch clears it; this
             // way a zero at the end can only come from SetXRayTube.
             r.SetLinearPolarRate(0.8f);
             // A ratio of 0.5 gives alpha2 a share of 0.5 / 1.5, hence the third of the separation
             // in the expected wavelength.
             r.SetXRayTube("Mo", 0.5f);
         },
         {1, 1, 0.7093f + 0.00429f / 3, "Mo", 0.00429f, 0.5f, 0.0f}},
        {"neutrons are unpolarized",
         [](Radiation& r) {
             r.SetLinearPolarRate(0.8f);
             r.SetRadiationType(0);
         },
         {0, 0, 1.0f, "", 0.0f, 0.5f, 0.0f}},
        {"X-ray keeps the polarization",
         [](Radiation& r) {
             r.SetLinearPolarRate(0.8f);
             r.SetRadiationType(1);
         },
         {1, 0, 1.0f, "", 0.0f, 0.5f, 0.8f}},
        {"a new wavelength keeps the tube spectrum",
         [](Radiation& r) {
             r.SetXRayTube("Mo", 0.5f);
             // Only the mean moves: name, separation and ratio still describe the Mo tube.
             r.SetWavelength(0.7f);
         },
         {1, 1, 0.7f, "Mo", 0.00429f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Radiation r;
        c.act(r);
        ExpectState(c.expected, r);
    }
}

TEST(Radiation, TubePrintLine)
{
    Radiation r;
    r.SetXRayTube("Cu", 0.5f);
    EXPECT_EQ(PrintLine(r), "Radiation: X-Ray,Wavelength= tube: Cu, Alpha1/Alpha2= 0.5\n");
    // A single line makes the spectrum monochromatic again, and the change to neutrons then leaves
    // the wavelength of that line in place.
    r.SetXRayTube("AgA2", 0.5f);
    r.SetRadiationType(0);
    EXPECT_EQ(PrintLine(r), "Radiation: Neutron,Wavelength= monochromatic: 0.5638\n");
}

TEST(Radiation, UnknownNamesAreRefusedAndChangeNothing)
{
    for (const char* name : {"Cu ", "Xx", "", "CuA3"}) {
        SCOPED_TRACE(name);
        Radiation r;
        r.SetXRayTube("Mo", 0.7f);
        r.SetRadiationType(0); // so that a partial change of the type would show
        const RadiationState before = StateOf(r);
        const RefinableObjClock wavelengthBefore = r.GetWavelengthClock();
        const RefinableObjClock typeBefore = r.GetRadiationTypeClock();
        // A name shorter than three characters is taken as a tube and refused at its first line,
        // so Xx is reported as XxA1. With its trailing blank, the first name has three characters
        // and is reported as given.
        const std::string line = std::string(name).size() >= 3 ? name : name + std::string("A1");
        SilentErrors silent;
        try {
            r.SetXRayTube(name, 0.5f);
            ADD_FAILURE() << "accepted";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "Radiation::SetXRayTube(): no X-ray tube line named " + line);
        }
        ExpectState(before, r);
        // Equal stamps are required, not just a clock that is no newer, so a refused call must not
        // touch the clocks at all.
        EXPECT_EQ(r.GetWavelengthClock().Stamp(), wavelengthBefore.Stamp());
        EXPECT_EQ(r.GetRadiationTypeClock().Stamp(), typeBefore.Stamp());
    }
}

TEST(Radiation, EveryWayOfChangingTheWavelengthMakesItsClockNewer)
{
    // The last entry writes through the parameter and bypasses the setters of Radiation; the clock
    // has to notice that as well.
    const std::function<void(Radiation&)> changes[] = {
        [](Radiation& r) { r.SetWavelength(0.7f); },
        [](Radiation& r) { r.SetXRayTube("Cu", 0.5f); },
        [](Radiation& r) { r.SetXRayTube("MoA1", 0.5f); },
        [](Radiation& r) { r.GetPar(0).SetValue(2.0f); },
    };
    for (const auto& change : changes) {
        Radiation r;
        RefinableObjClock result;
        // Ticked after the construction of r, so the clock of r can only be newer if the change
        // itself ticks it.
        result.Tick(); // something computed from the old wavelength
        change(r);
        EXPECT_TRUE(r.GetWavelengthClock() > result);
    }
}

TEST(Radiation, TypeClockFollowsOnlyRealChanges)
{
    Radiation r;
    const RefinableObjClock start = r.GetRadiationTypeClock();
    // A new object is already an X-ray beam, so this call changes nothing.
    r.SetRadiationType(1);
    EXPECT_EQ(r.GetRadiationTypeClock().Stamp(), start.Stamp());
    r.SetRadiationType(0);
    EXPECT_TRUE(r.GetRadiationTypeClock() > start);
}

TEST(Radiation, CopyOwnsItsParameterAndOptions)
{
    Radiation original;
    original.SetXRayTube("Cu", 0.6f);
    original.SetRadiationType(0);
    original.SetLinearPolarRate(0.3f);
    const RefinableObjClock before = original.GetWavelengthClock();

    Radiation copy(original);
    ExpectState(StateOf(original), copy);
    // The copy counts as changed later than the original, so results computed from the original's
    // wavelength are out of date for it.
    EXPECT_TRUE(copy.GetWavelengthClock() > before);
    ASSERT_EQ(copy.GetParameterCount(), 1);
    // A parameter copied member by member would still refer to the original's wavelength; this
    // lookup and the write through the parameter below would both expose it.
    EXPECT_EQ(copy.GetPar(copy.GetWavelength().GetDataPointer()), &copy.GetPar(0));
    ASSERT_EQ(copy.GetOptionCount(), 2);
    copy.SetRadiationType(1);
    EXPECT_EQ(original.GetRadiationType(), 0);

    copy.GetPar(0).SetValue(2.0f);
    EXPECT_FLOAT_EQ(copy.GetWavelength()(0), 2.0f);
    EXPECT_NEAR(original.GetWavelength()(0), 1.5419963f, 1e-6); // 1.54056 + 0.00383 * 0.6 / 1.6
}
