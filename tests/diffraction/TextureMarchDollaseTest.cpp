/*
 * Checks the March-Dollase texture correction on a small cubic crystal, from its factors to its
 * behaviour in a random search. The fixture links crystal, reflection list and correction; a test
 * adds texture phases, changes parameters by name and reads the factors through GetCorr, which
 * recomputes them only when an input has changed. The optimization tests free parameters, call
 * EnterOptimization and then RandomMove, with seeds picked so that the first draw decides whether
 * a move happens.
 */
#include "diffraction/TextureMarchDollase.h"

#include "StructureFixture.h"
#include "TestScatteringData.h"
#include "diffraction/Radiation.h"
#include "support/ConsoleCapture.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// A 5 Angstrom cube with its reflections to theta = 0.5 rad; only those up
// to sin(theta)/lambda 0.25 are used.
struct TextureFixture {
    // The members are built in the order of their declaration, so the data set exists before the
    // correction that takes it.
    TextureFixture() : structure(5, 5, 5, 90, 90, 90, "P 1"), texture(data)
    {
        structure.SetPoints({{0.1f, 0.2f, 0.3f, &structure.AddPower()}});
        data.radiation.SetWavelength(1.5406f);
        data.AttachCrystal(*structure.crystal);
        data.GenHKLFullSpace(0.5f, true);
        // In this cube sin(theta)/lambda is 0.1 * sqrt(h^2+k^2+l^2). The limit 0.25 keeps sums of
        // squares up to 6, while the list reaches sin(0.5)/1.5406 = 0.311, a sum of 9, so some
        // reflections stay unused.
        data.SetMaxSinThetaOvLambda(0.25f);
    }

    // A missing reflection fails the test but returns 0, so the caller still gets a valid index.
    // The indices are whole numbers, which floats compare exactly.
    long IndexOf(float h, float k, float l)
    {
        for (long i = 0; i < data.GetReflectionCount(); ++i) {
            if (data.GetH()(i) == h && data.GetK()(i) == k && data.GetL()(i) == l) return i;
        }
        ADD_FAILURE() << h << " " << k << " " << l << " not in the list";
        return 0;
    }

    // Adds the phase without its console listing.
    void AddPhase(float fraction, float march, float h, float k, float l)
    {
        ConsoleCapture quiet;
        texture.AddTexturePhase(fraction, march, h, k, l);
    }

    // Finds a parameter by its name, such as MarchCoeff_0 for the first phase. An unknown name
    // fails the test and yields parameter 0, so at least one phase must have been added before.
    RefinablePar& Par(const std::string& name)
    {
        for (long i = 0; i < texture.GetParameterCount(); ++i) {
            if (texture.GetPar(i).GetName() == name) return texture.GetPar(i);
        }
        ADD_FAILURE() << name;
        return texture.GetPar(0);
    }

    float CartesianLength(float h, float k, float l) const
    {
        // The conversion overwrites its arguments; here they are this method's own copies, so the
        // caller's indices stay as they are.
        structure.crystal->MillerToCartesian(h, k, l);
        return std::sqrt(h * h + k * k + l * l);
    }

    StructureFixture structure;
    TestScatteringData data;
    TextureMarchDollase texture;
};

// A seed whose first draw is below (moves) or at least (no move) 0.3 of the range.
unsigned SeedWithFirstDraw(bool below)
{
    // Finding the seed uses up its first draw. Callers therefore pass the result to SeedRandom
    // again, so that RandomMove meets that same draw.
    for (unsigned seed = 1;; ++seed) {
        SeedRandom(seed);
        const float u = static_cast<float>(NextRandom()) / RandomMax;
        if ((u < 0.3f) == below) return seed;
    }
}

} // namespace

TEST(TextureMarchDollase, FactorsOfTheRandomPartAndThePhases)
{
    // With r the March coefficient, a phase gives r^-3 along its direction and r^1.5 across it: 8
    // and 0.35355339 for r = 0.5. The fractions weight these factors, and what they leave of 1 is
    // unoriented with factor 1. Unused reflections get this rest alone, as in the first case: 1 -
    // 0.7 = 0.3.
    const struct {
        const char* what;
        float fraction1, march1, fraction2, march2;
        // Expected factor of 1 0 0 (parallel to the direction 1 0 0), of
        // 0 1 0 (perpendicular) and of an unused reflection.
        float parallel, perpendicular, unused;
    } cases[] = {
        {"r = 1: no preference", 0.7f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.3f},
        {"fraction 0.4: 0.6 unoriented", 0.4f, 0.5f, 0.0f, 1.0f, 0.6f + 0.4f * 8, 0.6f + 0.4f * 0.35355339f,
         0.6f},
        {"r = 0.5: r^-3 parallel, r^1.5 perpendicular", 1.0f, 0.5f, 0.0f, 1.0f, 8.0f, 0.35355339f, 0.0f},
        {"fractions 1 and 1: weights 0.5, nothing unoriented", 1.0f, 0.5f, 1.0f, 1.0f, 0.5f * 8 + 0.5f,
         0.5f * 0.35355339f + 0.5f, 0.0f},
    };
    for (const auto& c : cases) {
        TextureFixture f;
        f.AddPhase(c.fraction1, c.march1, 1, 0, 0);
        // The second phase has r = 1 in every case, so it adds just its weight, whatever its
        // direction. In the last case the fractions sum to 2 and are scaled to 0.5 each: 0.5 * 8 +
        // 0.5 = 4.5.
        f.AddPhase(c.fraction2, c.march2, 0, 0, 1);
        const CrystVector<float>& corr = f.texture.GetCorr();
        const long used = f.data.GetUsedReflectionCount();
        ASSERT_LT(used, f.data.GetReflectionCount());
        EXPECT_NEAR(corr(f.IndexOf(1, 0, 0)), c.parallel, 1e-5f * c.parallel) << c.what;
        EXPECT_NEAR(corr(f.IndexOf(0, 1, 0)), c.perpendicular, 1e-5f * c.perpendicular) << c.what;
        // The used reflections come first in the list, so index `used` is the first unused one;
        // the last entry is checked further down.
        EXPECT_EQ(corr(used), c.unused) << c.what;
        if (c.march1 == 1.0f && c.march2 == 1.0f) {
            for (long i = 0; i < used; ++i) EXPECT_FLOAT_EQ(corr(i), 1.0f) << c.what << " " << i;
        }
        EXPECT_EQ(corr(f.data.GetReflectionCount() - 1), c.unused) << c.what;
    }
}

TEST(TextureMarchDollase, ParametersOfEachPhase)
{
    TextureFixture f;
    // Kept to the end of the test, because the listing printed by AddTexturePhase is checked too.
    ConsoleCapture console;
    f.texture.AddTexturePhase(0, 1, 1, 0, 0);
    f.texture.AddTexturePhase(0.2f, 2, 1, 1, 0);
    const struct {
        const char* name;
        float value, min, max;
        bool limited;
        float step;
    } expected[] = {
        {"Fraction_0", 0, 0, 1, true, 0.01f},   {"MarchCoeff_0", 1, 0.01f, 100, true, 0.01f},
        {"H_0", 1, -10, 10, false, 0.1f},       {"K_0", 0, -10, 10, false, 0.1f},
        {"L_0", 0, -10, 10, false, 0.1f},       {"Fraction_1", 0.2f, 0, 1, true, 0.01f},
        {"MarchCoeff_1", 2, 0.01f, 100, true, 0.01f}, {"H_1", 1, -10, 10, false, 0.1f},
        {"K_1", 1, -10, 10, false, 0.1f},       {"L_1", 0, -10, 10, false, 0.1f},
    };
    // Five parameters for each phase, in the order of the table above; the loop below relies on
    // this count.
    ASSERT_EQ(f.texture.GetParameterCount(), 10);
    for (long i = 0; i < 10; ++i) {
        const RefinablePar& par = f.texture.GetPar(i);
        const auto& e = expected[i];
        EXPECT_EQ(par.GetName(), e.name);
        EXPECT_EQ(par.GetValue(), e.value) << e.name;
        EXPECT_FLOAT_EQ(par.GetMin(), e.min) << e.name;
        EXPECT_FLOAT_EQ(par.GetMax(), e.max) << e.name;
        EXPECT_EQ(par.HasLimits(), e.limited) << e.name;
        EXPECT_FLOAT_EQ(par.GetOptimStep(), e.step) << e.name;
        EXPECT_FLOAT_EQ(par.GetDerivativeStep(), 1e-7f) << e.name;
        EXPECT_TRUE(par.IsFixed()) << e.name;
        EXPECT_EQ(par.GetType(), ParTypeIntensityCorrection) << e.name;
    }
    // Listed before and after the parameters of each phase were added.
    EXPECT_NE(console.Text().find("Fraction_1"), std::string::npos);
    EXPECT_EQ(f.texture.GetTexturePhaseCount(), 2);
    EXPECT_FLOAT_EQ(f.texture.GetPhaseMarchCoeff(1), 2);

    // The object's name is that of the class, whatever it is given.
    f.texture.SetName("something else");
    EXPECT_EQ(f.texture.GetName(), "TextureMarchDollase");
    // Asked through either base class, the object must still answer with the class name.
    EXPECT_EQ(static_cast<RefinableObj&>(f.texture).GetName(), "TextureMarchDollase");
    EXPECT_EQ(static_cast<ScatteringCorr&>(f.texture).GetObjectType(), "TextureMarchDollase");
}

TEST(TextureMarchDollase, RecomputesWhenAParameterOrTheAnglesChange)
{
    TextureFixture f;
    f.AddPhase(1, 0.5f, 1, 0, 0);
    f.texture.GetCorr();
    RefinableObjClock last = f.texture.GetCorrClock();
    f.texture.GetCorr();
    // An equal stamp shows that the second call reused the factors.
    EXPECT_EQ(f.texture.GetCorrClock().Stamp(), last.Stamp());

    f.Par("MarchCoeff_0").SetValue(2);
    // The fraction is 1, so nothing is unoriented and the factor is 2^-3 = 0.125.
    EXPECT_NEAR(f.texture.GetCorr()(f.IndexOf(1, 0, 0)), 0.125f, 1e-6);
    EXPECT_TRUE(f.texture.GetCorrClock() > last);
    last = f.texture.GetCorrClock();

    // A new wavelength moves the angles of all reflections while the texture parameters stay the
    // same.
    f.data.radiation.SetWavelength(1.6f);
    f.texture.GetCorr();
    EXPECT_TRUE(f.texture.GetCorrClock() > last);
    last = f.texture.GetCorrClock();

    f.data.SetMaxSinThetaOvLambda(0.3f);
    f.texture.GetCorr();
    EXPECT_TRUE(f.texture.GetCorrClock() > last);
    last = f.texture.GetCorrClock();
    f.texture.GetCorr();
    // Settles that nothing is pending, so the newer clock at the end can come only from the added
    // phase.
    ASSERT_EQ(f.texture.GetCorrClock().Stamp(), last.Stamp());

    // A second phase of the same fraction halves the weight of the first.
    f.AddPhase(1, 1, 0, 1, 0);
    // The weights are 1 / (1 + 1) = 0.5 each; the new phase has r = 1 and factor 1, which gives
    // 0.0625 + 0.5 = 0.5625.
    EXPECT_NEAR(f.texture.GetCorr()(f.IndexOf(1, 0, 0)), 0.5f * 0.125f + 0.5f, 1e-6);
    EXPECT_TRUE(f.texture.GetCorrClock() > last);
}

TEST(TextureMarchDollase, TheDirectionParametersKeepTheirValues)
{
    // The direction is converted to Cartesian units on a copy.
    TextureFixture f;
    f.AddPhase(0.5f, 0.8f, 1, 2, 3);
    f.texture.GetCorr();
    // Exact comparison: a converted or normalised direction written back to the parameters would
    // show here.
    EXPECT_EQ(f.texture.GetPhaseH(0), 1);
    EXPECT_EQ(f.texture.GetPhaseK(0), 2);
    EXPECT_EQ(f.texture.GetPhaseL(0), 3);
}

TEST(TextureMarchDollase, ADirectionOfZeroMeansNoPreference)
{
    TextureFixture f;
    f.AddPhase(0.6f, 0.5f, 0, 0, 0);
    // Starts after the phase was added, so the one line counted below comes from computing the
    // factors and not from the listing.
    ConsoleCapture console;
    const CrystVector<float>& corr = f.texture.GetCorr();
    const long used = f.data.GetUsedReflectionCount();
    // Without a direction the phase counts with factor 1: used reflections get 0.4 + 0.6 = 1,
    // unused ones the unoriented 0.4 alone.
    for (long i = 0; i < f.data.GetReflectionCount(); ++i) EXPECT_FLOAT_EQ(corr(i), i < used ? 1.0f : 0.4f);
    const std::string text = console.Text();
    EXPECT_NE(text.find("0 0 0"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(TextureMarchDollase, EnterOptimizationFreesTheWholeDirection)
{
    TextureFixture f;
    f.AddPhase(0.5f, 0.8f, 1, 1, 0);
    f.AddPhase(0.5f, 0.8f, 0, 0, 1);
    // One free component is enough: EnterOptimization frees the other two of the same phase, while
    // phase 1, with no free component, stays fixed.
    f.Par("H_0").SetFixed(false);
    f.texture.EnterOptimization(true, false);
    for (const char* name : {"H_0", "K_0", "L_0"}) EXPECT_FALSE(f.Par(name).IsFixed()) << name;
    for (const char* name : {"H_1", "K_1", "L_1", "Fraction_0", "MarchCoeff_0"}) {
        EXPECT_TRUE(f.Par(name).IsFixed()) << name;
    }
    f.texture.LeaveOptimization();
    // Freed for good.
    EXPECT_FALSE(f.Par("K_0").IsFixed());
}

TEST(TextureMarchDollase, RandomMoveKeepsTheDirectionLength)
{
    // March coefficient and direction free: they move together; direction
    // free alone: the coefficient stays. Either way the direction keeps its
    // Cartesian length.
    for (bool marchFree : {true, false}) {
        TextureFixture f;
        f.AddPhase(0.5f, 2, 1, 1, 0);
        f.Par("H_0").SetFixed(false);
        f.Par("MarchCoeff_0").SetFixed(!marchFree);
        f.texture.EnterOptimization(true, false);
        const float norm = f.CartesianLength(1, 1, 0);
        // The inner call picks a seed whose first draw is below 0.3; seeding with it again makes
        // RandomMove act.
        SeedRandom(SeedWithFirstDraw(true));
        f.texture.RandomMove(1.0f);
        const float h = f.texture.GetPhaseH(0), k = f.texture.GetPhaseK(0), l = f.texture.GetPhaseL(0);
        EXPECT_TRUE(h != 1 || k != 1 || l != 0) << marchFree;
        EXPECT_NEAR(f.CartesianLength(h, k, l), norm, 1e-5f * norm) << marchFree;
        // The coefficient must change exactly when it is free; the fraction stays fixed in both
        // rounds.
        EXPECT_EQ(f.texture.GetPhaseMarchCoeff(0) != 2.0f, marchFree);
        EXPECT_EQ(f.texture.GetPhaseFraction(0), 0.5f);
    }
}

TEST(TextureMarchDollase, SevenRandomMovesInTenChangeNothing)
{
    TextureFixture f;
    f.AddPhase(0.5f, 2, 1, 1, 0);
    // With every parameter free, an unchanged value can only mean that the move was skipped.
    f.texture.UnfixAllParameters();
    f.texture.EnterOptimization(true, false);
    // Reads the current values at each call, as the fixture is captured by reference.
    const auto values = [&f] {
        return std::vector<float>{f.texture.GetPhaseFraction(0), f.texture.GetPhaseMarchCoeff(0),
                                  f.texture.GetPhaseH(0), f.texture.GetPhaseK(0), f.texture.GetPhaseL(0)};
    };
    const std::vector<float> before = values();
    SeedRandom(SeedWithFirstDraw(false));
    f.texture.RandomMove(1.0f);
    EXPECT_EQ(values(), before);
    // The move of this trial is done: a second one does nothing either.
    SeedRandom(SeedWithFirstDraw(true));
    // The seed would allow a move, but the skipped move above already counts for this trial until
    // ClearRandomMoveFlags starts the next.
    f.texture.RandomMove(1.0f);
    EXPECT_EQ(values(), before);
    f.texture.ClearRandomMoveFlags();
    SeedRandom(SeedWithFirstDraw(true));
    f.texture.RandomMove(1.0f);
    EXPECT_NE(values(), before);
}
