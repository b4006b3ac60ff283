/*
 * Checks what powder patterns, backgrounds and diffraction phases write as XML elements and what
 * they take back from them. Round-trip tests build an object, turn it into text with ElementText,
 * read the text into a second object and compare the two; others feed hand-written elements that
 * the reader has to warn about, refuse or ignore. Floats that pass through the text are compared
 * through AsWritten, on values that survive it, or within a tolerance. Crystals and components are
 * referred to by name, so they have to exist before the reference to them is read.
 */
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "io/XmlText.h"
#include "refinable/TesseraException.h"

#include "../diffraction/AtomicStructure.h"
#include "ElementFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Already rounded to float before it multiplies, so 35 * Deg may differ in the last bit from
// Radians(35), which multiplies in double and rounds once. Use Radians where a reloaded angle is
// compared exactly.
constexpr float Deg = 0.017453292f;

// Installed in place of the emergency save by the grid test, whose refused elements raise
// exceptions; it reports success and writes nothing.
bool NoEmergencySave() { return true; }

// Degrees as the file's reader turns them into radians.
float Radians(double degrees) { return static_cast<float>(degrees * 0.017453292519943295); }

// The pattern of the round trip: a Cu tube, 10-60 degrees in 0.02 degree
// steps, a spline background of three points, a PbSO4 phase with texture,
// two excluded regions and observed data of a slightly different structure.
// Its angles and wavelength are the floats that the file gives back, so that
// the reloaded pattern computes on the same bits (a peak one ulp away may be
// drawn one point over).
PowderPattern* NewPbSO4Pattern(AtomicStructure& pbso4)
{
    // Handed back as a raw pointer. The caller has its NewTopLevelObjects in place first, so this
    // pattern is entry 0 of the recorded patterns and the reloaded one is entry 1.
    auto* pattern = new PowderPattern;
    pattern->SetName("PbSO4 pattern");
    pattern->SetXRayTube("Cu", 0.5f);
    // Has to follow SetXRayTube, which sets a wavelength of its own. Passing it through AsWritten
    // lets the test compare the reloaded wavelength for equality.
    pattern->SetWavelength(AsWritten(pattern->GetWavelength()));
    // 2501 points include both ends: 10 + 2500 * 0.02 = 60 degrees.
    pattern->Set2ThetaGrid(Radians(10), Radians(0.02), 2501);
    ParNamed(*pattern, "2Theta0").SetDisplayValue(0.01f);
    ParNamed(*pattern, "2Theta0").SetFixed(false);
    pattern->SetMaxSinThetaOvLambda(0.4f);

    auto* background = new PowderPatternBackground;
    background->SetName("PbSO4 background");
    // A background has one parameter per point, so the points have to be set before GetPar(1) can
    // free the middle one.
    background->SetPoints(VectorFromList({10 * Deg, 35 * Deg, 60 * Deg}), VectorFromList({100, 200, 100}));
    background->GetPar(1).SetFixed(false);
    background->SetInterpolation(PowderPatternBackground::SplineInterpolation);
    pattern->AddComponent(*background);

    auto* phase = new PowderPatternDiffraction;
    phase->SetName("PbSO4 phase");
    phase->AttachCrystal(*pbso4.crystal);
    ParNamed(*phase, "U").SetDisplayValue(0.01f);
    ParNamed(*phase, "V").SetDisplayValue(-0.005f);
    ParNamed(*phase, "W").SetDisplayValue(0.02f);
    ParNamed(*phase, "Eta0").SetDisplayValue(0.6f);
    phase->GetTexture().AddTexturePhase(0.3f, 0.8f, 0, 0, 1);
    phase->GetTexture().AddTexturePhase(0.2f, 1.2f, 1, 1, 0);
    pattern->AddComponent(*phase);
    // The pattern keeps a component's scale under "Scale_" plus the component's name, so the phase
    // must be named and added before this lookup.
    ParNamed(*pattern, "Scale_PbSO4 phase").SetValue(2.5f);

    // Added with the higher range first, while the round trip expects the reloaded pattern to list
    // 10-12 before 30-35 degrees.
    pattern->Exclude2ThetaRange(Radians(30), Radians(35));
    pattern->Exclude2ThetaRange(Radians(10), Radians(12));
    // The order matters: the calculated pattern becomes the observed data, and the first atom
    // moves by 0.01 in x only afterwards. The next calculation then misses the observed data,
    // which gives the cost functions a value clearly above zero to compare.
    pattern->PrepareForCalculation();
    const CrystVector<float> observed = pattern->GetCalc();
    pattern->SetPowderPatternObs(observed);
    pbso4.atoms[0]->SetX(pbso4.atoms[0]->GetX() + 0.01f);
    return pattern;
}

// Compares value, flags and limits with a relative tolerance of 1e-5, so a saved 0.8 may come back
// 0.000008 off. The extra 1e-12 gives a value of zero a little room; the limits have no such term,
// so a limit of zero must come back as exactly zero. The trace names the parameter in a failure.
void ExpectSameParameter(const RefinablePar& read, const RefinablePar& saved)
{
    SCOPED_TRACE(saved.GetName());
    EXPECT_NEAR(read.GetValue(), saved.GetValue(), 1e-5f * std::fabs(saved.GetValue()) + 1e-12f);
    EXPECT_EQ(read.IsFixed(), saved.IsFixed());
    EXPECT_EQ(read.HasLimits(), saved.HasLimits());
    EXPECT_NEAR(read.GetMin(), saved.GetMin(), 1e-5f * std::fabs(saved.GetMin()));
    EXPECT_NEAR(read.GetMax(), saved.GetMax(), 1e-5f * std::fabs(saved.GetMax()));
}

// The attributes are joined straight to the element name, so a non-empty string must begin with a
// space. The pattern is called p, the name that the grid test looks for in the error message.
std::string PatternWithList(const std::string& listAttributes, const std::string& rows)
{
    return "<PowderPattern Name=\"p\">\n  <IobsSigmaWeightList" + listAttributes + ">" + rows +
           "</IobsSigmaWeightList>\n</PowderPattern>";
}

// Gives the background element followed by the reference that adds it to the enclosing pattern. A
// row is angle in degrees, intensity and refined flag, so " 10 1 0 " is a single fixed point of
// intensity 1 at 10 degrees. Each call makes its own pair, which is how the tests get several
// components into one body.
std::string Background(const std::string& name, const std::string& rows)
{
    return "<PowderPatternBackground Name=\"" + name + "\"><TThetaIntensityList>" + rows +
           "</TThetaIntensityList></PowderPatternBackground>\n<PowderPatternComponent Scale=\"1\" Name=\"" +
           name + "\"/>\n";
}

} // namespace

TEST(PowderPatternXml, PbSO4PatternRoundTrips)
{
    ConsoleCapture console;
    // Declared before the recorder of new objects, so it is destroyed after it. The text carries
    // the crystal's name and not its atoms, so the crystal must still exist when the text is
    // loaded.
    AtomicStructure pbso4(PbSO4);
    NewTopLevelObjects made;
    PowderPattern& saved = *NewPbSO4Pattern(pbso4);
    const std::string text = ElementText(saved, 1);
    EXPECT_NE(text.find("<IobsSigmaWeightList TThetaMin=\"10\" TThetaStep=\"0.02\">"), std::string::npos);
    EXPECT_NE(text.find("<PowderPatternComponent Scale=\"2.5\" Name=\"PbSO4 phase\"/>"), std::string::npos);
    const LoadResult result = LoadElements(text);
    ASSERT_TRUE(result.ok) << result.message;
    // The saved pattern is the first one recorded and the loaded one the second. The assertion
    // stops the test before Created()[1] could reach past the end.
    ASSERT_EQ(made.patterns.Count(), 2);
    PowderPattern& loaded = *made.patterns.Created()[1];

    EXPECT_EQ(loaded.GetName(), "PbSO4 pattern");
    for (int i = 0; i < 3; ++i) ExpectSameParameter(loaded.GetPar(i), saved.GetPar(i));
    EXPECT_EQ(loaded.GetRadiation().GetSpectrumType(), 1);
    EXPECT_EQ(loaded.GetRadiation().GetXRayTubeName(), "Cu");
    // Exact equality holds because the builder already rounded the wavelength to what the text can
    // carry; the grid start and step below rely on Radians in the same way.
    EXPECT_EQ(loaded.GetWavelength(), saved.GetWavelength());
    EXPECT_EQ(loaded.GetMaxSinThetaOvLambda(), 0.4f);

    ASSERT_EQ(loaded.GetComponents().GetCount(), 2);
    for (long i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.GetComponents().Get(i)->GetName(), saved.GetComponents().Get(i)->GetName());
        // The parent must be the loaded pattern; a reference that found the saved pattern's
        // component of the same name would show here.
        EXPECT_EQ(loaded.GetComponents().Get(i)->GetParentPowderPattern(), &loaded);
    }
    EXPECT_EQ(ParNamed(loaded, "Scale_PbSO4 phase").GetValue(), 2.5f);

    EXPECT_EQ(loaded.GetPointCount(), 2501);
    EXPECT_EQ(loaded.Get2ThetaMin(), saved.Get2ThetaMin());
    EXPECT_EQ(loaded.Get2ThetaStep(), saved.Get2ThetaStep());
    // Observed data, sigma and weight are not rounded beforehand, so the saved side goes through
    // AsWritten here. ASSERT stops at the first bad point instead of reporting up to 2501 of them.
    for (int i = 0; i < 2501; ++i) {
        ASSERT_EQ(loaded.GetObs()(i), AsWritten(saved.GetObs()(i))) << i;
        ASSERT_EQ(loaded.GetSigma()(i), AsWritten(saved.GetSigma()(i))) << i;
        ASSERT_EQ(loaded.GetWeight()(i), AsWritten(saved.GetWeight()(i))) << i;
    }
    ASSERT_EQ(loaded.GetExcludedMin().GetElementCount(), 2);
    EXPECT_EQ(loaded.GetExcludedMin()(0), Radians(10));
    EXPECT_EQ(loaded.GetExcludedMax()(0), Radians(12));
    EXPECT_EQ(loaded.GetExcludedMin()(1), Radians(30));
    EXPECT_EQ(loaded.GetExcludedMax()(1), Radians(35));

    // The saved pattern must be prepared again because its atom moved after the last calculation.
    // Both patterns use the same crystal, so the two results should agree.
    saved.PrepareForCalculation();
    loaded.PrepareForCalculation();
    const CrystVector<float> savedCalc = saved.GetCalc();
    const CrystVector<float>& loadedCalc = loaded.GetCalc();
    ASSERT_EQ(loadedCalc.GetElementCount(), 2501);
    // The deviation is measured against the highest point and not point by point, so points near
    // zero do not need relative accuracy: with a maximum of 1000, 0.01 is allowed anywhere.
    float largest = 0, difference = 0;
    for (int i = 0; i < 2501; ++i) {
        largest = std::max(largest, std::fabs(savedCalc(i)));
        difference = std::max(difference, std::fabs(loadedCalc(i) - savedCalc(i)));
    }
    EXPECT_LE(difference, 1e-5f * largest);
    for (long f : {1L, 3L}) {
        SCOPED_TRACE(saved.GetCostFunctionName(f));
        const float rw = saved.GetCostFunctionValue(f);
        // Guards the next comparison: if the value were near zero, agreement between the two
        // patterns would prove little.
        EXPECT_GT(rw, 0.01f);
        EXPECT_NEAR(loaded.GetCostFunctionValue(f), rw, 1e-5f * rw);
    }
}

// Covers how references pick components. A reference after a second background of the same name
// must take that second one, giving point counts 1 and 2. Naming the same component twice adds it
// once with a warning, and of 21 components the first 20 stay and the last is warned about.
TEST(PowderPatternXml, ComponentReferences)
{
    ConsoleCapture console;
    NewTopLevelObjects made;
    std::string full;
    for (int i = 0; i < 21; ++i) full += Background(std::string("b").append(std::to_string(i)), " 10 1 0 ");
    struct Case {
        std::string label;
        std::string body;
        std::vector<long> pointCounts;  // of the components, in order
        long warnings;
    };
    const std::vector<Case> cases = {
        {"two of one name", Background("same", " 10 1 0 ") + Background("same", " 10 1 0 20 2 0 "), {1, 2}, 0},
        {"a repeated reference",
         Background("twice", " 10 1 0 ") + "<PowderPatternComponent Scale=\"3\" Name=\"twice\"/>", {1}, 1},
        {"a 21st component", full, std::vector<long>(20, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PowderPattern pattern;
        XmlWarningCollector warnings;
        ASSERT_TRUE(ReadElement(pattern, "<PowderPattern Name=\"p\">\n" + c.body + "</PowderPattern>"));
        EXPECT_EQ(static_cast<long>(warnings.Take().size()), c.warnings);
        std::vector<long> counts;
        for (long i = 0; i < pattern.GetComponents().GetCount(); ++i) {
            // The cast shows that the component is a background; its point count then tells which
            // one was taken, since names alone cannot separate two called "same".
            const auto* background = dynamic_cast<const PowderPatternBackground*>(pattern.GetComponents().Get(i));
            ASSERT_NE(background, nullptr);
            counts.push_back(background->GetPointCount());
        }
        EXPECT_EQ(counts, c.pointCounts);
    }

    // An unreadable scale keeps 1.
    PowderPattern scaled;
    XmlWarningCollector scaleWarnings;
    ASSERT_TRUE(ReadElement(scaled, "<PowderPattern Name=\"s\"><PowderPatternCrystal Name=\"ph\"/>"
                                    "<PowderPatternComponent Scale=\"x\" Name=\"ph\"/></PowderPattern>"));
    EXPECT_EQ(scaleWarnings.Take(), std::vector<std::string>{"PowderPattern::ReadXML(): s: cannot read "
                                                             "Scale=\"x\" of component ph; using 1"});
    EXPECT_EQ(ParNamed(scaled, "Scale_ph").GetValue(), 1.0f);

    // A component of one pattern is not taken by another.
    PowderPattern first, second;
    // The second element defines no background of its own, so "shared" can only mean the one that
    // the first pattern holds. That pattern therefore has to stay alive during the second read.
    ASSERT_TRUE(ReadElement(first, "<PowderPattern Name=\"first\">" + Background("shared", " 10 1 0 ") +
                                       "</PowderPattern>"));
    XmlWarningCollector warnings;
    ASSERT_TRUE(ReadElement(second, "<PowderPattern Name=\"second\">"
                                    "<PowderPatternComponent Name=\"shared\"/></PowderPattern>"));
    EXPECT_EQ(warnings.Take(), std::vector<std::string>{"PowderPattern::ReadXML(): component shared already "
                                                        "belongs to pattern first; not added to pattern second"});
    EXPECT_EQ(second.GetComponents().GetCount(), 0);
    EXPECT_EQ(first.GetComponents().Get(0)->GetParentPowderPattern(), &first);
}

// ParNamed finds a pattern parameter called 2Theta0, but a Par element of that name leaves
// parameter 0 at zero and fixed. The element named 2ThetaDisplacement does reach parameter 1: its
// 0.5 degrees are stored in radians, and Refined="1" frees it.
TEST(PowderPatternXml, OnlyTheFileNamesOfTheCorrectionsAreRead)
{
    PowderPattern pattern;
    ASSERT_TRUE(ReadElement(pattern,
                            "<PowderPattern Name=\"p\">\n"
                            "  <Par Refined=\"1\" Limited=\"1\" Min=\"-1\" Max=\"1\" Name=\"2Theta0\">0.5</Par>\n"
                            "  <Par Refined=\"1\" Limited=\"1\" Min=\"-1\" Max=\"1\" Name=\"2ThetaDisplacement\">0.5</Par>\n"
                            "</PowderPattern>"));
    EXPECT_EQ(pattern.GetPar(0).GetValue(), 0.0f);
    EXPECT_TRUE(pattern.GetPar(0).IsFixed());
    EXPECT_NEAR(pattern.GetPar(1).GetValue(), 0.5f * Deg, 1e-9f);
    EXPECT_FALSE(pattern.GetPar(1).IsFixed());
}

TEST(PowderPatternXml, AGridThatBreaksTheSumsIsRefused)
{
    ConsoleCapture console;
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    struct Case {
        std::string attributes;
        std::string rows;
        bool raises;
        float step;  // degrees, afterwards
        long points;
    };
    // A zero, negative or nan step or an infinite start raises when there are rows. A zero step
    // without rows is accepted and empties the pattern. An unreadable step does not raise: the old
    // 0.05 stays and the single row replaces the three points.
    const std::vector<Case> cases = {
        {" TThetaMin=\"5\" TThetaStep=\"0\"", " 1 1 1 ", true, 0.05f, 3},
        {" TThetaMin=\"5\" TThetaStep=\"nan\"", " 1 1 1 ", true, 0.05f, 3},
        {" TThetaMin=\"5\" TThetaStep=\"-0.02\"", " 1 1 1 ", true, 0.05f, 3},
        {" TThetaMin=\"inf\" TThetaStep=\"0.02\"", " 1 1 1 ", true, 0.05f, 3},
        {" TThetaMin=\"5\" TThetaStep=\"0\"", " ", false, 0.0f, 0},
        {" TThetaMin=\"5\" TThetaStep=\"abc\"", " 1 1 1 ", false, 0.05f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + "|" + c.rows);
        PowderPattern pattern;
        // Gives the pattern a state that a refusal must preserve: three points, a start of 10
        // degrees and 3 as the last observed value.
        pattern.Set2ThetaGrid(10 * Deg, 0.05f * Deg, 3);
        pattern.SetPowderPatternObs(VectorFromList({1, 2, 3}));
        // Taken after the grid is set, so a later clock means that the read touched the grid. A
        // refused list must not advance it, or dependent calculations could be redone for a grid
        // that never changed.
        const RefinableObjClock gridClock = pattern.Get2ThetaGridClock();
        bool raised = false;
        try {
            ReadElement(pattern, PatternWithList(c.attributes, c.rows));
        } catch (const TesseraException& error) {
            raised = true;
            EXPECT_NE(std::string(error.what()).find("pattern \"p\""), std::string::npos) << error.what();
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(pattern.GetPointCount(), c.points);
        EXPECT_NEAR(pattern.Get2ThetaStep(), c.step * Deg, 1e-9f);
        if (c.raises) {
            EXPECT_EQ(pattern.GetObs()(2), 3.0f);
            EXPECT_EQ(pattern.Get2ThetaMin(), 10 * Deg);
            EXPECT_FALSE(pattern.Get2ThetaGridClock() > gridClock);
        }
    }
}

// Neither the pattern has a grid nor the background points, so the lists are empty; loading must
// still succeed and keep the component, with zero points and zero parameters.
TEST(PowderPatternXml, EmptyPatternAndBackgroundRoundTrip)
{
    ConsoleCapture console;
    NewTopLevelObjects made;
    auto* pattern = new PowderPattern;
    pattern->SetName("new");
    auto* background = new PowderPatternBackground;
    background->SetName("no points");
    pattern->AddComponent(*background);
    const LoadResult result = LoadElements(ElementText(*pattern, 1));
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(made.patterns.Count(), 2);
    const PowderPattern& loaded = *made.patterns.Created()[1];
    EXPECT_EQ(loaded.GetPointCount(), 0);
    EXPECT_EQ(loaded.GetObs().GetElementCount(), 0);
    ASSERT_EQ(loaded.GetComponents().GetCount(), 1);
    EXPECT_EQ(loaded.GetComponents().Get(0)->GetParameterCount(), 0);
    // A cast to a reference throws std::bad_cast if the component is of another type, which fails
    // the test.
    EXPECT_EQ(dynamic_cast<const PowderPatternBackground&>(*loaded.GetComponents().Get(0)).GetPointCount(), 0);
}

TEST(PowderBackgroundXml, ElementIsExact)
{
    PowderPatternBackground background;
    background.SetName("B");
    background.SetPoints(VectorFromList({10 * Deg, 20 * Deg, 30 * Deg}), VectorFromList({100, 200, 100}));
    background.GetPar(1).SetFixed(false);
    EXPECT_EQ(ElementText(background), GoldenText("background-three-points.xml"));
    // The angle is held in radians and written in degrees; 12.5 must appear without stray digits
    // from the conversion.
    background.SetPoints(VectorFromList({12.5f * Deg}), VectorFromList({1}));
    EXPECT_NE(ElementText(background).find("    12.5 1 0 \n"), std::string::npos) << ElementText(background);
}

TEST(PowderBackgroundXml, PointsAndTheirRefinedFlagsComeBack)
{
    PowderPatternBackground background;
    // Starts with five points so that reading three must shrink the points and the parameters, not
    // just overwrite the first ones.
    background.SetPoints(VectorFromList({1, 2, 3, 4, 5}), VectorFromList({1, 2, 3, 4, 5}));
    ASSERT_TRUE(ReadElement(background, GoldenText("background-three-points.xml")));
    ASSERT_EQ(background.GetPointCount(), 3);
    ASSERT_EQ(background.GetParameterCount(), 3);
    EXPECT_EQ(background.GetInterpolation(), PowderPatternBackground::LinearInterpolation);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(background.GetPar(i).GetName(), "Background_Point_" + std::to_string(i));
        EXPECT_EQ(background.GetPar(i).IsFixed(), i != 1) << i;
        EXPECT_NEAR(background.GetPoints2Theta()(i), 10.f * (i + 1) * Deg, 1e-7f);
    }
    const RefinableObjClock before = background.GetPointsClock();
    // The parameter and the stored intensity stand for the same number: setting one must show in
    // the other and advance the points clock.
    background.GetPar(1).SetValue(250);
    EXPECT_EQ(background.GetPointIntensities()(1), 250.0f);
    EXPECT_TRUE(background.GetPointsClock() > before);

    // Any flag but 0 refines; Spline is read; a list of 2 rows replaces 3 points.
    ASSERT_TRUE(ReadElement(background, "<PowderPatternBackground Interpolation=\"Spline\">"
                                        "<TThetaIntensityList>10 1 2\n20 2 0</TThetaIntensityList>"
                                        "</PowderPatternBackground>"));
    ASSERT_EQ(background.GetPointCount(), 2);
    ASSERT_EQ(background.GetParameterCount(), 2);
    EXPECT_FALSE(background.GetPar(0).IsFixed());
    EXPECT_TRUE(background.GetPar(1).IsFixed());
    EXPECT_EQ(background.GetInterpolation(), PowderPatternBackground::SplineInterpolation);
    EXPECT_NE(ElementText(background).find("Interpolation=\"Spline\""), std::string::npos);
}

TEST(PowderPhaseXml, PhaseAndTextureRoundTrip)
{
    ConsoleCapture console;
    AtomicStructure pbso4(PbSO4);
    PowderPatternDiffraction saved;
    saved.SetName("phase");
    saved.AttachCrystal(*pbso4.crystal);
    ParNamed(saved, "U").SetDisplayValue(0.01f);
    saved.SetIgnoreImagScattFact(false);
    saved.GetOptionList().Get("Profile Type")->SetChoice(1);
    saved.GetTexture().AddTexturePhase(0.3f, 0.8f, 0, 0, 1);
    saved.GetTexture().AddTexturePhase(0.2f, 1.2f, 1, 1, 0);
    // Each texture phase brings five parameters, so index 1 belongs to the first phase and index 9
    // is the last of the second. One is freed and one loses its limits, so the comparison below
    // covers both flags.
    saved.GetTexture().GetPar(1).SetFixed(false);
    saved.GetTexture().GetPar(9).SetHasLimits(false);
    const std::string text = ElementText(saved);
    EXPECT_NE(text.find("Crystal=\"PbSO4\" IgnoreImagScattFact=\"0\">"), std::string::npos) << text;
    // U is written in squared degrees but held in squared radians; the factor is 57.29578 squared.
    EXPECT_NE(text.find("Name=\"U\">" + NumberText(ParNamed(saved, "U").GetValue() * 3282.8064f) + "<"),
              std::string::npos)
        << text;

    PowderPatternDiffraction read;
    // These two checks show that a new phase differs from the saved one, so the false and the 1
    // found after reading must come from the text.
    EXPECT_TRUE(read.GetIgnoreImagScattFact());
    EXPECT_EQ(read.GetOptionList().Get("Profile Type")->GetChoice(), 2);
    ASSERT_TRUE(ReadElement(read, text));
    // Compares addresses: the name in the text must lead to the existing crystal and not to a
    // copy.
    EXPECT_EQ(&read.GetAttachedCrystal(), pbso4.crystal.get());
    EXPECT_FALSE(read.GetIgnoreImagScattFact());
    EXPECT_EQ(read.GetOptionList().Get("Profile Type")->GetChoice(), 1);
    EXPECT_NEAR(ParNamed(read, "U").GetValue(), ParNamed(saved, "U").GetValue(), 1e-11f);
    ASSERT_EQ(read.GetTexture().GetTexturePhaseCount(), 2);
    ASSERT_EQ(read.GetTexture().GetParameterCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(read.GetTexture().GetPar(i).GetName(), saved.GetTexture().GetPar(i).GetName());
        ExpectSameParameter(read.GetTexture().GetPar(i), saved.GetTexture().GetPar(i));
    }
    EXPECT_EQ(ElementText(read), text);
}

TEST(PowderPhaseXml, APhaseWithoutTextureOrCrystalAndOldAttributes)
{
    ConsoleCapture console;
    PowderPatternDiffraction saved;
    saved.SetName("bare");
    const std::string text = ElementText(saved);
    EXPECT_EQ(text.find("TextureMarchDollase"), std::string::npos) << text;
    EXPECT_EQ(text.find("Crystal="), std::string::npos) << text;

    PowderPatternDiffraction read;
    std::string old = text;
    // Goes in before the first '>', inside the start tag, hence the leading space. Writing the
    // phase again must give the text without these attributes, so they are accepted and leave no
    // trace.
    old.insert(old.find('>'), " NeedPolarCorr=\"1\" Polar_AFactor=\"0.8\" NeedLorentzCorr=\"0\"");
    ASSERT_TRUE(ReadElement(read, old));
    EXPECT_EQ(read.GetTexture().GetTexturePhaseCount(), 0);
    EXPECT_EQ(ElementText(read), text);
}
