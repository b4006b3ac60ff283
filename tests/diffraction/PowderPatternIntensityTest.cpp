// The powder phase against independent numbers: integrated intensities of
// known structures from cctbx, and a whole PbSO4 pattern built from cctbx
// structure factors by an independent implementation of the phase's rules
// (tools/make_powder_reference.py).
#include "diffraction/PowderPatternDiffraction.h"

#include "AtomicStructure.h"
#include "diffraction/PowderPattern.h"

#include <gemmi/symmetry.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Angles go to the grid in radians. The last point lies at 10 + 2500 * 0.02 = 60 degrees, so a
// count of 2501 includes both ends.
const float TwoThetaMin = static_cast<float>(10 * std::numbers::pi / 180);
const float Step = static_cast<float>(0.02 * std::numbers::pi / 180);
constexpr long PointCount = 2501; // 10 to 60 degrees

// The :1 setting matters: with that origin an atom at 0 0 0 generates the diamond arrangement,
// while the other origin choice would turn the same coordinates into a different structure.
const StructureDefinition Silicon{"Si", "F d -3 m:1", {5.4309f, 5.4309f, 5.4309f, 90, 90, 90},
                                  {{"Si", "Si", 0, 0, 0, 0.47f}}};
const StructureDefinition Corundum{"corundum", "R -3 c:H", {4.7589f, 4.7589f, 12.991f, 90, 90, 120},
                                   {{"Al", "Al", 0, 0, 0.35216f, 0.3f}, {"O", "O", 0.30624f, 0, 0.25f, 0.35f}}};
const StructureDefinition Quartz{"quartz", "P 32 2 1", {4.9134f, 4.9134f, 5.4052f, 90, 90, 120},
                                 {{"Si", "Si", 0.4697f, 0, 2.0f / 3, 0.6f},
                                  {"O", "O", 0.4135f, 0.2669f, 0.7858f, 1.0f}}};

// A phase of the structure on the 10-60 degree grid, monochromatic X-rays of
// 1.5406 Angstrom, unpolarized.
struct PhaseOn {
    // The crystal is attached before the phase joins the pattern, and wavelength and grid are set
    // before the preparation, which needs both. The pattern takes ownership of the phase, so
    // nothing here deletes it.
    explicit PhaseOn(const StructureDefinition& definition) : structure(definition)
    {
        phase = new PowderPatternDiffraction;
        phase->AttachCrystal(*structure.crystal);
        pattern.AddComponent(*phase);
        pattern.SetWavelength(1.5406f);
        pattern.Set2ThetaGrid(TwoThetaMin, Step, PointCount);
        pattern.PrepareForCalculation();
    }
    // Declared before the pattern so that it is destroyed after it: the phase, deleted with the
    // pattern, is attached to this crystal.
    AtomicStructure structure;
    PowderPattern pattern;
    PowderPatternDiffraction* phase;
};

// One expected reflection: twoTheta is in degrees, and fSquared belongs to a single reflection, so
// it still has to be multiplied by the number of equivalents and by lp.
struct Anchor {
    int h, k, l;
    double twoTheta, fSquared;
    int multiplicity;
    double lp;
};

} // namespace

TEST(PowderPatternIntensity, IntegratedIntensitiesMatchCctbx)
{
    // |F|^2 from cctbx direct summation (WK1995 f0, Henke f', no f''), LP =
    // (1 + cos^2 2theta) / (2 sin theta sin 2theta).
    const struct {
        const StructureDefinition* structure;
        std::vector<Anchor> anchors;
    } cases[] = {
        {&Silicon,
         {{1, 1, 1, 28.4426, 3639.206, 8, 7.5772},
          {2, 2, 0, 47.3032, 4833.231, 12, 2.4756},
          {2, 2, 2, 58.8569, 0, 8, 1.5070}}},
        {&NaCl, {{1, 1, 1, 27.3662, 351.257, 8, 8.2249}, {2, 0, 0, 31.7032, 7015.908, 6, 6.0046}}},
        {&Rutile, {{1, 1, 0, 27.4361, 1448.695, 4, 8.1805}, {1, 0, 1, 36.0798, 602.241, 8, 4.5324}}},
        {&Corundum,
         {{0, 1, 2, 25.5771, 2235.859, 6, 9.4890},
          {1, 0, 4, 35.1523, 6974.476, 6, 4.7984},
          {1, 1, 3, 43.3552, 5560.996, 12, 3.0141}}},
        {&PbSO4, {{1, 1, 1, 23.3251, 11968.255, 8, 11.5144}, {2, 1, 0, 26.7100, 52638.727, 4, 8.6589}}},
        // 1 0 1 and 0 1 1 lie at the same angle but are not equivalent.
        {&Quartz, {{1, 0, 0, 20.8594, 266.564, 6, 14.5301}, {1, 0, 1, 26.6404, 674.794, 6, 8.7069}}},
    };
    for (const auto& c : cases) {
        PhaseOn on(*c.structure);
        PowderPatternDiffraction& phase = *on.phase;
        phase.CalcReflectionIntensities();
        const CrystVector<float>& intensities = phase.GetIntensities();
        const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(c.structure->spaceGroup);
        ASSERT_NE(group, nullptr) << c.structure->name;
        const gemmi::GroupOps ops = group->operations();
        const gemmi::ReciprocalAsu asu(group);
        // Maps all symmetry equivalents of a reflection to one triple, so comparing two results
        // tests equivalence. Matching by angle instead would add quartz 0 1 1 to 1 0 1.
        const auto representative = [&](long h, long k, long l) {
            return asu.to_asu({{static_cast<int>(h), static_cast<int>(k), static_cast<int>(l)}}, ops).first;
        };
        for (const Anchor& a : c.anchors) {
            const auto target = representative(a.h, a.k, a.l);
            // Adding up every matching entry makes the result independent of whether the phase
            // lists equivalents singly or merged with their multiplicity.
            double sum = 0;
            int entries = 0;
            for (long i = 0; i < phase.GetReflectionCount(); ++i) {
                const auto entry = representative(phase.GetIntH()(i), phase.GetIntK()(i), phase.GetIntL()(i));
                if (entry != target) continue;
                sum += intensities(i);
                ++entries;
                EXPECT_NEAR(2 * phase.GetTheta()(i) * 180 / std::numbers::pi, a.twoTheta, 1e-3)
                    << c.structure->name << " " << a.h << a.k << a.l;
            }
            // Needed above all for silicon 2 2 2, whose expected sum is zero: a reflection absent
            // from the list would otherwise pass.
            EXPECT_GE(entries, 1) << c.structure->name << " " << a.h << a.k << a.l;
            // For silicon 1 1 1 this is 3639.206 * 8 * 7.5772, about 220600, so the sum may be off
            // by about 22.
            const double expected = a.fSquared * a.multiplicity * a.lp;
            // A relative tolerance would shrink to nothing here, so a zero intensity gets an
            // absolute one.
            if (expected == 0) {
                EXPECT_NEAR(sum, 0, 1e-3) << c.structure->name << " " << a.h << a.k << a.l;
            } else {
                EXPECT_NEAR(sum, expected, 1e-4 * expected) << c.structure->name << " " << a.h << a.k << a.l;
            }
        }
    }
}

TEST(PowderPatternIntensity, PbSO4PatternMatchesTheIndependentReference)
{
    std::ifstream in(std::string(ORRERY_TEST_DATA_DIR) + "/powder/PbSO4_calc.txt");
    ASSERT_TRUE(in) << "PbSO4_calc.txt";
    std::vector<float> reference;
    float twoTheta = 0, intensity = 0;
    while (in >> twoTheta >> intensity) reference.push_back(intensity);
    // Reading stops at the first pair that does not parse, so this count catches a truncated or
    // damaged table. The angle column is read but not compared; points are matched by index alone.
    ASSERT_EQ(reference.size(), static_cast<size_t>(PointCount));

    PhaseOn on(PbSO4);
    const CrystVector<float>& calc = on.phase->GetCalcPattern();
    ASSERT_EQ(calc.GetElementCount(), PointCount);
    float maximum = 0;
    for (float v : reference) maximum = std::max(maximum, v);
    for (long p = 0; p < PointCount; ++p) {
        // The tolerance is a fraction of the highest reference point, not of each point, because
        // between peaks the values can be too small for a relative comparison.
        EXPECT_NEAR(calc(p), reference[p], 2e-4f * maximum) << "point " << p;
    }
}
