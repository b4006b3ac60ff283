// The component windows inside the powder pattern window: a crystalline
// phase on NaCl (peaks, crystal, profile, texture rows), the background and
// its import, the component limit, and the radiation fields' effect.
#include "PowderWindowFixture.h"

#include "diffraction/PowderPatternBackground.h"
#include "diffraction/TextureMarchDollase.h"
#include "gui/data/WXPowderPatternBackground.h"
#include "gui/data/WXPowderPatternDiffraction.h"
#include "support/FileText.h"
#include "support/MessageRecorder.h"
#include "support/gui/WindowShot.h"

#include <wx/button.h>

#include <algorithm>
#include <sstream>
#include <cmath>

using namespace PowderWindowTest;
using Tessera::PowderPatternDiffraction;

namespace {

// Drives the powder pattern window through menu commands, text fields and scripted dialogs, then
// checks the model and the component windows against each other. Except for the component limit,
// each test first simulates a pattern, with or without an NaCl phase, and reaches a component's
// window through its peer. Prompts are scripted before the command that opens them, since the
// command runs the dialog at once. Where nothing should happen, a count, clock or generation
// number is taken beforehand and compared afterwards.
const std::string PowderData = ORRERY_TEST_DATA_DIR "/powder/";

// Gives null both for a component without a window and for a peer that is not a wxWindow, so
// callers can assert on the result.
wxWindow* PeerOf(Tessera::PowderPatternComponent* component)
{
    return dynamic_cast<wxWindow*>(component->WXGetPeer());
}

// A missing button yields a marker text instead of a null access, so the failing comparison shows
// what went wrong.
std::string CrystalCaption(wxWindow* phaseWindow)
{
    auto* field = phaseWindow->FindWindow(Tessera::ID_PHASE_CHOOSE_CRYSTAL);
    auto* button = dynamic_cast<wxButton*>(field == nullptr ? nullptr : field->FindWindow(Tessera::ID_PHASE_CHOOSE_CRYSTAL));
    if (button == nullptr) button = dynamic_cast<wxButton*>(field);
    return button == nullptr ? "<no button>" : button->GetLabel().utf8_string();
}

// Matches a whole message, not a part of one.
bool HasMessage(const std::string& text)
{
    const auto& messages = MessageRecorder::Messages();
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

} // namespace

TEST_F(PowderWindow, NaClPhaseGivesItsPeaksWhereBraggSaysTheyAre)
{
    ASSERT_NE(SimulateNaCl(), nullptr);
    const CrystVector<float>& calc = pattern->GetCalc();
    const double stepDegrees = pattern->Get2ThetaStep() * 180 / M_PI;
    // Turns an angle into a point index, which requires the pattern to start at 0 degrees, and
    // allows for one point of rounding either way. With a step of 0.1 degree, 27.37 gives 273.7,
    // rounded to 274, and points 273 to 275 are tried. A flat top counts as a maximum, a zero
    // point does not, and -1 means none was found.
    const auto localMaximumNear = [&](double degrees) {
        const long centre = std::lround(degrees / stepDegrees);
        for (long i = centre - 1; i <= centre + 1; ++i)
            if (calc(i) > 0 && calc(i) >= calc(i - 1) && calc(i) >= calc(i + 1)) return i;
        return -1L;
    };
    // For a cubic cell the squared sine of half the angle grows with h²+k²+l², which is 3, 4 and 8
    // for these reflections. The angles give about 0.0560, 0.0746 and 0.1492, each 0.01865 times
    // its sum.
    const long peak111 = localMaximumNear(27.37), peak200 = localMaximumNear(31.70),
               peak220 = localMaximumNear(45.45);
    EXPECT_GE(peak111, 0);
    EXPECT_GE(peak200, 0);
    EXPECT_GE(peak220, 0);
    const float* data = calc.GetDataPointer();
    // The 200 peak must be the highest point of the whole pattern, not just of its surroundings.
    EXPECT_EQ(std::max_element(data, data + calc.GetElementCount()) - data, peak200);
}

TEST_F(PowderWindow, PhaseWindowShowsCrystalProfileBisoAndTexture)
{
    PowderPatternDiffraction* phase = SimulateNaCl();
    ASSERT_NE(phase, nullptr);
    wxWindow* phaseWindow = PeerOf(phase);
    ASSERT_NE(dynamic_cast<Tessera::WXPowderPatternDiffraction*>(phaseWindow), nullptr);
    auto* title = FieldLabelled(phaseWindow, "PowderPatternDiffraction");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetForegroundColour(), wxColour(0, 255, 0));
    EXPECT_NE(FieldLabelled(phaseWindow, "Profile Type"), nullptr);
    EXPECT_EQ(CrystalCaption(phaseWindow), "NaCl");
    const std::pair<const char*, const char*> values[] = {
        {"U:", "0.000000"}, {"V:", "0.000000"}, {"W:", "0.098484"}, {"Eta0:", "0.500000"},
        {"Eta1:", "0.000000"}, {"Global Biso", "0.000000"},
    };
    for (const auto& [label, value] : values) EXPECT_EQ(FieldValue(phaseWindow, label), value) << label;
    // The texture window exists even while it has no phase rows.
    ASSERT_EQ(WindowsOf<Tessera::WXTextureMarchDollase>(phaseWindow).size(), 1u);
    EXPECT_TRUE(WindowsOf<Tessera::WXTexturePhaseMarchDollase>(phaseWindow).empty());

    // Another crystal shows at once; the chooser's Cancel creates nothing.
    AtomicStructure rutile(Rutile);
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", CrystalEntries(), CrystalIndex(*rutile.crystal));
        GuiTest::SendCommand(phaseWindow, wxEVT_BUTTON, Tessera::ID_PHASE_CHOOSE_CRYSTAL);
    }
    // Compares addresses, so a different crystal with the same name would not pass.
    EXPECT_EQ(&phase->GetAttachedCrystal(), rutile.crystal.get());
    EXPECT_EQ(CrystalCaption(phaseWindow), "rutile");
    const long registered = Tessera::PowderPatternComponentRegistry().GetCount();
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", CrystalEntries(), std::nullopt);
        Command(Tessera::ID_POWDER_MENU_ADD_PHASE);
    }
    // The global registry would reveal a phase that was created and then never added to the
    // pattern; the pattern's own count alone would miss it.
    EXPECT_EQ(Tessera::PowderPatternComponentRegistry().GetCount(), registered);
    EXPECT_EQ(pattern->GetComponents().GetCount(), 1);
    GuiTest::SaveWindowShot(frame, "powder_phase_window");
}

TEST_F(PowderWindow, PhaseWithoutCrystalKeepsItsLabelAndRefreshesQuietly)
{
    Simulate("0", "100", "1000");
    // Adding the phase directly to the model bypasses the crystal chooser, which is how it comes
    // to have no crystal.
    auto* phase = new PowderPatternDiffraction;
    pattern->AddComponent(*phase);
    wxWindow* phaseWindow = PeerOf(phase);
    ASSERT_NE(phaseWindow, nullptr);
    EXPECT_EQ(CrystalCaption(phaseWindow), "Crystal:");
    const Tessera::RefinableObjClock before = pattern->GetCalcClock();
    EXPECT_NO_THROW(window->ReadModel());
    // The calculation clock must not have advanced, so the refresh did not recalculate a pattern
    // whose phase has no crystal.
    EXPECT_FALSE(before < pattern->GetCalcClock());
}

TEST_F(PowderWindow, TextureRowsFollowAddPhase)
{
    PowderPatternDiffraction* phase = SimulateNaCl();
    ASSERT_NE(phase, nullptr);
    auto* texture = WindowsOf<Tessera::WXTextureMarchDollase>(PeerOf(phase)).at(0);
    GuiTest::SendCommand(texture, wxEVT_MENU, Tessera::ID_TEXTURE_MENU_ADD_PHASE);
    auto rows = WindowsOf<Tessera::WXTexturePhaseMarchDollase>(texture);
    ASSERT_EQ(rows.size(), 1u);
    const std::pair<const char*, const char*> shown[] = {
        {"fraction", "0.000000"}, {"March Coeff.", "1.000000"}, {"H", "1.000000"}, {"K", "0.000000"},
        {"L", "0.000000"},
    };
    for (const auto& [label, value] : shown) EXPECT_EQ(FieldValue(rows[0], label), value) << label;

    GuiTest::SendCommand(texture, wxEVT_MENU, Tessera::ID_TEXTURE_MENU_ADD_PHASE);
    // The rows are collected again because the earlier vector knows nothing of the one just added.
    rows = WindowsOf<Tessera::WXTexturePhaseMarchDollase>(texture);
    ASSERT_EQ(rows.size(), 2u);
    // The second row edits the second phase's values ("Fraction_1" ... "L_1").
    const char* labels[] = {"fraction", "March Coeff.", "H", "K", "L"};
    // Enters 0.25, 0.5, 0.75, 1 and 1.25. Each differs from the starting value of its field, so an
    // edit that was lost or went to the wrong field shows up, and all are exact in binary.
    for (int i = 0; i < 5; ++i) GuiTest::EnterText(FieldLabelled(rows[1], labels[i]), std::to_string(0.25 * (i + 1)));
    Tessera::TextureMarchDollase& model = phase->GetTexture();
    EXPECT_FLOAT_EQ(model.GetPhaseFraction(1), 0.25f);
    EXPECT_FLOAT_EQ(model.GetPhaseMarchCoeff(1), 0.5f);
    EXPECT_FLOAT_EQ(model.GetPhaseH(1), 0.75f);
    EXPECT_FLOAT_EQ(model.GetPhaseK(1), 1.0f);
    EXPECT_FLOAT_EQ(model.GetPhaseL(1), 1.25f);
    // Phase 0 must keep its starting values, which shows that the second row does not write to the
    // first phase.
    EXPECT_FLOAT_EQ(model.GetPhaseFraction(0), 0.0f);
    EXPECT_FLOAT_EQ(model.GetPhaseH(0), 1.0f);
}

TEST_F(PowderWindow, BackgroundImportLeavesThePlotUntilTheNextRefresh)
{
    Simulate("0", "100", "1000");
    Command(Tessera::ID_POWDER_MENU_ADD_BACKGROUND);
    ASSERT_EQ(pattern->GetComponents().GetCount(), 1);
    auto* background = dynamic_cast<Tessera::PowderPatternBackground*>(pattern->GetComponents().Get(0));
    wxWindow* backgroundWindow = PeerOf(background);
    ASSERT_NE(dynamic_cast<Tessera::WXPowderPatternBackground*>(backgroundWindow), nullptr);
    auto* title = FieldLabelled(backgroundWindow, "PowderPatternBackground");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetForegroundColour(), wxColour(0, 255, 0));

    Tessera::WXPowderPatternGraph* plot = OpenPlot();
    ASSERT_NE(plot, nullptr);
    // The generation identifies the snapshot the plot holds now; an unchanged number later means
    // no new curves were handed over.
    const long handOvers = plot->GetSnapshot()->generation;
    const MessageRecorder messages;
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose background file with 2Theta Ibackgd", "*.*", PowderData + "background.txt",
                               OpenFile);
        GuiTest::SendCommand(backgroundWindow, wxEVT_MENU, Tessera::ID_BACKGROUND_MENU_IMPORT);
    }
    EXPECT_EQ(background->GetPointCount(), 3);
    EXPECT_TRUE(HasMessage("Imported 3 background points"));
    // Pumping first gives any queued hand-over the chance to arrive, so the comparison does not
    // pass merely by being early.
    GuiTest::Pump(20);
    EXPECT_EQ(plot->GetSnapshot()->generation, handOvers);

    // A missing file: the library's message, the points kept.
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose background file with 2Theta Ibackgd", "*.*", "missing.txt", OpenFile)
            .ExpectMessage("PowderPatternBackground::ImportUserBackground() : Error opening file for input:missing.txt",
                           "Whooops");
        GuiTest::SendCommand(backgroundWindow, wxEVT_MENU, Tessera::ID_BACKGROUND_MENU_IMPORT);
    }
    EXPECT_EQ(background->GetPointCount(), 3);
}

TEST_F(PowderWindow, TwentyFirstComponentIsRefused)
{
    for (int i = 0; i < Tessera::PowderPattern::MaxComponentCount; ++i)
        pattern->AddComponent(*new Tessera::PowderPatternBackground);
    // Counted after the pattern has been filled, so a component created by a refused command would
    // raise it.
    const long registered = Tessera::PowderPatternComponentRegistry().GetCount();
    for (int id : {Tessera::ID_POWDER_MENU_ADD_BACKGROUND, Tessera::ID_POWDER_MENU_ADD_PHASE}) {
        ScriptedPrompts prompts;
        // Only the message is scripted: the phase command must refuse before it asks for a
        // crystal.
        prompts.ExpectMessage("A powder pattern holds at most 20 components", "Whooops");
        Command(id);
        EXPECT_EQ(pattern->GetComponents().GetCount(), 20) << id;
        EXPECT_EQ(Tessera::PowderPatternComponentRegistry().GetCount(), registered) << id;
    }
}

TEST_F(PowderWindow, RadiationFieldsChangeTheCalculation)
{
    ASSERT_NE(SimulateNaCl(), nullptr);
    // One point that differs enough is sufficient. At 1e-3 a value of 200 has to move by more than
    // 0.2; the floor of 1e-20 keeps the limit above zero where the first curve is zero. The second
    // curve needs at least as many points as the first.
    const auto changedMoreThan = [](const CrystVector<float>& a, const CrystVector<float>& b, float relative) {
        for (long i = 0; i < a.GetElementCount(); ++i)
            if (std::fabs(a(i) - b(i)) > relative * std::max(std::fabs(a(i)), 1e-20f)) return true;
        return false;
    };
    // Held as a separate vector rather than a reference, because the old values are needed after
    // the pattern has been recalculated.
    CrystVector<float> before = pattern->GetCalc();
    GuiTest::EnterText(FieldLabelled(window, "Linear Polar Rate:"), "0.95");
    window->ReadModel();
    EXPECT_TRUE(changedMoreThan(before, pattern->GetCalc(), 1e-3f));

    Command(94);
    // Taken anew because the first edit already changed the pattern; against the old curve the
    // next check could pass even if this field did nothing.
    before = pattern->GetCalc();
    GuiTest::EnterText(FieldLabelled(window, "Tube-Alpha2/Alpha1:"), "0.8");
    window->ReadModel();
    EXPECT_TRUE(changedMoreThan(before, pattern->GetCalc(), 1e-3f));
}

TEST_F(PowderWindow, SaveHklFcalcListsTheReflectionsOrSaysItCannot)
{
    PowderPatternDiffraction* phase = SimulateNaCl();
    ASSERT_NE(phase, nullptr);
    wxWindow* phaseWindow = PeerOf(phase);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file to save to", "*.txt", "hkl.txt", SaveFile);
        GuiTest::SendCommand(phaseWindow, wxEVT_MENU, Tessera::ID_PHASE_MENU_SAVE_HKL_FCALC);
    }
    std::ostringstream expected;
    phase->PrintReflectionList(expected);
    const std::string text = ReadFileText("hkl.txt");
    EXPECT_EQ(text, expected.str());
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind(" Number of reflections:", 0), 0u) << text.substr(0, 60);
    // At least one line per reflection, which an empty or cut-off list would fail even if both
    // texts agreed.
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), phase->GetReflectionCount());

    // The two paths fail at different moments: the missing directory prevents opening the file,
    // while /dev/full opens normally and refuses the data once it is written out. Checking only
    // that the file opened would miss the second.
    for (const std::string path : {"no_such_directory/hkl.txt", "/dev/full"}) {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file to save to", "*.txt", path, SaveFile)
            .ExpectMessage("Could not write the file: " + path, "Whooops");
        GuiTest::SendCommand(phaseWindow, wxEVT_MENU, Tessera::ID_PHASE_MENU_SAVE_HKL_FCALC);
    }
}
