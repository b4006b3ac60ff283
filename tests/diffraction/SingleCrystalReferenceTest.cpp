// Single-crystal data against the cctbx references written by
// tools/make_single_crystal_reference.py.
#include "diffraction/DiffractionDataSingleCrystal.h"

#include "LibraryCapture.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"

#include <gtest/gtest.h>

#include <complex>
#include <initializer_list>
#include <memory>
#include <string>

using namespace Tessera;

namespace {

// Radians per degree; the cell angles are passed in radians.
constexpr float Deg = 0.017453292f;

struct Site {
    const char* name;
    ScatteringPowerAtom* power;
    float x, y, z;
};

void AddSites(Crystal& crystal, std::initializer_list<Site> sites)
{
    for (const Site& s : sites) crystal.AddScatterer(new Atom(s.x, s.y, s.z, s.name, s.power));
}

// Returns the added power so that several atoms can share it, as O1, O2 and O3 do below.
ScatteringPowerAtom* AddPower(Crystal& crystal, const char* symbol, float biso)
{
    auto* power = new ScatteringPowerAtom(symbol, symbol, biso);
    crystal.AddScatteringPower(power);
    return power;
}

std::unique_ptr<DiffractionDataSingleCrystal> MakeData(Crystal& crystal)
{
    // Keeps what the constructor and the wavelength setting print out of the test output.
    ConsoleCapture console;
    auto data = std::make_unique<DiffractionDataSingleCrystal>(crystal);
    data->SetWavelength(1.5406f);
    return data;
}

} // namespace

TEST(SingleCrystalReference, PbSO4IntensitiesGiveRZeroAtScaleOne)
{
    ConsoleCapture console;
    auto crystal = std::make_unique<Crystal>(8.482f, 5.398f, 6.959f, 90 * Deg, 90 * Deg, 90 * Deg,
                                             "P n m a", "PbSO4");
    ScatteringPowerAtom* pb = AddPower(*crystal, "Pb", 1.4f);
    ScatteringPowerAtom* s = AddPower(*crystal, "S", 0.8f);
    ScatteringPowerAtom* o = AddPower(*crystal, "O", 1.5f);
    // The powers have to exist before the sites that point to them.
    AddSites(*crystal, {{"Pb", pb, 0.1876f, 0.25f, 0.1670f},
                        {"S", s, 0.0654f, 0.25f, 0.6845f},
                        {"O1", o, 0.9082f, 0.25f, 0.5950f},
                        {"O2", o, 0.1935f, 0.25f, 0.5432f},
                        {"O3", o, 0.0811f, 0.0272f, 0.8086f}});
    auto data = MakeData(*crystal);
    MessageRecorder messages;
    data->ImportHklIobsSigma(ORRERY_TEST_DATA_DIR "/single_crystal/PbSO4_hkl_iobs_sigma.txt", 598,
                             3);
    ASSERT_EQ(data->GetReflectionCount(), 598);

    // The imported intensities are themselves calculated from this structure, so both cost
    // functions have to vanish. The scale is checked as well, because a fitted scale could hide a
    // constant factor between the two calculations.
    for (long f = 0; f < 2; ++f) {
        SCOPED_TRACE(data->GetCostFunctionName(f));
        EXPECT_LT(data->GetCostFunctionValue(f), 1e-5f);
        EXPECT_NEAR(data->GetScaleFactor(), 1.0f, 1e-5f);
    }
}

TEST(SingleCrystalReference, AcentricStructureFactorsCarryTheResonantTerm)
{
    ConsoleCapture console;
    auto crystal = std::make_unique<Crystal>(4.9134f, 4.9134f, 5.4052f, 90 * Deg, 90 * Deg,
                                             120 * Deg, "P 32 2 1", "quartz");
    ScatteringPowerAtom* si = AddPower(*crystal, "Si", 0.6f);
    ScatteringPowerAtom* o = AddPower(*crystal, "O", 1.0f);
    AddSites(*crystal,
             {{"Si", si, 0.4697f, 0.0f, 2.0f / 3.0f}, {"O", o, 0.4135f, 0.2669f, 0.7858f}});
    auto data = MakeData(*crystal);
    CrystVector<long> h(2), k(2), l(2);
    // A reflection and its inverse, 1 0 1 and -1 0 -1.
    h(0) = 1, k(0) = 0, l(0) = 1;
    h(1) = -1, k(1) = 0, l(1) = -1;
    CrystVector<float> ones(2);
    // The observed values only fill the arguments; the checks below read calculated structure
    // factors.
    ones.Fill(1.0f);
    MessageRecorder messages;
    data->SetHklIobsSigma(h, k, l, ones, ones);

    // Not complex conjugates: f'' breaks Friedel's law.
    const std::complex<float> expected[] = {{-13.4833f, 22.2108f}, {-12.4935f, -22.7823f}};
    // Both magnitudes are about 25.98, so intensities could not tell the pair apart and the
    // complex values are compared. The conjugate of the first value lies about 1.14 from the
    // second, far beyond the tolerance of about 0.0026.
    for (int i = 0; i < 2; ++i) {
        const std::complex<float> f(data->GetStructureFactorReal()(i),
                                    data->GetStructureFactorImag()(i));
        EXPECT_LT(std::abs(f - expected[i]), 1e-4f * std::abs(expected[i])) << f;
    }
}
