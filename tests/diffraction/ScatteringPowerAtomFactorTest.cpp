// The per-reflection factors of atomic scattering powers, read through a data
// set on a cubic P1 crystal with a = 5 Angstrom and the reflections (h, 0, 0),
// h = 0 ... 20, whose sin(theta)/lambda are 0, 0.1, ... 2.
#include "TestScatteringData.h"

#include "model/Crystal.h"
#include "model/ElementTables.h"
#include "model/ScatteringPowerAtom.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

constexpr int ReflectionCount = 21;

class AxisReflections : public ::testing::Test {
protected:
    // With a = 5 and k = l = 0, sin(theta)/lambda is h / 10, so index i in the tests stands for
    // 0.1 i. The angles are passed in radians.
    AxisReflections() : crystal_(5, 5, 5, HalfPi, HalfPi, HalfPi, "P1", "cube")
    {
        CrystVector<float> h(ReflectionCount), zero(ReflectionCount);
        for (int i = 0; i < ReflectionCount; ++i) h(i) = static_cast<float>(i);
        zero.Fill(0);
        data_.AttachCrystal(crystal_);
        data_.SetHklList(h, zero, zero);
        Use(1, 1.5406f);
    }

    // Type 0 is neutrons and type 1 X-rays, in the order of the option's choices.
    void Use(long radiationType, float wavelength)
    {
        data_.radiation.SetRadiationType(radiationType);
        data_.radiation.SetWavelength(wavelength);
    }

    // The radiation option offers neutrons and X-rays only; a third choice
    // stands for electrons.
    void UseElectrons()
    {
        // Static storage keeps the strings alive after the function returns, whatever the option
        // holds on to.
        static const std::string name = "Radiation";
        static const std::string choices[3] = {"Neutron", "X-Ray", "Electron"};
        for (long i = 0; i < data_.radiation.GetOptionCount(); ++i) {
            RefObjOpt& option = data_.radiation.GetOption(i);
            if (option.GetName() != name) continue;
            option.Init(3, &name, choices);
            option.SetChoice(2);
        }
        // A fatal assertion leaves only this helper, not the calling test.
        ASSERT_EQ(data_.GetRadiationType(), 2);
    }

    static constexpr float HalfPi = 1.5707964f;
    Crystal crystal_;
    TestScatteringData data_;
};

// label -> f(0), f(0.1), ... f(2.0) from cctbx.
std::map<std::string, std::vector<double>> ReadFormFactors()
{
    std::ifstream in(std::string(ORRERY_TEST_DATA_DIR) + "/model/form_factors.txt");
    EXPECT_TRUE(in);
    std::map<std::string, std::vector<double>> table;
    // A data line is a label followed by its values; blank lines and lines starting with # are
    // skipped. A repeated label would append to the same vector and fail the count of 21.
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string label;
        fields >> label;
        std::vector<double>& values = table[label];
        for (double v; fields >> v;) values.push_back(v);
        EXPECT_EQ(values.size(), static_cast<size_t>(ReflectionCount)) << label;
    }
    return table;
}

// Used for f' and f'', which do not depend on the angle here and come back as a 1 x 1 matrix.
float Only(const CrystMatrix<float>& m)
{
    EXPECT_EQ(m.GetRowCount(), 1);
    EXPECT_EQ(m.GetColumnCount(), 1);
    return m(0, 0);
}

} // namespace

// The other tests take s = 0.1 i for granted, so the scale itself is checked here.
TEST_F(AxisReflections, SinThetaOverLambdaRunsFromZeroToTwo)
{
    const CrystVector<float>& s = data_.GetSinThetaLambda();
    ASSERT_EQ(s.GetElementCount(), ReflectionCount);
    for (int i = 0; i < ReflectionCount; ++i) EXPECT_NEAR(s(i), 0.1f * i, 1e-6f) << i;
}

TEST_F(AxisReflections, XRayFormFactorsMatchCctbx)
{
    const auto table = ReadFormFactors();
    // Also catches a file that was not opened, which would leave the table empty and the loop
    // without a check.
    ASSERT_EQ(table.size(), 9u);
    for (const auto& [label, reference] : table) {
        SCOPED_TRACE(label);
        const ScatteringPowerAtom power(label, label, 1.0f);
        const CrystVector<float> f = power.GetScatteringFactor(data_, -1);
        ASSERT_EQ(f.GetElementCount(), ReflectionCount);
        for (int i = 0; i < ReflectionCount; ++i) {
            EXPECT_NEAR(f(i), reference[i], 1e-5 * std::fabs(reference[i])) << "s = " << 0.1 * i;
        }
    }
}

TEST_F(AxisReflections, XRayForwardFactorIsTheFactorAtZeroAngleAndCloseToZ)
{
    for (const char* symbol : {"C", "O", "Fe", "Pb", "U"}) {
        SCOPED_TRACE(symbol);
        const ScatteringPowerAtom power(symbol, symbol, 1.0f);
        const float forward = power.GetForwardScatteringFactor(1);
        EXPECT_NEAR(forward, power.GetScatteringFactor(data_, -1)(0), 1e-6f * forward);
        // The tolerance is a thousandth of Z, for example 0.082 electrons for Pb with Z = 82.
        EXPECT_NEAR(forward, power.GetAtomicNumber(), 1e-3f * power.GetAtomicNumber());
    }
}

TEST_F(AxisReflections, TemperatureFactorFallsWithSinThetaOverLambda)
{
    const ScatteringPowerAtom power("O1", "O", 1.5f);
    for (long radiation : {0L, 1L}) {
        SCOPED_TRACE(radiation);
        Use(radiation, 1.5406f);
        const CrystVector<float> t = power.GetDebyeWallerFactor(data_, -1);
        ASSERT_EQ(t.GetElementCount(), ReflectionCount);
        for (int i = 0; i < ReflectionCount; ++i) {
            const float s = 0.1f * i;
            // exp(-B s^2) with B = 1.5: 1 at h = 0, about 0.223 at h = 10 and 0.0025 at h = 20,
            // the same for neutrons and X-rays.
            EXPECT_NEAR(t(i), std::exp(-1.5f * s * s), 1e-6f) << i;
        }
    }
}

TEST_F(AxisReflections, NeutronFactorIsTheRealLengthAtEveryAngle)
{
    Use(0, 1.5406f);
    const ScatteringPowerAtom gd("Gd1", "Gd", 0.7f);
    const NeutronLengthRow* row = FindNeutronLength("Gd", false);
    const CrystVector<float> f = gd.GetScatteringFactor(data_, -1);
    ASSERT_EQ(f.GetElementCount(), ReflectionCount);
    // A nucleus is a point to thermal neutrons, so there is no fall with angle and the table value
    // has to come back unchanged.
    for (int i = 0; i < ReflectionCount; ++i) EXPECT_EQ(f(i), row->lengthReal) << i;
    EXPECT_EQ(gd.GetForwardScatteringFactor(0), row->lengthReal);
    // The real length is already the scattering factor, so f' adds nothing, while the imaginary
    // length is returned as f''.
    EXPECT_EQ(Only(gd.GetFPrime(data_, -1)), 0.0f);
    EXPECT_EQ(Only(gd.GetFDoublePrime(data_, -1)), row->lengthImaginary);
    EXPECT_LT(row->lengthImaginary, -13.0f);
}

TEST_F(AxisReflections, ResonantTermsFollowTheWavelength)
{
    const ScatteringPowerAtom fe("Fe1", "Fe", 1.0f);
    float fPrime;
    float fDoublePrime;
    // The energy in eV is 12398.4 / lambda, about 8048 here. The results are compared exactly, so
    // the power has to reach the same energy from the wavelength.
    InterpolateAnomalous("Fe", 12398.4f / 1.5406f, fPrime, fDoublePrime);
    EXPECT_EQ(Only(fe.GetFPrime(data_, -1)), fPrime);
    EXPECT_EQ(Only(fe.GetFDoublePrime(data_, -1)), fDoublePrime);
    EXPECT_LT(fPrime, -1.0f);
    EXPECT_GT(fDoublePrime, 3.0f);

    // Beyond 30000 eV the tables have no data.
    Use(1, 0.4f);
    // 12398.4 / 0.4 is 30996 eV, just past the end.
    EXPECT_EQ(Only(fe.GetFPrime(data_, -1)), 0.0f);
    EXPECT_EQ(Only(fe.GetFDoublePrime(data_, -1)), 0.0f);
}

TEST_F(AxisReflections, ElementWithoutAnomalousTableHasNoResonantTerms)
{
    ConsoleCapture console; // the missing neutron length is reported
    const ScatteringPowerAtom np("Np1", "Np", 1.0f);
    EXPECT_EQ(Only(np.GetFPrime(data_, -1)), 0.0f);
    EXPECT_EQ(Only(np.GetFDoublePrime(data_, -1)), 0.0f);
    const CrystVector<float> f = np.GetScatteringFactor(data_, -1);
    // The form factor is still there and starts near Z = 93; f(10) belongs to s = 1.
    EXPECT_NEAR(f(0), 93.0f, 0.1f);
    EXPECT_LT(f(10), f(0));
}

TEST_F(AxisReflections, ElectronScatteringFactorIsRefusedWithTheExactText)
{
    const ScatteringPowerAtom c("C1", "C", 1.0f);
    UseElectrons();
    ConsoleCapture console;
    try {
        c.GetScatteringFactor(data_, -1);
        ADD_FAILURE() << "no exception";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ScatteringPowerAtom::GetScatteringFactor(data): Scattering factors "
                               "not implemented for electrons yet !!!:");
    }
    // Only the scattering factor refuses electrons. The resonant terms come back as zero and the
    // temperature factor keeps its 21 values.
    EXPECT_EQ(Only(c.GetFPrime(data_, -1)), 0.0f);
    EXPECT_EQ(Only(c.GetFDoublePrime(data_, -1)), 0.0f);
    EXPECT_EQ(c.GetDebyeWallerFactor(data_, -1).GetElementCount(), ReflectionCount);
}
