/*
 * Checks structure factors in two steps: first the geometrical sums per scattering power, over
 * atoms and symmetry images, then the full factors with form factors, resonant terms and
 * temperature factors added. The early tests hand components and a space group straight to the
 * calculation; the later ones attach a crystal and use stub powers whose factors are known and
 * whose calls are counted. Results are lazy: a setter marks its input as changed, and the next
 * request reruns the stages that depend on it. Expected values come from short sums worked out in
 * the tests.
 */
#include "LibraryCapture.h"
#include "StructureFixture.h"
#include "StubPower.h"
#include "TestScatteringData.h"
#include "diffraction/PhaseSums.h"
#include "diffraction/TabulatedSinCos.h"
#include "model/SpaceGroup.h"
#include "support/ConsoleCapture.h"
#include "vector/Formatters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

using Hkl = std::array<int, 3>;

void SetReflections(ScatteringData& data, std::initializer_list<Hkl> list)
{
    const int n = static_cast<int>(list.size());
    CrystVector<float> h(n), k(n), l(n);
    int i = 0;
    for (const Hkl& r : list) {
        h(i) = static_cast<float>(r[0]);
        k(i) = static_cast<float>(r[1]);
        l(i) = static_cast<float>(r[2]);
        ++i;
    }
    data.SetHklList(h, k, l);
}

// One component per point, with its own power index 0, 1, ...
ScatteringComponentList Components(std::initializer_list<std::array<float, 5>> points)
{
    ScatteringComponentList list(static_cast<int>(points.size()));
    int i = 0;
    for (const auto& p : points) {
        // Field order of a point: x, y, z, occupancy, dynamical correction. The last two both
        // multiply the contribution.
        list(i).x = p[0];
        list(i).y = p[1];
        list(i).z = p[2];
        list(i).occupancy = p[3];
        list(i).dynamicalCorrection = p[4];
        ++i;
    }
    return list;
}

// An entry is the power index of the component at that position; -1 stands for no power.
CrystVector<long> Indices(std::initializer_list<long> values)
{
    CrystVector<long> v(static_cast<int>(values.size()));
    int i = 0;
    for (long x : values) v(i++) = x;
    return v;
}

std::complex<float> At(const std::vector<CrystVector<float>>& re, const std::vector<CrystVector<float>>& im,
                       int power, int r)
{
    return {re[power](r), im[power](r)};
}

} // namespace

TEST(GeometricalStructureFactors, AtomAtTheOriginOfP1GivesOneEverywhere)
{
    TestScatteringData data;
    SetReflections(data, {{1, 0, 0}, {-3, 2, 7}, {5, -5, 1}});
    SpaceGroup p1;
    const ScatteringComponentList list = Components({{0, 0, 0, 1, 1}});
    for (bool fast : {false, true}) {
        std::vector<CrystVector<float>> re, im;
        data.CalcGeometricalStructureFactors(list, p1, Indices({0}), re, im, fast);
        for (int r = 0; r < 3; ++r) {
            // The phase is 0 for every h k l, where cosine and sine are exact, so both modes are
            // compared without tolerance.
            EXPECT_EQ(re[0](r), 1.0f);
            EXPECT_EQ(im[0](r), 0.0f);
        }
    }
}

TEST(GeometricalStructureFactors, FastModeReadsTheTableAtTheWrappedIndex)
{
    TestScatteringData data;
    SetReflections(data, {{1, 0, 0}, {0, 3, 0}});
    SpaceGroup p1;
    // x = -0.25 is index 7500 for 1 0 0; y = -0.123456 gives 3 x -1234.
    const ScatteringComponentList list = Components({{-0.25f, -0.123456f, 0, 0.5f, 1}});
    std::vector<CrystVector<float>> re, im;
    data.CalcGeometricalStructureFactors(list, p1, Indices({0}), re, im, true);
    const CosSinPair* table = TabulatedSinCos();
    EXPECT_EQ(re[0](0), 0.5f * table[7500].cos);
    EXPECT_EQ(im[0](0), 0.5f * table[7500].sin);
    // The coordinate is cut to whole table steps before it is multiplied: -1234.56 becomes -1234,
    // times 3 is -3702, which wraps to 6298 in a turn of 10000. Multiplying first would give
    // -3703.68 and another entry. The factor 0.5 is the occupancy.
    EXPECT_EQ(re[0](1), 0.5f * table[10000 - 3702].cos);
    EXPECT_EQ(im[0](1), 0.5f * table[10000 - 3702].sin);
}

TEST(GeometricalStructureFactors, SumsPerPowerAndSkipsComponentsWithoutPower)
{
    TestScatteringData data;
    SetReflections(data, {{1, 2, 3}, {-2, 0, 1}});
    SpaceGroup p1;
    const ScatteringComponentList list =
        Components({{0.1f, 0.2f, 0.3f, 1, 1}, {0.7f, 0.1f, 0.4f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.3f, 1, 1}});
    // The second component is a dummy; the first and third share power 1.
    std::vector<CrystVector<float>> re, im;
    data.CalcGeometricalStructureFactors(list, p1, Indices({1, -1, 1}), re, im, false);
    // The highest index is 1, so there are two sums although no component uses index 0; that one
    // has to be filled with zeros.
    ASSERT_EQ(re.size(), 2u);
    const auto term = [](float x, float y, float z, int h, int k, int l) {
        return std::polar(1.0, 2 * M_PI * (h * x + k * y + l * z));
    };
    for (int r = 0; r < 2; ++r) {
        const Hkl hkl = r == 0 ? Hkl{1, 2, 3} : Hkl{-2, 0, 1};
        const std::complex<double> expected =
            term(0.1f, 0.2f, 0.3f, hkl[0], hkl[1], hkl[2]) + term(0.3f, 0.3f, 0.3f, hkl[0], hkl[1], hkl[2]);
        EXPECT_EQ(At(re, im, 0, r), std::complex<float>(0, 0));
        EXPECT_NEAR(re[1](r), expected.real(), 1e-5);
        EXPECT_NEAR(im[1](r), expected.imag(), 1e-5);
    }
}

// Silicon: one atom at the origin of origin choice 1, whose inversion centre
// lies at 1/8 1/8 1/8; the atom sits on a site of 24 coinciding images.
TEST(GeometricalStructureFactors, SiliconInOriginChoiceOne)
{
    TestScatteringData data;
    SetReflections(data, {{1, 1, 1}, {2, 2, 0}, {2, 2, 2}, {-1, -1, -1}, {4, 0, 0}});
    SpaceGroup group;
    ASSERT_TRUE(group.SetSymbol("F d -3 m:1"));
    // With the centre away from the origin the sums are complex, which the 1 1 1 case below needs.
    ASSERT_FALSE(group.IsCenterAtOrigin());
    // 192 symmetry images weighted by 1/24 count as the 8 atoms of the cell.
    const ScatteringComponentList list = Components({{0, 0, 0, 1, 1.0f / 24}});
    for (bool fast : {false, true}) {
        std::vector<CrystVector<float>> re, im;
        data.CalcGeometricalStructureFactors(list, group, Indices({0}), re, im, fast);
        // The 8 atoms are 4 at face-centring positions and 4 more shifted by 1/4 1/4 1/4, so F is
        // 4 (1 + exp(2 pi i (h + k + l) / 4)). For 1 1 1 the phase is three quarters of a turn,
        // giving 4 - 4i; for 2 2 2 it is one and a half turns, and the halves cancel.
        const std::complex<float> expected[] = {{4, -4}, {8, 0}, {0, 0}, {4, 4}, {8, 0}};
        for (int r = 0; r < 5; ++r) {
            EXPECT_NEAR(re[0](r), expected[r].real(), 1e-5) << r << (fast ? " fast" : " exact");
            EXPECT_NEAR(im[0](r), expected[r].imag(), 1e-5) << r << (fast ? " fast" : " exact");
        }
    }
}

TEST(GeometricalStructureFactors, CentreAtTheOriginGivesRealDoubledSums)
{
    TestScatteringData data;
    SetReflections(data, {{1, 2, 3}, {-4, 1, 0}});
    SpaceGroup group;
    ASSERT_TRUE(group.SetSymbol("P -1"));
    const ScatteringComponentList list = Components({{0.1f, 0.2f, 0.35f, 1, 1}});
    std::vector<CrystVector<float>> re, im;
    data.CalcGeometricalStructureFactors(list, group, Indices({0}), re, im, false);
    for (int r = 0; r < 2; ++r) {
        // The float operations follow a fixed order, index times 2 pi and then times the
        // coordinate, since the result is compared exactly. Computing 2 pi (h x + k y + l z) could
        // round differently.
        const float phi = data.GetH()(r) * 6.2831855f * 0.1f + data.GetK()(r) * 6.2831855f * 0.2f
                          + data.GetL()(r) * 6.2831855f * 0.35f;
        // An atom at x and its image at -x add exp(i phi) and exp(-i phi), which is 2 cos(phi)
        // with no imaginary part.
        EXPECT_EQ(re[0](r), std::cos(phi) * 2);
        EXPECT_EQ(im[0](r), 0.0f);
    }
}

namespace {

// A P1 crystal with atoms of stub powers and a few reflections.
struct P1Data {
    P1Data() : structure(8, 9, 10, 90, 90, 90, "P1"), a(structure.AddPower()), b(structure.AddPower())
    {
        structure.SetPoints({{0.1f, 0.2f, 0.3f, &a}, {0.4f, 0.15f, 0.7f, &b}});
        data.AttachCrystal(*structure.crystal);
        data.radiation.SetWavelength(1.5406f);
        SetReflections(data, {{1, 0, 0}, {1, 2, 3}, {-2, 1, 4}, {3, -3, 2}});
    }
    // Declared ahead of a and b: members are initialised in this order, and the references come
    // from calls on the structure.
    StructureFixture structure;
    StubPower& a;
    StubPower& b;
    TestScatteringData data;
};

// Phase factor of one atom with unit weight; in P1 it is the whole geometrical sum of that atom.
std::complex<double> P1Term(float x, float y, float z, const Hkl& hkl)
{
    return std::polar(1.0, 2 * M_PI * (hkl[0] * x + hkl[1] * y + hkl[2] * z));
}

} // namespace

TEST(StructureFactors, SumTheFactorsOfEveryPower)
{
    struct Case {
        float fPrime, fSecond;
        bool ignoreFSecond;
        float globalBiso;
    };
    // The second case gives a the factor 1.5 + 2i, the third drops the imaginary part and leaves
    // 1.5, and the last gives 0.7 + i with damping by exp(-0.8 s^2).
    const Case cases[] = {{0, 0, false, 0}, {0.5f, 2, false, 0}, {0.5f, 2, true, 0}, {-0.3f, 1, false, 0.8f}};
    const Hkl hkl[] = {{1, 0, 0}, {1, 2, 3}, {-2, 1, 4}, {3, -3, 2}};
    for (const Case& c : cases) {
        P1Data p;
        p.a.SetResonantTerms(c.fPrime, c.fSecond);
        p.data.SetIgnoreImagScattFact(c.ignoreFSecond);
        p.data.SetGlobalBiso(c.globalBiso);
        const CrystVector<float>& re = p.data.GetStructureFactorReal();
        const CrystVector<float>& im = p.data.GetStructureFactorImag();
        const CrystVector<float>& s = p.data.GetSinThetaLambda();
        for (int r = 0; r < 4; ++r) {
            const std::complex<double> ga = P1Term(0.1f, 0.2f, 0.3f, hkl[r]);
            const std::complex<double> gb = P1Term(0.4f, 0.15f, 0.7f, hkl[r]);
            const std::complex<double> fa(1 + c.fPrime, c.ignoreFSecond ? 0 : c.fSecond);
            const std::complex<double> f = (ga * fa + gb) * double(std::exp(-c.globalBiso * s(r) * s(r)));
            EXPECT_NEAR(re(r), f.real(), 1e-5) << r;
            EXPECT_NEAR(im(r), f.imag(), 1e-5) << r;
        }
        const CrystVector<float>& sq = p.data.GetStructureFactorSq();
        EXPECT_FLOAT_EQ(sq(1), re(1) * re(1) + im(1) * im(1));
    }
}

TEST(StructureFactors, RecomputeOnlyTheStagesWhoseInputsChanged)
{
    P1Data p;
    using Stages = TestScatteringData::Stages;
    struct Ran {
        bool geometrical, sum, scattering, temperature, resonant;
    };
    // A stage counts as run if its mark has advanced between the two snapshots.
    const auto ran = [](const Stages& before, const Stages& after) {
        return Ran{after.geometrical > before.geometrical, after.sum > before.sum,
                   after.scattering > before.scattering, after.temperature > before.temperature,
                   after.resonant > before.resonant};
    };
    const auto expectRan = [](const Ran& actual, const Ran& expected, const char* step) {
        EXPECT_EQ(actual.geometrical, expected.geometrical) << step;
        EXPECT_EQ(actual.sum, expected.sum) << step;
        EXPECT_EQ(actual.scattering, expected.scattering) << step;
        EXPECT_EQ(actual.temperature, expected.temperature) << step;
        EXPECT_EQ(actual.resonant, expected.resonant) << step;
    };
    const auto step = [&](const char* name, const Ran& expected, auto change) {
        change();
        // The snapshot is taken after the change, so whatever the setter itself ticks is not
        // mistaken for work done by the calculation.
        const Stages before = p.data.GetStages();
        p.data.CalcStructureFactors();
        expectRan(ran(before, p.data.GetStages()), expected, name);
    };

    // Fills the stages once, so that the steps below start from an up-to-date state. Each step
    // builds on the one before.
    p.data.CalcStructureFactors();
    const int scatteringCalls = p.a.scatteringCalls;
    step("no change", {false, false, false, false, false}, [] {});

    const float before = p.data.GetStructureFactorReal()(1);
    step("moved atom", {true, true, false, false, false},
         [&] { p.structure.SetPoints({{0.12f, 0.2f, 0.3f, &p.a}, {0.4f, 0.15f, 0.7f, &p.b}}); });
    // Moving an atom must not ask the powers again; up to here temperature factors were asked for
    // as often as scattering factors.
    EXPECT_EQ(p.a.scatteringCalls, scatteringCalls);
    EXPECT_EQ(p.a.temperatureCalls, scatteringCalls);
    EXPECT_NE(p.data.GetStructureFactorReal()(1), before);

    const float full = p.data.GetStructureFactorReal()(1);
    // Repeats the moved position 0.12, so the occupancy is the only difference.
    step("occupancy", {true, true, false, false, false},
         [&] { p.structure.SetPoints({{0.12f, 0.2f, 0.3f, &p.a, 0.5f}, {0.4f, 0.15f, 0.7f, &p.b}}); });
    EXPECT_NE(p.data.GetStructureFactorReal()(1), full);

    const int resonantCalls = p.a.resonantCalls;
    // The positions are untouched, so the geometrical sums stay while the terms of the powers are
    // taken again.
    step("wavelength", {false, true, true, true, true}, [&] { p.data.radiation.SetWavelength(0.7107f); });
    EXPECT_EQ(p.a.resonantCalls, resonantCalls + 1);

    step("power parameter", {false, true, true, true, true}, [&] { p.b.SetResonantTerms(0.1f, 0.2f); });
    step("global Biso", {false, true, false, false, false}, [&] { p.data.SetGlobalBiso(0.3f); });
    step("space group", {true, true, false, false, false},
         [&] { p.structure.crystal->GetSpaceGroup().SetSymbol("P -1"); });
    // The switch is expected to rerun the geometrical stage as well as the sum.
    step("f'' switch", {true, true, false, false, false}, [&] { p.data.SetIgnoreImagScattFact(true); });
    step("no change again", {false, false, false, false, false}, [] {});
}

TEST(StructureFactors, IndexOfPowersFollowsTheComponents)
{
    StructureFixture s(8, 9, 10, 90, 90, 90, "P1");
    StubPower& first = s.AddPower();
    StubPower& second = s.AddPower();
    StubPower& third = s.AddPower();
    TestScatteringData data;
    data.AttachCrystal(*s.crystal);
    SetReflections(data, {{1, 2, 3}, {0, 1, 0}});
    // Runs the calculation and returns what it printed, so a change of the power index shows as
    // text.
    const auto console = [&] {
        ConsoleCapture capture;
        data.CalcStructureFactors();
        return capture.Text();
    };

    s.SetPoints({{0.1f, 0.2f, 0.3f, &first}, {0.3f, 0.1f, 0.2f, &third}});
    EXPECT_EQ(console(), "");
    // The same highest id with another power below it.
    s.SetPoints({{0.1f, 0.2f, 0.3f, &second}, {0.3f, 0.1f, 0.2f, &third}});
    // The power third stays the highest, so the index keeps its length and only the entry below
    // differs.
    EXPECT_EQ(console(), "->Contents of index has changed!\n");
    // A shorter index is no change of contents; a dummy takes no index and
    // scatters nothing.
    s.SetPoints({{0.1f, 0.2f, 0.3f, &first}, {0.5f, 0.5f, 0.5f, nullptr}});
    EXPECT_EQ(console(), "");
    // With the dummy left out, F is the single phase factor of first.
    const std::complex<double> alone = P1Term(0.1f, 0.2f, 0.3f, {1, 2, 3});
    EXPECT_NEAR(data.GetStructureFactorReal()(0), alone.real(), 1e-6);
    EXPECT_NEAR(data.GetStructureFactorImag()(0), alone.imag(), 1e-6);
}

TEST(StructureFactors, EntriesBeyondTheUsedReflectionsAreZero)
{
    P1Data p;
    p.data.SetGlobalBiso(0.5f);
    const CrystVector<float>& s = p.data.GetSinThetaLambda();
    // Keep the first two of the four (sorted here by construction of the limit).
    p.data.SetMaxSinThetaOvLambda(std::max(s(0), s(1)));
    // The limit is s(1), about 0.197, and the next reflection has 0.242. A reflection exactly at
    // the limit is used, which gives the count of 2 below.
    ASSERT_LT(std::max(s(0), s(1)), std::min(s(2), s(3)));
    std::ostringstream listing;
    p.data.PrintReflectionList(listing);
    EXPECT_EQ(p.data.GetUsedReflectionCount(), 2);
    const CrystVector<float>& sq = p.data.GetStructureFactorSq();
    for (int r = 2; r < 4; ++r) {
        EXPECT_EQ(sq(r), 0.0f);
        EXPECT_EQ(p.data.GetStructureFactorReal()(r), 0.0f);
        EXPECT_EQ(p.data.GetStructureFactorImag()(r), 0.0f);
        // The unused entries hold a neutral 1 and not exp(-0.5 s^2).
        EXPECT_EQ(p.data.GlobalBisoFactor()(r), 1.0f);
    }
    EXPECT_GT(sq(1), 0.0f);
    const std::string text = listing.str();
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    // Three zero columns for F^2, Re(F) and Im(F): the listing still prints the unused
    // reflections.
    EXPECT_NE(text.find("      0.0000       0.0000       0.0000 "), std::string::npos) << text;
}

TEST(StructureFactors, ListingShowsEveryReflection)
{
    P1Data p;
    std::ostringstream listing;
    p.data.PrintReflectionList(listing);
    std::istringstream lines(listing.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, " Number of reflections:4");
    std::getline(lines, line);
    EXPECT_EQ(line, "       H        K        L     F(hkl)^2     Re(F)         Im(F)        Theta       1/2d");
    // Line three is the first reflection; theta is printed in degrees, sin(theta)/lambda as it is.
    std::getline(lines, line);
    std::ostringstream expected;
    const CrystVector<float>& re = p.data.GetStructureFactorReal();
    const CrystVector<float>& im = p.data.GetStructureFactorImag();
    expected << "       1        0        0 " << FormatFloat(p.data.GetStructureFactorSq()(0), 12, 4)
             << FormatFloat(re(0), 12, 4) << FormatFloat(im(0), 12, 4)
             << FormatFloat(p.data.GetTheta()(0) * 57.29578f, 12, 4)
             << FormatFloat(p.data.GetSinThetaLambda()(0), 12, 4);
    EXPECT_EQ(line, expected.str());
}

TEST(StructureFactors, AnglesNeedACrystalReflectionsAndAWavelength)
{
    SilentErrors quiet;
    StructureFixture s(4, 4, 4, 90, 90, 90, "P1");
    TestScatteringData data;
    // Reflections but no crystal; both entry points have to end in the same message.
    SetReflections(data, {{1, 0, 0}});
    for (bool structureFactors : {false, true}) {
        try {
            if (structureFactors)
                data.CalcStructureFactors();
            else
                data.CalcSinThetaLambda();
            ADD_FAILURE() << "no error without crystal";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "ScatteringData::CalcSinThetaLambda()       Cannot compute sin(theta)/lambda : "
                                   "there is no crystal affected to this       ScatteringData object yet.");
        }
    }

    TestScatteringData empty;
    empty.AttachCrystal(*s.crystal);
    try {
        empty.CalcSinThetaLambda();
        ADD_FAILURE() << "no error without reflections";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ScatteringData::CalcSinThetaLambda()       Cannot compute sin(theta)/lambda : "
                               "there are no reflections !");
    }

    data.AttachCrystal(*s.crystal);
    SetReflections(data, {{1, 0, 0}, {9, 0, 0}});
    data.radiation.SetWavelength(1.0f);
    // 9 0 0 lies beyond the resolution of the wavelength.
    EXPECT_NEAR(data.GetTheta()(0), std::asin(0.125f), 1e-7);
    // sin(theta) would be 9 / 8, so there is no angle and theta is set to pi. For 1 0 0 it is 1 /
    // 8.
    EXPECT_EQ(data.GetTheta()(1), 3.1415927f);

    data.radiation.SetWavelength(0);
    ConsoleCapture console;
    // This error is a thrown int, not a TesseraException, and its text goes to the console.
    EXPECT_THROW(data.CalcSinThetaLambda(), int);
    EXPECT_EQ(console.Text(), "Wavelength not given in ScatteringData::CalcSinThetaLambda() !\n");
}

TEST(StructureFactors, WavelengthZeroGivesZeroResonantTermsUntilSet)
{
    P1Data p;
    p.a.SetResonantTerms(0.5f, 1.5f);
    p.data.CalcStructureFactors();
    p.data.radiation.SetWavelength(0);
    {
        ConsoleCapture console;
        EXPECT_THROW(p.data.CalcStructureFactors(), int);
    }
    // Read after the failed calculation, so that only the two direct calls below are measured.
    const int calls = p.a.resonantCalls;
    const auto resonant = p.data.GetStages().resonant;
    p.data.CalcFPrimeTerms();
    p.data.CalcFPrimeTerms();
    EXPECT_EQ(p.a.resonantCalls, calls);
    // The zeros are given without asking the powers and without ticking the stage, so they do not
    // pass for a finished calculation and the true terms return once a wavelength is set.
    EXPECT_FALSE(p.data.GetStages().resonant > resonant);
    EXPECT_EQ(p.data.FPrime()(0), 0.0f);
    EXPECT_EQ(p.data.FSecond()(0), 0.0f);

    p.data.radiation.SetWavelength(1.2f);
    p.data.CalcStructureFactors();
    EXPECT_EQ(p.data.FPrime()(0), 0.5f);
    EXPECT_EQ(p.data.FSecond()(0), 1.5f);
}

// The crystal corrects the occupancy of the atom on its site of 24
// coinciding images; with f = 1 the structure factor is the geometrical one.
TEST(StructureFactors, SiliconThroughTheCrystal)
{
    StructureFixture s(5.431f, 5.431f, 5.431f, 90, 90, 90, "F d -3 m:1");
    StubPower& si = s.AddPower();
    s.SetPoints({{0, 0, 0, &si}});
    TestScatteringData data;
    data.AttachCrystal(*s.crystal);
    SetReflections(data, {{1, 1, 1}, {2, 2, 0}, {2, 2, 2}});
    // 24 images fall on the origin, so each is weighted by 1/24 and the values match the direct
    // calculation above.
    EXPECT_FLOAT_EQ(s.crystal->GetComponentList()(0).dynamicalCorrection, 1.0f / 24);
    const CrystVector<float>& re = data.GetStructureFactorReal();
    const CrystVector<float>& im = data.GetStructureFactorImag();
    EXPECT_NEAR(re(0), 4, 1e-5);
    EXPECT_NEAR(im(0), -4, 1e-5);
    EXPECT_NEAR(re(1), 8, 1e-5);
    EXPECT_NEAR(im(1), 0, 1e-5);
    EXPECT_NEAR(re(2), 0, 1e-5);
    EXPECT_NEAR(im(2), 0, 1e-5);

    // A change of the correction alone reaches the structure factors.
    s.crystal->SetUseDynPopCorr(0);
    // Without the correction the 192 images count in full, which gives 8 * 24 = 192. The getter is
    // called again so that the change is taken up.
    EXPECT_NEAR(data.GetStructureFactorReal()(1), 8 * 24, 1e-3);
}
