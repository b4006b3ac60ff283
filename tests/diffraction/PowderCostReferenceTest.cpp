// The powder cost functions on the PbSO4 reference pattern written by
// tools/make_powder_reference.py, against a phase of the true structure.
#include "diffraction/PowderPattern.h"

#include "LibraryCapture.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tessera;

namespace {

// Factor from degrees to radians, pi / 180; cell angles and background points are passed in
// radians.
constexpr float Deg = 0.017453292f;

// PbSO4 as the reference was computed: one power per atom.
std::unique_ptr<Crystal> PbSO4()
{
    auto crystal = std::make_unique<Crystal>(8.482f, 5.398f, 6.959f, 90 * Deg, 90 * Deg, 90 * Deg,
                                             "P n m a", "PbSO4");
    struct Site {
        const char* name;
        const char* element;
        float x, y, z, biso;
    };
    const Site sites[] = {{"Pb", "Pb", 0.1876f, 0.25f, 0.1670f, 1.4f},
                          {"S", "S", 0.0654f, 0.25f, 0.6845f, 0.8f},
                          {"O1", "O", 0.9082f, 0.25f, 0.5950f, 1.8f},
                          {"O2", "O", 0.1935f, 0.25f, 0.5432f, 1.5f},
                          {"O3", "O", 0.0811f, 0.0272f, 0.8086f, 1.4f}};
    for (const Site& s : sites) {
        // One power per site rather than per element lets the three oxygens keep their own Biso of
        // 1.8, 1.5 and 1.4.
        auto* power = new ScatteringPowerAtom(s.name, s.element, s.biso);
        crystal->AddScatteringPower(power);
        crystal->AddScatterer(new Atom(s.x, s.y, s.z, s.name, power));
    }
    return crystal;
}

} // namespace

TEST(PowderCostReference, TrueStructureFitsTheReferenceAtScaleOne)
{
    ConsoleCapture console;
    MessageRecorder messages;
    auto crystal = PbSO4();
    // Declared after the crystal, so it is destroyed first, while the crystal its phase is
    // attached to still exists.
    auto pattern = std::make_unique<PowderPattern>();
    pattern->SetWavelength(1.5406f);
    pattern->ImportPowderPattern2ThetaObs(ORRERY_TEST_DATA_DIR "/powder/PbSO4_calc.txt", 0);
    ASSERT_EQ(pattern->GetPointCount(), 2501);
    auto* phase = new PowderPatternDiffraction;
    phase->AttachCrystal(*crystal);
    pattern->AddComponent(*phase);
    pattern->PrepareForCalculation();

    // Cost function 0 fits the scale before it returns R, so parameter 3, the first after the
    // three 2theta corrections, then holds the fitted value.
    EXPECT_LT(pattern->GetCostFunctionValue(0), 2e-4f);
    EXPECT_NEAR(pattern->GetPar(3).GetValue(), 1.0f, 2e-4f);

    // Three times the reference over a sloping background.
    auto* background = new PowderPatternBackground;
    // 100 at 0 and 1000 at 90 degrees make 10 per degree, so 550 at 45 degrees.
    background->SetPoints(VectorFromList({0, 90 * Deg}), VectorFromList({100, 1000}));
    pattern->AddComponent(*background);
    const CrystVector<float>& level = background->GetCalcPattern();
    // A copy: the pattern keeps its old data until SetPowderPatternObs.
    CrystVector<float> obs = pattern->GetObs();
    for (int i = 0; i < obs.GetElementCount(); ++i) obs(i) = 3 * obs(i) + level(i);
    pattern->SetPowderPatternObs(obs);
    // The background takes no scale, so parameter 3 is still the phase's. The fit must allow for
    // the background level to find 3 in 3 * reference + level.
    pattern->FitScaleFactorForR();
    EXPECT_NEAR(pattern->GetPar(3).GetValue(), 3.0f, 3 * 2e-4f);
}
