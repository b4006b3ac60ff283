// The crystal window: its fields, the space-group field, and the commands of
// its menus that act on powers, anti-bump distances and the text report.
#include "ShownCrystal.h"

#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldOption.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/MessageRecorder.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gemmi/symmetry.hpp>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;
using namespace Testing;

namespace {

// The cell keeps its angles in radians while the fields take degrees, so "80" typed into a field
// is stored as 80 * Degree, about 1.396.
constexpr float Degree = float(M_PI / 180);

// Builds "id label;" for each command, with the & of the labels removed. It also checks that no
// item has a help text or a check mark, so calling it tests more than the returned string.
std::string MenuTexts(const wxMenu& menu)
{
    std::string texts;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->GetId() < 0) continue; // the menu's title and its separator
        texts += std::to_string(item->GetId()) + " " + item->GetItemLabelText().utf8_string() + ";";
        EXPECT_TRUE(item->GetHelp().empty());
        EXPECT_FALSE(item->IsCheckable());
    }
    return texts;
}

// What the option fields of the window show, in order.
std::vector<std::string> ShownOptions(wxWindow* window)
{
    std::vector<std::string> shown;
    for (wxWindow* child : window->GetChildren()) {
        // The window's other children, such as the title and the lists, are passed over.
        if (dynamic_cast<WXFieldOption*>(child) == nullptr) continue;
        // The static_cast relies on the control of an option field being a wxChoice; a different
        // control there would make it invalid.
        shown.push_back(static_cast<wxChoice*>(GuiTest::FieldControl(child))->GetStringSelection().utf8_string());
    }
    return shown;
}

// The crystal's element as it writes it.
std::string XmlOf(const Crystal& crystal)
{
    std::ostringstream xml;
    // Tests search the console output for this exact text after a change, so it has to be taken
    // once the change is done and match character for character.
    crystal.WriteXML(xml, 0);
    return xml.str();
}

} // namespace

TEST(CrystalWindow, NewCrystalShowsOptionsCellSpaceGroupAndEmptyLists)
{
    ShownCrystal shown;
    WXCrystal* window = shown.Window();
    ASSERT_NE(window, nullptr);
    // The title field is expected in pure red.
    EXPECT_EQ(TitleField(window)->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(GuiTest::FieldText(window->GetSpaceGroupField()), "P1");
    EXPECT_NE(window->GetPowerListWindow(), nullptr);
    EXPECT_NE(window->GetScattererListWindow(), nullptr);

    // Each cell field shows and edits the parameter of its name.
    const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        WXFieldRefPar* field = window->GetCellField(i);
        ASSERT_NE(field, nullptr);
        // The parameter is looked up by the address of cell value i, so the name check proves that
        // field i, value i and the name belong together.
        const RefinablePar& par = shown.crystal->GetPar(shown.crystal->FindPar(&shown.crystal->GetCellValueRef(i)));
        EXPECT_EQ(par.GetName(), names[i]);
        char expected[32];
        // The field shows the display value with six decimals, so a right angle stored as 1.5708
        // reads "90.000000".
        std::snprintf(expected, sizeof expected, "%f", double(par.GetDisplayValue()));
        EXPECT_EQ(GuiTest::FieldText(field), expected);
        // P1 puts no constraint on the cell, so each of the six values can be changed alone and
        // stays as typed.
        GuiTest::EnterText(field, i < 3 ? "7.5" : "80");
        EXPECT_FLOAT_EQ(shown.crystal->GetCellValueRef(i), i < 3 ? 7.5f : 80 * Degree);
    }

    WXCrystMenuBar* bar = window->GetMenuBar();
    // The menus are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(MenuTexts(*bar->GetMenu(0)), "39 Save (Text);");
    EXPECT_EQ(MenuTexts(*bar->GetMenu(1)),
              "43 Add Antibump distance;31 Fix all;32 Unfix all;33 Randomize Configuration;");
    EXPECT_EQ(MenuTexts(*bar->GetMenu(2)),
              "45 Add Atomic Scattering Power;44 Remove Scattering Power;46 Add Atom;"
              "47 Add Z-Matrix Scatterer;48 Add Tetrahedron;49 Add Octahedron;50 Add Triangle Plane;"
              "51 Add Square Plane;52 Add Cube;53 Add Antiprism Tetragonal;54 Add Prism Trigonal;"
              "55 Add Icosahedron;56 Remove Scatterer;");
    EXPECT_EQ(MenuTexts(*bar->GetMenu(3)), "41 3D Display;");
}

TEST(CrystalWindow, SpaceGroupFieldRebuildsTheGroupOrKeepsIt)
{
    ShownCrystal shown;
    WXCrystal* window = shown.Window();
    ASSERT_NE(window, nullptr);
    RefObjOpt& correction = shown.crystal->GetOption(0);
    RefObjOpt& enantiomer = shown.crystal->GetOption(1);
    // Moves both options away from their defaults, so that a later reset can be seen. SetChoice
    // changes the model only; ReadModel brings the choices to the window.
    const auto chooseNonDefaults = [&] {
        correction.SetChoice(0);
        enantiomer.SetChoice(1);
        window->ReadModel();
        EXPECT_EQ(ShownOptions(window), (std::vector<std::string>{"No", "Yes"}));
    };
    const std::vector<std::string> defaults = {"Yes", "No"};

    chooseNonDefaults();
    GuiTest::EnterText(window->GetSpaceGroupField(), "P4/mmm");
    EXPECT_EQ(shown.crystal->GetSpaceGroup().GetSymbol(), "P4/mmm");
    // A tetragonal cell has b equal to a and three right angles, so both must show in the fields
    // without being typed.
    EXPECT_EQ(GuiTest::FieldText(window->GetCellField(1)), GuiTest::FieldText(window->GetCellField(0)));
    for (int i = 3; i < 6; ++i) EXPECT_EQ(GuiTest::FieldText(window->GetCellField(i)), "90.000000");
    // A new group also puts both options back to their defaults, choice 1 ("Yes") and choice 0
    // ("No").
    EXPECT_EQ(correction.GetChoice(), 1);
    EXPECT_EQ(enantiomer.GetChoice(), 0);
    EXPECT_EQ(ShownOptions(window), defaults);
    // Asks gemmi independently that P4/mmm is tetragonal, which is what the cell checks above
    // assume.
    const gemmi::SpaceGroup* reference = gemmi::find_spacegroup_by_name("P4/mmm");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->crystal_system(), gemmi::CrystalSystem::Tetragonal);

    // An unreadable symbol: group and cell stay, the options are reset all
    // the same, the field shows the old symbol again.
    GuiTest::EnterText(window->GetCellField(0), "6");
    chooseNonDefaults();
    // The lattice is copied and compared exactly, since a refused symbol must not even recompute
    // it to slightly different values.
    float before[6];
    for (int i = 0; i < 6; ++i) before[i] = shown.crystal->LatticePar(i);
    MessageRecorder messages;
    GuiTest::EnterText(window->GetSpaceGroupField(), "Q9");
    EXPECT_EQ(GuiTest::FieldText(window->GetSpaceGroupField()), "P4/mmm");
    EXPECT_EQ(shown.crystal->GetSpaceGroup().GetSymbol(), "P4/mmm");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shown.crystal->LatticePar(i), before[i]);
    EXPECT_EQ(correction.GetChoice(), 1);
    EXPECT_EQ(enantiomer.GetChoice(), 0);
    EXPECT_EQ(ShownOptions(window), defaults);
    ASSERT_FALSE(MessageRecorder::Messages().empty());
    // The last message must name the refused symbol, so the user can tell which entry was not
    // taken.
    EXPECT_NE(MessageRecorder::Messages().back().find("Q9"), std::string::npos);
}

TEST(CrystalWindow, AddedPowersAreHydrogenWithTheirWindows)
{
    ShownCrystal shown;
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_POWER_ATOM);
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_POWER_ATOM);
    ObjRegistry<ScatteringPower>& powers = shown.crystal->GetScatteringPowerRegistry();
    // Both powers carry the name "Change me": a repeated name does not stop the second one from
    // being added.
    ASSERT_EQ(powers.GetCount(), 2);
    for (long i = 0; i < 2; ++i) {
        const ScatteringPower& power = *powers.Get(i);
        EXPECT_EQ(power.GetName(), "Change me");
        EXPECT_EQ(power.GetSymbol(), "H");
        EXPECT_EQ(power.GetBiso(), 1.0f);
        auto* window = WindowOf<WXScatteringPowerAtom>(power);
        ASSERT_NE(window, nullptr);
        // The new window has to be a child of the list of powers, not of the crystal window
        // directly.
        EXPECT_EQ(window->GetParent(), shown.Window()->GetPowerListWindow());
    }
}

TEST(CrystalWindow, RemovingAPowerInUseIsRefused)
{
    ShownCrystal shown;
    ScatteringPowerAtom& na = shown.AddPower("Na", "Na");
    shown.AddPower("Cl", "Cl");
    // The second argument is the position of the power in the crystal's list, so 0 makes this atom
    // use Na and leaves Cl unused.
    shown.AddAtom("Na1", 0);
    ObjRegistry<ScatteringPower>& powers = shown.crystal->GetScatteringPowerRegistry();
    wxWindow* powerList = shown.Window()->GetPowerListWindow();

    {
        MessageRecorder messages;
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose Scattering Power to remove:", "Choose", PowerEntries(*shown.crystal), 0);
        ConsoleCapture console;
        ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_REMOVE_POWER);
        // A successful removal writes the crystal's XML to the console, so finding none shows that
        // the refusal ended the command early.
        EXPECT_EQ(console.Text().find("<Crystal"), std::string::npos);
        ASSERT_EQ(MessageRecorder::Messages().size(), 1u);
        EXPECT_EQ(MessageRecorder::Messages()[0], "Cannot remove scattering power Na: used by Na1");
    }
    EXPECT_EQ(powers.GetCount(), 2);
    EXPECT_NE(WindowOf<WXScatteringPowerAtom>(na), nullptr);

    ScriptedPrompts prompts;
    // Entry 1 is Cl, which no atom uses, so this removal goes through.
    prompts.ExpectChoice("Choose Scattering Power to remove:", "Choose", PowerEntries(*shown.crystal), 1);
    ConsoleCapture console;
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_REMOVE_POWER);
    // Lets pending window deletions run before the windows are counted.
    GuiTest::Pump();
    EXPECT_NE(console.Text().find(XmlOf(*shown.crystal)), std::string::npos);
    ASSERT_EQ(powers.GetCount(), 1);
    EXPECT_EQ(powers.Get(0), &na);
    // A window that is already marked for deletion may still be in the list of children, so it is
    // not counted.
    int powerWindows = 0;
    for (wxWindow* child : powerList->GetChildren())
        if (dynamic_cast<WXScatteringPowerAtom*>(child) != nullptr && !child->IsBeingDeleted()) ++powerWindows;
    EXPECT_EQ(powerWindows, 1);
}

TEST(CrystalWindow, RemoveScattererCancelledOrChosen)
{
    ShownCrystal shown;
    shown.AddPower("Na", "Na");
    Atom& atom = shown.AddAtom("Na1", 0);
    // An entry is the scatterer's class and name joined by a colon.
    const std::vector<std::string> entries = {"Atom:Na1"};
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Select the Scatterer to remove:", "Choose", entries, std::nullopt);
        ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_REMOVE_SCATTERER);
    }
    ASSERT_EQ(shown.crystal->GetScattererCount(), 1);
    // Cancelling must leave the very same atom in place, which comparing addresses shows better
    // than the count alone.
    EXPECT_EQ(&shown.crystal->GetScatterer(0), &atom);

    ScriptedPrompts prompts;
    prompts.ExpectChoice("Select the Scatterer to remove:", "Choose", entries, 0);
    ConsoleCapture console;
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_REMOVE_SCATTERER);
    GuiTest::Pump();
    EXPECT_EQ(shown.crystal->GetScattererCount(), 0);
    // The XML is taken after the removal, so the console must show the crystal already without its
    // atom.
    EXPECT_NE(console.Text().find(XmlOf(*shown.crystal)), std::string::npos);
}

TEST(CrystalWindow, AntiBumpDistanceFromTheTypedText)
{
    ShownCrystal shown;
    ScatteringPowerAtom& na = shown.AddPower("Na", "Na");
    shown.AddPower("Cl", "Cl");
    const std::vector<std::string> entries = PowerEntries(*shown.crystal);
    // The first power is always Na, entry 0. Without a second choice the command ends there, so no
    // distance prompt is expected. The prompt offers "1.2" each time, whatever distance was set
    // before.
    const auto setDistance = [&](std::optional<int> second, std::optional<std::string> text) {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Atom type (ScatteringPower) #1", "Choose", entries, 0);
        prompts.ExpectChoice("Atom type (ScatteringPower) #2", "Choose", entries, second);
        if (second) {
            prompts.ExpectText("Antibump Distance", "Enter antibmup distance (<bond length) (Angstroems)",
                               "1.2", text);
        }
        if (text == "-1") {
            prompts.ExpectMessage("Crystal::SetAntiBumpDistance(): the distance -1.000000 between Na and Cl "
                                  "is not a finite, non-negative number",
                                  "Whooops");
        }
        ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_ANTIBUMP);
    };
    // The table holds squared distances: 1.2 is stored as 1.44 and 2 as 4.
    const auto distanceSq = [&](int i, int j) {
        return shown.crystal->GetAntiBumpDistanceSqForTest()(i, j);
    };
    // The table is indexed by each power's own index and not by its position in the registry, so
    // both indices are asked for.
    const int naIndex = na.GetDynPopCorrIndex();
    const int clIndex =
        dynamic_cast<ScatteringPower&>(*shown.crystal->GetScatteringPowerRegistry().Get(1)).GetDynPopCorrIndex();

    setDistance(1, "1.2");
    EXPECT_FLOAT_EQ(distanceSq(naIndex, clIndex), 1.44f);
    setDistance(std::nullopt, std::nullopt);
    EXPECT_FLOAT_EQ(distanceSq(naIndex, clIndex), 1.44f);
    // Text that is no number reads as 0, and 0 is an accepted distance, so it replaces the 1.44.
    setDistance(1, "abc");
    EXPECT_EQ(distanceSq(naIndex, clIndex), 0.0f);
    // Sets 1.44 again, because keeping the old value after the refused -1 could not be told from
    // writing 0 if the entry were still 0.
    setDistance(1, "1.2");
    setDistance(1, "-1");
    EXPECT_FLOAT_EQ(distanceSq(naIndex, clIndex), 1.44f);
    // The same power twice.
    setDistance(0, "2");
    EXPECT_FLOAT_EQ(distanceSq(naIndex, naIndex), 4.0f);
}

TEST(CrystalWindow, TextReportIntoAMissingDirectoryIsReported)
{
    ShownCrystal shown;
    // The test needs the folder "missing" not to exist in the working directory; it is what makes
    // writing the report fail.
    const std::string path = (std::filesystem::current_path() / "missing" / "report.txt").string();
    ScriptedPrompts prompts;
    prompts.ExpectFilePath("Choose a file", "*.txt", path, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    prompts.ExpectMessage("Cannot write the file " + path, "Whooops");
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_SAVE_TEXT);
    EXPECT_FALSE(std::filesystem::exists(path));

    ScriptedPrompts cancelled;
    // Cancelling the file dialog must end the command quietly, so no message is scripted after it.
    cancelled.ExpectFilePath("Choose a file", "*.txt", std::nullopt, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_SAVE_TEXT);
}

TEST(CrystalWindow, ScreenshotOfRockSalt)
{
    ShownCrystal shown;
    GuiTest::EnterText(TitleField(shown.Window()), "NaCl");
    GuiTest::EnterText(shown.Window()->GetCellField(0), "5.64");
    // Fm-3m is cubic, so b and c follow a, and typing the one length 5.64 is enough to describe
    // the cell.
    GuiTest::EnterText(shown.Window()->GetSpaceGroupField(), "Fm-3m");
    shown.AddPower("Na", "Na");
    shown.AddPower("Cl", "Cl");
    shown.AddAtom("Na1", 0);
    Atom& chlorine = shown.AddAtom("Cl1", 1);
    // Chlorine goes to (0.5, 0.5, 0.5), typed through the atom's own fields so that the picture
    // shows values entered as a user would.
    for (int i = 0; i < 3; ++i) GuiTest::EnterText(WindowOf<WXAtom>(chlorine)->GetParameterField(i), "0.5");
    const wxImage shot = GuiTest::SaveWindowShot(shown.Frame(), "crystal_window_nacl");
    // A blank window would have very few colours; more than three means that fields and text were
    // drawn.
    EXPECT_GT(GuiTest::DistinctColours(shot), 3u);
}

TEST(CrystalWindow, DeletingAShownCrystalWithAnAtomAndAPolyhedron)
{
    ShownCrystal shown;
    shown.AddPower("Fe", "Fe");
    shown.AddPower("O", "O");
    shown.AddAtom("Fe1", 0);
    shown.AddPolyhedron(ID_CRYSTAL_MENU_ADD_OCTAHEDRON);
    ASSERT_EQ(shown.crystal->GetScattererCount(), 2);
    // The parent is fetched first, because the crystal's window can no longer be asked once the
    // crystal is deleted.
    wxWindow* crystalList = shown.Window()->GetParent();
    delete shown.crystal;
    // Cleared so that `shown` does not go on pointing at the deleted crystal when it is destroyed.
    shown.crystal = nullptr;
    GuiTest::Pump();
    // A crystal window may still be listed after the pump, but only if it is already marked for
    // deletion.
    for (wxWindow* child : crystalList->GetChildren())
        EXPECT_TRUE(dynamic_cast<WXCrystal*>(child) == nullptr || child->IsBeingDeleted());
}
