// Structure factors of crystals of real atoms, through the whole chain (atoms,
// atomic scattering powers, the crystal's component list with its dynamical
// corrections, the data set), against references computed with cctbx.
#include "AtomicStructure.h"
#include "TestScatteringData.h"

#include "model/SpaceGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace Tessera;

namespace {

// The X-ray terms f' and f'' depend on the wavelength, so every data set in these tests is given
// this same value.
constexpr float Wavelength = 1.5406f;

// The order matters: the values index Reference::f and variantNames, and the first test casts 0, 1
// and 2 to this type.
enum class Variant { XRay, XRayWithoutFDoublePrime, Neutron };

// One reference file in memory. Index i means the same reflection in h, k, l and in each list of
// f, which ExpectMatches and At rely on.
struct Reference {
    CrystVector<float> h, k, l;
    // One list of structure factors per variant, in the order of Variant.
    std::vector<std::complex<double>> f[3];
};

// Reads rows of h k l followed by six numbers, a real and imaginary pair for each variant.
// EXPECT_TRUE reports a file that does not open but does not stop, so the caller then gets an
// empty reference.
Reference ReadReference(const std::string& structure)
{
    const std::string path =
        std::string(ORRERY_TEST_DATA_DIR) + "/model/structure_factors_" + structure + ".txt";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<float> h, k, l;
    Reference ref;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and # lines carry no reflection and must not reach the field parser, which
        // would report them as bad rows.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        float hkl[3];
        double values[6];
        fields >> hkl[0] >> hkl[1] >> hkl[2];
        for (double& v : values) fields >> v;
        EXPECT_TRUE(fields) << line;
        h.push_back(hkl[0]);
        k.push_back(hkl[1]);
        l.push_back(hkl[2]);
        // Variant i takes values 2 * i and 2 * i + 1, so the neutron pair, i = 2, is values[4] and
        // values[5].
        for (int i = 0; i < 3; ++i) ref.f[i].emplace_back(values[2 * i], values[2 * i + 1]);
    }
    // The number of reflections is known only at the end of the file, so the rows are gathered in
    // std::vector first and then copied into vectors of the final size.
    const int n = static_cast<int>(h.size());
    ref.h = CrystVector<float>(n);
    ref.k = CrystVector<float>(n);
    ref.l = CrystVector<float>(n);
    for (int i = 0; i < n; ++i) {
        ref.h(i) = h[i];
        ref.k(i) = k[i];
        ref.l(i) = l[i];
    }
    return ref;
}

// The structure factors of the crystal for the reference's reflections.
std::vector<std::complex<double>> Compute(Tessera::Crystal& crystal, const Reference& ref,
                                          Variant variant)
{
    TestScatteringData data;
    // Radiation type 0 is neutron and 1 is X-ray; both X-ray variants use 1 and differ only in the
    // flag for the imaginary scattering factor.
    data.radiation.SetRadiationType(variant == Variant::Neutron ? 0 : 1);
    data.radiation.SetWavelength(Wavelength);
    data.SetIgnoreImagScattFact(variant == Variant::XRayWithoutFDoublePrime);
    data.AttachCrystal(crystal);
    data.SetHklList(ref.h, ref.k, ref.l);
    const CrystVector<float>& re = data.GetStructureFactorReal();
    const CrystVector<float>& im = data.GetStructureFactorImag();
    std::vector<std::complex<double>> f;
    // The values are copied into f, so the result stays valid after the local data set is
    // destroyed.
    for (long i = 0; i < re.GetElementCount(); ++i) f.emplace_back(re(i), im(i));
    return f;
}

// Every reflection within 1e-4 of max(|F_ref|, a tenth of the largest |F_ref|).
void ExpectMatches(const std::vector<std::complex<double>>& f,
                   const std::vector<std::complex<double>>& ref, const Reference& hkl)
{
    // Both lists are indexed together below, so a different length has to end this helper before
    // the loop.
    ASSERT_EQ(f.size(), ref.size());
    double largest = 0;
    for (const auto& r : ref) largest = std::max(largest, std::abs(r));
    int failures = 0;
    // Stops after 10 reported reflections, so a general error does not flood the log with one
    // message per row.
    for (size_t i = 0; i < ref.size() && failures < 10; ++i) {
        // The floor keeps weak reflections from needing an almost exact match. With a largest |F|
        // of 100, a reference of 0 is allowed 1e-3, and a reference of 50 is allowed 5e-3.
        const double tolerance = 1e-4 * std::max(std::abs(ref[i]), 0.1 * largest);
        // A NaN in f compares false here and is therefore reported as a failure.
        if (std::abs(f[i] - ref[i]) <= tolerance) continue;
        ++failures;
        ADD_FAILURE() << "F(" << hkl.h(i) << " " << hkl.k(i) << " " << hkl.l(i) << ") = " << f[i]
                      << ", reference " << ref[i] << ", tolerance " << tolerance;
    }
}

// Looks the reflection up by its exact indices; symmetry equivalents are not tried. The position
// found in ref is used in f, so f must have been computed from the same ref. When nothing matches,
// the test fails and 0 is returned.
std::complex<double> At(const std::vector<std::complex<double>>& f, const Reference& ref, int h,
                        int k, int l)
{
    for (long i = 0; i < ref.h.GetElementCount(); ++i) {
        if (ref.h(i) == h && ref.k(i) == k && ref.l(i) == l) return f[i];
    }
    ADD_FAILURE() << "no reflection " << h << " " << k << " " << l;
    return {};
}

void ExpectAnchor(std::complex<double> f, std::complex<double> expected)
{
    // The tolerance is absolute and applies to each part separately, unlike the relative one in
    // ExpectMatches.
    EXPECT_NEAR(f.real(), expected.real(), 1e-3) << f;
    EXPECT_NEAR(f.imag(), expected.imag(), 1e-3) << f;
}

const StructureDefinition* const Structures[] = {&NaCl, &Rutile, &PbSO4, &Monoclinic};

} // namespace

// One crystal serves all three variants of a structure, each time with a new data set attached, so
// a variant must leave nothing behind in the crystal that alters the next.
TEST(AtomStructureFactor, EveryStructureAndRadiationMatchesCctbx)
{
    const char* variantNames[3] = {"X-ray", "X-ray without f''", "neutron"};
    for (const StructureDefinition* definition : Structures) {
        const Reference ref = ReadReference(definition->name);
        // Without this check a file that is absent or nearly empty would pass, since there would
        // be little or nothing to compare.
        ASSERT_GT(ref.h.GetElementCount(), 100) << definition->name;
        AtomicStructure structure(*definition);
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(definition->name + ", " + variantNames[v]);
            ExpectMatches(Compute(*structure.crystal, ref, static_cast<Variant>(v)), ref.f[v], ref);
        }
    }
}

// The expected values stand in the code; the reference files only supply the reflection lists
// here.
TEST(AtomStructureFactor, PublishedAnchors)
{
    const Reference nacl = ReadReference("NaCl");
    const AtomicStructure naclCrystal(NaCl);
    const auto naclXRay = Compute(*naclCrystal.crystal, nacl, Variant::XRay);
    const auto naclNeutron = Compute(*naclCrystal.crystal, nacl, Variant::Neutron);
    // Cl sits at 1/2 1/2 1/2, so its phase factor is -1 when h + k + l is odd. For 1 1 1 the two
    // atoms subtract and the stronger Cl makes the real part negative; for 2 0 0 they add.
    ExpectAnchor(At(naclXRay, nacl, 1, 1, 1), {-18.7419, -2.2447});
    ExpectAnchor(At(naclXRay, nacl, 2, 0, 0), {83.7610, 3.1551});
    ExpectAnchor(At(naclNeutron, nacl, 1, 1, 1), {-23.2569, 0});
    ExpectAnchor(At(naclNeutron, nacl, 2, 0, 0), {50.6976, 0});

    const Reference rutile = ReadReference("rutile");
    const AtomicStructure rutileCrystal(Rutile);
    ExpectAnchor(At(Compute(*rutileCrystal.crystal, rutile, Variant::XRay), rutile, 1, 1, 0),
                 {38.0617, 3.7169});

    const Reference pbso4 = ReadReference("PbSO4");
    const AtomicStructure pbso4Crystal(PbSO4);
    ExpectAnchor(At(Compute(*pbso4Crystal.crystal, pbso4, Variant::XRay), pbso4, 2, 1, 0),
                 {-229.4313, -26.0477});
}

TEST(AtomStructureFactor, DynamicalCorrectionsOfSpecialPositions)
{
    // Each expected correction is the number of distinct positions of the atom divided by the
    // number of symmetry operations. Ti in rutile has 2 positions under 16 operations, giving 1/8,
    // and O has 4, giving 1/4. Pb lies on a mirror plane of P n m a and gets 1/2, while O3 is in a
    // general position and gets 1.
    const struct {
        const StructureDefinition* definition;
        std::vector<float> corrections;
    } cases[] = {{&NaCl, {1.0f / 48, 1.0f / 48}},
                 {&Rutile, {1.0f / 8, 1.0f / 4}},
                 {&PbSO4, {0.5f, 0.5f, 0.5f, 0.5f, 1}},
                 {&Monoclinic, {1, 1, 1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition->name);
        const AtomicStructure structure(*c.definition);
        const ScatteringComponentList& list = structure.crystal->GetComponentList();
        // The loop indexes c.corrections by component, so the counts must agree first.
        ASSERT_EQ(list.GetComponentCount(), static_cast<int>(c.corrections.size()));
        for (int i = 0; i < list.GetComponentCount(); ++i) {
            EXPECT_NEAR(list(i).dynamicalCorrection, c.corrections[i], 1e-6) << i;
        }
    }

    // Every atom of the cell counted once: 4 Na and 4 Cl.
    const AtomicStructure nacl(NaCl);
    const ScatteringComponentList& list = nacl.crystal->GetComponentList();
    const int images = nacl.crystal->GetSpaceGroup().GetSymmetricCount(false, false);
    float atomsInCell = 0;
    for (int i = 0; i < list.GetComponentCount(); ++i) {
        // With occupancy 1 and 192 images, Na gives 192 / 48 = 4 atoms, and Cl the same.
        atomsInCell += list(i).occupancy * images * list(i).dynamicalCorrection;
    }
    EXPECT_NEAR(atomsInCell, 8.0f, 1e-4f);
}

// Computes the structure factors and the bump cost first, then adds an atom without scattering
// power and expects the very same numbers.
TEST(AtomStructureFactor, DummyAtomChangesNothing)
{
    AtomicStructure nacl(NaCl);
    Tessera::Crystal& crystal = *nacl.crystal;
    // Na-Cl is 2.82 Angstrom: closer than 3, so the cost is not 0.
    crystal.SetAntiBumpDistance(*nacl.atoms[0]->GetScatteringPower(),
                                *nacl.atoms[1]->GetScatteringPower(), 3.0f);
    const Reference ref = ReadReference("NaCl");
    TestScatteringData data;
    data.radiation.SetWavelength(Wavelength);
    data.AttachCrystal(crystal);
    data.SetHklList(ref.h, ref.k, ref.l);
    // Copies rather than references, because the data set is asked for its results again after the
    // dummy is added.
    const CrystVector<float> re = data.GetStructureFactorReal();
    const CrystVector<float> im = data.GetStructureFactorImag();
    const float cost = crystal.BumpMergeCost();
    EXPECT_GT(cost, 0.0f);

    // A dummy where Na stands: it has no power, so nothing counts it.
    auto* dummy = new Atom();
    dummy->SetName("Dummy");
    crystal.AddScatterer(dummy);
    const ScatteringComponentList& list = crystal.GetComponentList();
    // The dummy does get a component, with a null power, so code that walks the list has to check
    // power before using it.
    ASSERT_EQ(list.GetComponentCount(), 3);
    EXPECT_EQ(list(2).power, nullptr);
    EXPECT_NEAR(list(0).dynamicalCorrection, 1.0f / 48, 1e-6);
    EXPECT_NEAR(list(1).dynamicalCorrection, 1.0f / 48, 1e-6);
    EXPECT_EQ(crystal.BumpMergeCost(), cost);
    const CrystVector<float>& reWithDummy = data.GetStructureFactorReal();
    const CrystVector<float>& imWithDummy = data.GetStructureFactorImag();
    ASSERT_EQ(reWithDummy.GetElementCount(), re.GetElementCount());
    for (long i = 0; i < re.GetElementCount(); ++i) {
        // Exact equality is intended: the dummy may not even change the rounding.
        ASSERT_EQ(reWithDummy(i), re(i)) << i;
        ASSERT_EQ(imWithDummy(i), im(i)) << i;
    }
}

// Atoms refresh their component on every call; only a real change may
// recompute, and only the stages it feeds.
TEST(AtomStructureFactor, OnlyChangesOfTheModelRecompute)
{
    AtomicStructure pbso4(PbSO4);
    const Reference ref = ReadReference("PbSO4");
    TestScatteringData data;
    data.radiation.SetWavelength(Wavelength);
    data.AttachCrystal(*pbso4.crystal);
    data.SetHklList(ref.h, ref.k, ref.l);
    CrystVector<float> previous = data.GetStructureFactorReal();

    // Recalculates once and compares the stage counters and the values with those before. The sum
    // must run exactly when at least one of the other two stages ran.
    const auto step = [&](const char* what, bool geometrical, bool temperature) {
        SCOPED_TRACE(what);
        const TestScatteringData::Stages before = data.GetStages();
        data.CalcStructureFactors();
        const TestScatteringData::Stages after = data.GetStages();
        EXPECT_EQ(after.geometrical > before.geometrical, geometrical);
        EXPECT_EQ(after.temperature > before.temperature, temperature);
        EXPECT_EQ(after.sum > before.sum, geometrical || temperature);
        const CrystVector<float>& f = data.GetStructureFactorReal();
        bool changed = false;
        for (long i = 0; i < f.GetElementCount(); ++i) changed = changed || f(i) != previous(i);
        EXPECT_EQ(changed, geometrical || temperature);
        // Becomes the baseline of the next step, so each step sees only its own change.
        previous = f;
    };
    // The structure factors were already requested above, so this call must find everything up to
    // date.
    step("unchanged", false, false);
    pbso4.atoms[4]->SetX(0.0911f);
    // Only x of atoms[4] changed, from 0.0811 to 0.0911, which affects the geometrical stage but
    // no temperature factor.
    step("moved O3", true, false);
    step("unchanged again", false, false);
    pbso4.atoms[0]->GetScatteringPower()->GetPar(0).SetValue(2.0f);
    // Biso of Pb went from 1.4 to 2.0; the positions are the same, so the geometrical stage must
    // not run again.
    step("Biso of Pb", false, true);
}
