// The molecule window and its row windows: rows added through the window and
// measured with gemmi (independently of the Z-matrix code), the prompt
// sequence, the limits, the pivot, the Fenske-Hall commands and the scope of
// its commands and refresh requests.
#include "ShownCrystal.h"

#include "gui/WXRegistry.h"
#include "gui/structure/WXStructureWindowFactory.h"
#include "gui/structure/WXZAtom.h"
#include "gui/structure/WXZScatterer.h"
#include "model/ZPolyhedron.h"
#include "model/ZScatterer.h"
#include "refinable/RefParType.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gemmi/calculate.hpp>
#include <gemmi/unitcell.hpp>
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;
using namespace Testing;

namespace {

// Degrees per radian. Angles read from the crystal and from gemmi's calculate functions are in
// radians here, so M_PI times this gives 180.
constexpr double Degrees = 180 / M_PI;

// Builds the entries the row choosers are expected to list, in registry order, so an entry's index
// is also the row's index. The list is a snapshot of the current names and must be built again
// after a row is added or renamed.
std::vector<std::string> RowEntries(const ZScatterer& molecule)
{
    std::vector<std::string> entries;
    for (const ZAtom* row : molecule.GetZAtomRegistry().Snapshot()) entries.push_back("ZAtom:" + row->GetName());
    return entries;
}

// Looks at direct children and takes the first static text. The fallback string makes a missing
// label fail a comparison with a readable value.
std::string LabelOf(wxWindow* field)
{
    for (wxWindow* child : field->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) return label->GetLabel().utf8_string();
    return "(no label)";
}

// "C1" for row 0 and so on (appended: a prefix warns falsely on this compiler).
std::string RowName(int i)
{
    std::string name = "C";
    name += std::to_string(i + 1);
    return name;
}

// Equality is derived from the ordering: two clocks are the same when neither is earlier than the
// other.
bool SameClock(const RefinableObjClock& a, const RefinableObjClock& b) { return !(a < b) && !(b < a); }

// One prompt of "Add an Atom", and the reply it gets.
struct Step {
    // Selects how AddRow scripts the step: true expects a list and reads `choice`, false expects a
    // typed value and reads `text`.
    bool chooser;
    std::string message;
    std::string caption;
    std::string defaultText; // prompts only
    // Index into the list offered. Left empty, it scripts Cancel, as an empty `text` does for a
    // typed prompt.
    std::optional<int> choice;
    std::optional<std::string> text;
};

// The prompts for a new row: its power, then for each earlier reference its
// row and value. `references` holds (row, typed value) per reference asked.
std::vector<Step> AddRowSteps(int power, const std::vector<std::pair<int, std::string>>& references)
{
    // Indexed by reference number: 0 is the bond, 1 the angle, 2 the dihedral, each a chooser
    // followed by its value. The replies are blank here and filled in on copies. Three entries are
    // the limit, so `references` must not hold more.
    static const Step asks[3][2] = {
        {{true, "Choose the bonded atom", "Choose", "", {}, {}},
         {false, "Enter bond length (Angstroems)", "Bond length", "1.5", {}, {}}},
        {{true, "Angle Atom", "Choose", "", {}, {}},
         {false, "Enter bond angle (degrees)", "Bond Angle", "110", {}, {}}},
        {{true, "Dihedral angle Atom", "Choose", "", {}, {}},
         {false, "Enter dihedral angle (degrees)", "Dihedral Angle", "0", {}, {}}},
    };
    // The power chooser has to stay first, since AddRow expects the list of powers at step 0 and
    // the list of rows at every later chooser.
    std::vector<Step> steps = {{true, "Choose an atom type (ScatteringPower):", "Choose", "", power, {}}};
    // Two steps are added per reference. For {1, "1.5"}, {0, "110"} the result has five steps: the
    // power, bonded row 1, length 1.5, angle row 0, angle 110.
    for (std::size_t k = 0; k < references.size(); ++k) {
        Step row = asks[k][0];
        row.choice = references[k].first;
        Step value = asks[k][1];
        value.text = references[k].second;
        steps.push_back(row);
        steps.push_back(value);
    }
    return steps;
}

// A crystal with a power "C" and a shown molecule.
struct ShownMolecule : ShownCrystal {
    // The power is added first so that index 0 in the power chooser means "C" when rows are added.
    // No prompt is scripted for adding the molecule, and the new molecule is taken to be the
    // crystal's last scatterer; the reference cast throws if that is another type.
    ShownMolecule()
    {
        AddPower("C", "C");
        ScriptedPrompts prompts;
        ChooseMenuItem(Window(), ID_CRYSTAL_MENU_ADD_ZSCATTERER);
        molecule = &dynamic_cast<ZScatterer&>(crystal->GetScatterer(crystal->GetScattererCount() - 1));
    }

    // Looked up through `molecule` on each call, so these helpers follow when a test points
    // `molecule` at another one.
    WXZScatterer* MoleculeWindow() const { return WindowOf<WXZScatterer>(*molecule); }
    WXZAtom* RowWindow(int i) const { return WindowOf<WXZAtom>(*molecule->GetZAtomRegistry().Get(i)); }
    long Rows() const { return molecule->GetZAtomRegistry().GetCount(); }

    // Scripts the steps, the one at `cancelAt` (if any) answered with Cancel
    // and none after it, then "Add an Atom"; `message` is a box expected last.
    void AddRow(const std::vector<Step>& steps, std::optional<std::size_t> cancelAt = {},
                const std::string& message = "")
    {
        ScriptedPrompts prompts;
        // Both lists are taken before the command runs, because the choosers offer the rows that
        // exist before the new one is added.
        const std::vector<std::string> powers = PowerEntries(*crystal);
        const std::vector<std::string> rows = RowEntries(*molecule);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            // A cancelled step is scripted with an empty reply whatever the step itself holds, so
            // the same steps can be reused for each cancel position.
            const bool cancel = cancelAt && *cancelAt == i;
            if (s.chooser)
                prompts.ExpectChoice(s.message, s.caption, i == 0 ? powers : rows,
                                     cancel ? std::nullopt : s.choice, false);
            else
                prompts.ExpectText(s.message, s.caption, s.defaultText, cancel ? std::nullopt : s.text);
            // Cancel ends the whole command, so scripting the later steps would leave prompts that
            // are not asked.
            if (cancel) break;
        }
        // The box is scripted after the steps, so a refusal is expected once the last prompt has
        // been answered.
        if (!message.empty()) prompts.ExpectMessage(message, "Whooops");
        ChooseMenuItem(MoleculeWindow(), ID_ZSCATTERER_MENU_ADD_ZATOM);
        // Catches a command that stops early: a prompt scripted but not asked is still counted
        // here.
        EXPECT_EQ(prompts.Remaining(), 0u);
    }

    // C1; C2 on C1 at 1.5; C3 on C2 and C1 at 110; C4 on C3, C2, C1 at 180.
    void AddFourRows()
    {
        // The order matters, as a row can refer only to rows already present. Choices count from
        // zero, so the 2, 1, 0 of the last call pick C3, C2 and C1.
        AddRow(AddRowSteps(0, {}));
        AddRow(AddRowSteps(0, {{0, "1.5"}}));
        AddRow(AddRowSteps(0, {{1, "1.5"}, {0, "110"}}));
        AddRow(AddRowSteps(0, {{2, "1.5"}, {1, "110"}, {0, "180"}}));
    }

    // Cartesian positions of the molecule's components, through gemmi's cell.
    std::vector<gemmi::Position> Positions(const ZScatterer& shown) const
    {
        // gemmi's cell takes its angles in degrees, while lattice parameters 3 to 5 are held in
        // radians.
        gemmi::UnitCell cell(crystal->LatticePar(0), crystal->LatticePar(1), crystal->LatticePar(2),
                             crystal->LatticePar(3) * Degrees, crystal->LatticePar(4) * Degrees,
                             crystal->LatticePar(5) * Degrees);
        std::vector<gemmi::Position> positions;
        // Component coordinates are fractional, and orthogonalize turns them into Angstroems, so
        // distances between the results compare directly with typed bond lengths.
        const ScatteringComponentList& components = shown.GetComponentList();
        for (int i = 0; i < components.GetComponentCount(); ++i)
            positions.push_back(cell.orthogonalize(gemmi::Fractional(components(i).x, components(i).y,
                                                                     components(i).z)));
        return positions;
    }

    // Scripts the file dialog alone, with no message box, so it suits commands that are expected
    // to succeed. Any id other than the import is treated as a save.
    void ChooseFile(int id, const std::string& path)
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.fhz", path,
                               id == ID_ZSCATTERER_MENU_IMPORT_FHZ ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE);
        ChooseMenuItem(MoleculeWindow(), id);
    }

    // Points into the crystal and is not owned here. A test may set it to another molecule, after
    // which AddRow, ChooseFile and the window lookups act on that one.
    ZScatterer* molecule;
};

} // namespace

// Sends typed values through the prompts and measures the atoms that result, so the conversion
// from degrees and the placing of the rows are checked together.
TEST(ZScattererWindow, FourRowsHaveTheTypedGeometry)
{
    ShownMolecule shown;
    shown.AddFourRows();
    ASSERT_EQ(shown.Rows(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shown.molecule->GetZAtomRegistry().Get(i)->GetName(), RowName(i));

    const std::vector<gemmi::Position> p = shown.Positions(*shown.molecule);
    // Must stop the test on failure, since the lines below index up to p[3].
    ASSERT_EQ(p.size(), 4u);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(p[i].dist(p[i - 1]), 1.5, 1e-4) << i;
    EXPECT_NEAR(gemmi::calculate_angle(p[0], p[1], p[2]) * Degrees, 110, 0.01);
    EXPECT_NEAR(gemmi::calculate_angle(p[1], p[2], p[3]) * Degrees, 110, 0.01);
    // A dihedral of 180 degrees may come back as plus or minus 180, as rounding decides the sign,
    // so the magnitude is compared.
    EXPECT_NEAR(std::fabs(gemmi::calculate_dihedral(p[0], p[1], p[2], p[3])) * Degrees, 180, 0.01);

    // An exact comparison: the typed 180 has to be stored as the float nearest to pi, not merely
    // close to it.
    EXPECT_EQ(shown.molecule->GetAtomDihedAng(3), float(M_PI));
    // Field indexes follow the order of the prompts: 0 bond, 1 angle, 2 dihedral.
    WXFieldRefPar* dihedral = shown.RowWindow(3)->GetParameterField(2);
    ASSERT_NE(dihedral, nullptr);
    EXPECT_EQ(LabelOf(dihedral), "DihedralAngle(w/C1)");
    EXPECT_EQ(GuiTest::FieldText(dihedral), "180.000000");
}

TEST(ZScattererWindow, RowWindowsShowTheFieldsOfTheirPlace)
{
    ShownMolecule shown;
    shown.AddFourRows();
    // A null entry means the row must have no such field. Row n has n of them, because a reference
    // needs an earlier row to point to.
    const char* const expected[4][3] = {{nullptr, nullptr, nullptr},
                                        {"Bond(w/C1)", nullptr, nullptr},
                                        {"Bond(w/C2)", "Angle(w/C1)", nullptr},
                                        {"Bond(w/C3)", "Angle(w/C2)", "DihedralAngle(w/C1)"}};
    for (int i = 0; i < 4; ++i) {
        WXZAtom* row = shown.RowWindow(i);
        ASSERT_NE(row, nullptr);
        // Row windows are children of the molecule window's row list, not of the molecule window
        // itself.
        EXPECT_EQ(row->GetParent(), shown.MoleculeWindow()->GetRowListWindow());
        EXPECT_EQ(GuiTest::FieldText(row->GetNameField()), RowName(i));
        EXPECT_EQ(ButtonLabel(row->GetPowerButton()), "C");
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(k));
            WXFieldRefPar* field = row->GetParameterField(k);
            if (expected[i][k] == nullptr) {
                EXPECT_EQ(field, nullptr);
            } else {
                // The null check comes first because LabelOf dereferences its argument; a missing
                // field then fails the comparison instead of crashing the test.
                EXPECT_EQ(field == nullptr ? "(no field)" : LabelOf(field), expected[i][k]);
            }
        }
    }
    // A rename through the name field reaches the row; the labels keep the old name.
    GuiTest::EnterText(shown.RowWindow(0)->GetNameField(), "Ca");
    EXPECT_EQ(shown.molecule->GetZAtomRegistry().Get(0)->GetName(), "Ca");
    // A crystal-wide command and a run of the event loop come before the checks, so the label and
    // the name are read after pending events have been handled.
    ChooseMenuItem(shown.Window(), ID_MENU_UNFIX_ALL);
    GuiTest::Pump();
    EXPECT_EQ(LabelOf(shown.RowWindow(1)->GetParameterField(0)), "Bond(w/C1)");
    EXPECT_EQ(GuiTest::FieldText(shown.RowWindow(0)->GetNameField()), "Ca");
}

// Row n has 1 + 2n prompts, that is 1, 3, 5 and 7. Each is cancelled once, which makes 16
// cancelled runs and 4 completed ones.
TEST(ZScattererWindow, EachPromptOfAddAnAtomCancels)
{
    // Row n is asked for its references to the n earlier rows (up to three).
    const std::vector<std::pair<int, std::string>> references[4] = {
        {}, {{0, "1.5"}}, {{1, "1.5"}, {0, "110"}}, {{2, "1.5"}, {1, "110"}, {0, "180"}}};
    ShownMolecule shown;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const std::vector<Step> steps = AddRowSteps(0, references[n]);
        EXPECT_EQ(steps.size(), std::size_t(1 + 2 * n));
        for (std::size_t cancel = 0; cancel < steps.size(); ++cancel) {
            shown.AddRow(steps, cancel);
            // Cancelling late, after several values were given, must leave as little behind as
            // cancelling the first prompt.
            EXPECT_EQ(shown.Rows(), n) << "cancelled at " << cancel;
        }
        // The full sequence runs after the cancelled ones, showing that the command still works,
        // and supplies the row that the next n refers to.
        shown.AddRow(steps);
        ASSERT_EQ(shown.Rows(), n + 1);
    }
}

TEST(ZScattererWindow, EqualReferenceRowsAreRefused)
{
    const std::string refusal = "Bond, angle an dihedral atoms *must* be different";
    ShownMolecule shown;
    shown.AddRow(AddRowSteps(0, {}));
    shown.AddRow(AddRowSteps(0, {{0, "1.5"}}));
    // Row 1 is both bond and angle atom. The refusal is expected after both values are typed, not
    // when the second row is chosen.
    shown.AddRow(AddRowSteps(0, {{1, "1.5"}, {1, "110"}}), {}, refusal);
    EXPECT_EQ(shown.Rows(), 2);
    // The same row with distinct references is accepted, which also gives the three rows needed
    // for a dihedral.
    shown.AddRow(AddRowSteps(0, {{1, "1.5"}, {0, "110"}}));
    // Here the bond and dihedral atoms coincide while the angle atom differs, so comparing
    // neighbouring references alone would not catch it.
    shown.AddRow(AddRowSteps(0, {{2, "1.5"}, {1, "110"}, {2, "180"}}), {}, refusal);
    EXPECT_EQ(shown.Rows(), 3);
}

// A dummy row has no scattering power and adds no component to the molecule. Giving it one through
// its button must turn it into a real atom.
TEST(ZScattererWindow, DummyRowOfAPolyhedronTakesAPower)
{
    ShownCrystal shown;
    shown.AddPower("M", "Fe");
    shown.AddPower("O", "O");
    shown.AddPolyhedron(ID_CRYSTAL_MENU_ADD_SQUARE_PLANE);
    auto& polyhedron = dynamic_cast<ZPolyhedron&>(shown.crystal->GetScatterer(0));
    ASSERT_NE(WindowOf<WXZScatterer>(polyhedron), nullptr);
    const ObjRegistry<ZAtom>& rows = polyhedron.GetZAtomRegistry();
    // Stays -1 if no row lacks a power, which the assertion below reports before the index is
    // used. With several such rows the last is taken.
    long dummy = -1;
    for (long i = 0; i < rows.GetCount(); ++i)
        if (rows.Get(i)->GetScatteringPower() == nullptr) dummy = i;
    ASSERT_GE(dummy, 0);
    WXZAtom* window = WindowOf<WXZAtom>(*rows.Get(dummy));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ButtonLabel(window->GetPowerButton()), "Dummy");

    const int components = polyhedron.GetComponentCount();
    ScriptedPrompts prompts;
    // Choice 1 is "O", the second power added above.
    prompts.ExpectChoice("Choose a new Scattering Power", "Choose", PowerEntries(*shown.crystal), 1, false);
    GuiTest::SendCommand(window->GetPowerButton(), wxEVT_BUTTON, ID_ZATOM_SCATTERING_POWER);
    // The other rows keep their components, so the count rises by exactly the one row that stopped
    // being a dummy.
    EXPECT_EQ(polyhedron.GetComponentCount(), components + 1);
    EXPECT_EQ(ButtonLabel(window->GetPowerButton()), "O");
}

namespace {

// Limits in the parameter's stored unit, which for angles is radians, unlike the display limits in
// degrees.
struct Limits {
    float min, max;
};

// Entries are in parameter order, so two results can be compared index by index as long as no
// parameter is added or removed between them.
std::vector<Limits> LimitsOf(const ZScatterer& molecule)
{
    std::vector<Limits> limits;
    for (long i = 0; i < molecule.GetParameterCount(); ++i)
        limits.push_back({molecule.GetPar(i).GetMin(), molecule.GetPar(i).GetMax()});
    return limits;
}

} // namespace

TEST(ZScattererWindow, RelativeLimitsOnBondAngles)
{
    const std::string message = "Enter maximum shift in Degrees\n The limits are taken symmetrically "
                                "around current position:\n X0-l < X < X0+l ";
    const std::string caption = "Set limits (relative) for bond angles";
    ShownMolecule shown;
    shown.AddFourRows();
    const std::vector<Limits> before = LimitsOf(*shown.molecule);
    // An empty reply cancels the prompt. `refused` adds the error box that must follow a bad
    // value.
    auto ask = [&](std::optional<std::string> reply, bool refused) {
        ScriptedPrompts prompts;
        prompts.ExpectText(message, caption, ".1", reply);
        if (refused) prompts.ExpectMessage("Limit must be > 0 !", "Whooops");
        ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_LIMITS_BOND_ANGLE);
    };
    // One case for each way to fail: not above zero, not a number, negative, and nan, which
    // compares false with everything and so would pass a plain test for `<= 0`.
    for (const char* bad : {"0", "abc", "-1", "nan"}) {
        SCOPED_TRACE(bad);
        ask(bad, true);
        const std::vector<Limits> after = LimitsOf(*shown.molecule);
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].min, before[i].min);
            EXPECT_EQ(after[i].max, before[i].max);
        }
    }
    // Cancel must show no error box and leave the limits as they were.
    ask(std::nullopt, false);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(LimitsOf(*shown.molecule)[i].max, before[i].max);

    // Five degrees around each current angle: for 110 the limits become 105 and 115. The display
    // values are used below because they are in degrees.
    ask("5", false);
    int angles = 0;
    for (long i = 0; i < shown.molecule->GetParameterCount(); ++i) {
        const RefinablePar& par = shown.molecule->GetPar(i);
        // Leaves out lengths, dihedrals and the rest, which this command is not asked to change.
        if (!par.GetType()->BelongsTo(ParTypeBondAngle)) continue;
        ++angles;
        EXPECT_NEAR(par.GetDisplayMin(), par.GetDisplayValue() - 5, 1e-3) << par.GetName();
        EXPECT_NEAR(par.GetDisplayMax(), par.GetDisplayValue() + 5, 1e-3) << par.GetName();
    }
    // C3 and C4 have one bond angle each. Without this count the loop would also pass if it
    // matched no parameter at all.
    EXPECT_GE(angles, 2);
}

TEST(ZScattererWindow, LimitPromptsOfLengthsAndDihedrals)
{
    const std::string degrees = "Enter maximum shift in Degrees\n The limits are taken symmetrically "
                                "around current position:\n X0-l < X < X0+l ";
    ShownMolecule shown;
    shown.AddFourRows();
    // Both prompts are scripted up front and used up in order, so the two commands below must run
    // in the same order.
    ScriptedPrompts prompts;
    prompts.ExpectText("Enter maximum shift in Angstroems\n The limits are taken symmetrically around "
                       "current position:\n X0-l < X < X0+l ",
                       "Set limits (relative) for bondlengths", ".1", "0.2");
    prompts.ExpectText(degrees, "Set limits (relative) for dihedral angles", ".1", "90");
    ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_LIMITS_BOND_LENGTH);
    ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_LIMITS_DIHEDRAL_ANGLE);
    // A row's parameter is found by the address of the value it refines. The lookup result is a
    // pointer, so it is asserted before use.
    const RefinablePar* length = shown.molecule->GetPar(shown.molecule->GetZAtomRegistry().Get(1)->GetBondLengthAddress());
    const RefinablePar* dihedral = shown.molecule->GetPar(shown.molecule->GetZAtomRegistry().Get(3)->GetDihedAngAddress());
    ASSERT_TRUE(length && dihedral);
    // Lengths are stored in Angstroems, so the typed 0.2 is the half-width as it stands. The typed
    // 90 degrees must arrive as pi / 2.
    EXPECT_NEAR(length->GetMax() - length->GetValue(), 0.2, 1e-5);
    EXPECT_NEAR(dihedral->GetValue() - dihedral->GetMin(), M_PI / 2, 1e-5);
}

namespace {

// Counts the refreshes of the molecule windows.
class CountingZScattererWindow : public WXZScatterer {
public:
    using WXZScatterer::WXZScatterer;
    // Counts first and then does the normal refresh, so the window behaves as usual while being
    // measured.
    void RefreshControls() override
    {
        ++refreshes;
        WXZScatterer::RefreshControls();
    }
    int refreshes = 0;
};

// Counting molecule and crystal windows while it lives.
class CountingWindows : public WXStructureWindowFactory {
public:
    // Installs itself as the hook that creates windows. It has to be constructed before the
    // windows it should replace; declared first in a test, it is also destroyed last.
    CountingWindows() : saved_(StructureWindowHook) { StructureWindowHook = this; }
    ~CountingWindows() override { StructureWindowHook = saved_; }
    WindowPeer* CreateWXCrystal(wxWindow* parent, Crystal* crystal) override
    {
        return new CountingCrystalWindow(parent, crystal);
    }
    WindowPeer* CreateWXZScatterer(wxWindow* parent, ZScatterer* scatterer) override
    {
        return new CountingZScattererWindow(parent, scatterer);
    }

private:
    // The hook found at construction, put back by the destructor. It is not owned.
    StructureWindowFactory* saved_;
};

} // namespace

TEST(ZScattererWindow, PivotChangeTicksTheClockWithoutARefresh)
{
    CountingWindows factory;
    ShownMolecule shown;
    shown.AddFourRows();
    auto* window = dynamic_cast<CountingZScattererWindow*>(shown.MoleculeWindow());
    ASSERT_NE(window, nullptr);
    // Runs the refreshes still pending from adding rows, so the count read below is settled.
    GuiTest::Pump();
    auto choose = [&](std::optional<int> choice) {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose the new Pivot atom", "Choose", RowEntries(*shown.molecule), choice, false);
        ChooseMenuItem(window, ID_ZSCATTERER_MENU_CHANGE_PIVOT);
    };
    // A copy, not a reference: it keeps the time before the command for the comparisons that
    // follow.
    const RefinableObjClock clock = shown.molecule->GetScattererClock();
    const int refreshes = window->refreshes;
    // Cancelling keeps row 0 as pivot and does not tick the clock.
    choose(std::nullopt);
    EXPECT_EQ(shown.molecule->GetPivotAtom(), 0);
    EXPECT_TRUE(SameClock(shown.molecule->GetScattererClock(), clock));
    choose(2);
    // Without this a refresh that was merely queued would go uncounted and the last check would
    // pass for the wrong reason.
    GuiTest::Pump();
    EXPECT_EQ(shown.molecule->GetPivotAtom(), 2);
    EXPECT_TRUE(clock < shown.molecule->GetScattererClock());
    EXPECT_EQ(window->refreshes, refreshes);
}

TEST(ZScattererWindow, CommandsAndRefreshRequestsReachTheRightWindow)
{
    CountingWindows factory;
    ShownMolecule shown;
    Atom& atom = shown.AddAtom("Na1", 0);
    shown.AddFourRows();
    // Everything outside the molecule free, so that a command reaching the
    // crystal window would show.
    ChooseMenuItem(shown.Window(), ID_MENU_UNFIX_ALL);
    // Sent to the molecule window, so its own parameters must all become fixed while the atom and
    // the six cell values outside it stay free.
    ChooseMenuItem(shown.MoleculeWindow(), ID_MENU_FIX_ALL);
    for (long i = 0; i < shown.molecule->GetParameterCount(); ++i)
        EXPECT_TRUE(shown.molecule->GetPar(i).IsFixed()) << shown.molecule->GetPar(i).GetName();
    for (long i = 0; i < atom.GetParameterCount(); ++i) EXPECT_FALSE(atom.GetPar(i).IsFixed());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(shown.crystal->GetPar(&shown.crystal->GetCellValueRef(i))->IsFixed());

    auto* crystalWindow = dynamic_cast<CountingCrystalWindow*>(shown.Window());
    ASSERT_NE(crystalWindow, nullptr);
    GuiTest::Pump();
    const int before = crystalWindow->requests;
    // Changes the row directly, not through its name field, so the window shows the new name only
    // once a refresh has run.
    shown.molecule->GetZAtomRegistry().Get(2)->SetName("Renamed");
    wxUpdateUIEvent request(ID_REFRESH_REQUEST);
    // The event is queued as a copy, so the local object need not outlive the call. It starts at
    // the molecule window and must reach the crystal window exactly once.
    shown.MoleculeWindow()->GetEventHandler()->AddPendingEvent(request);
    GuiTest::Pump();
    EXPECT_EQ(crystalWindow->requests, before + 1);
    EXPECT_EQ(GuiTest::FieldText(shown.RowWindow(2)->GetNameField()), "Renamed");
}

TEST(ZScattererWindow, FenskeHallRoundTripThroughTwoMolecules)
{
    ShownMolecule shown;
    shown.AddFourRows();
    const std::string path = (std::filesystem::current_path() / "four.fhz").string();
    shown.ChooseFile(ID_ZSCATTERER_MENU_EXPORT_FHZ, path);
    ASSERT_TRUE(std::filesystem::exists(path));
    // Bound to the first molecule itself, so it still means that one after `shown.molecule` is
    // pointed at the second.
    const ZScatterer& original = *shown.molecule;
    {
        ScriptedPrompts prompts;
        ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_ZSCATTERER);
    }
    shown.molecule = &dynamic_cast<ZScatterer&>(shown.crystal->GetScatterer(1));
    shown.ChooseFile(ID_ZSCATTERER_MENU_IMPORT_FHZ, path);
    const ZScatterer& copy = *shown.molecule;
    ASSERT_EQ(shown.Rows(), 4);
    // The imported rows use "C", which the crystal already has, so the import must reuse that
    // power and not add another.
    EXPECT_EQ(shown.crystal->GetScatteringPowerRegistry().GetCount(), 1);
    // A relative tolerance with an absolute floor: 1.5 may differ by 1.5e-5, while values below 1
    // in size, zero included, may differ by 1e-5.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(a)); };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.GetZAtomRegistry().Get(i)->GetName(), RowName(i));
        EXPECT_NE(shown.RowWindow(i), nullptr);
        // References are compared where they exist: row 0 has none, row 1 has a bond, row 2 adds
        // an angle and row 3 a dihedral.
        if (i > 0) { EXPECT_EQ(copy.GetAtomBondAtom(i), original.GetAtomBondAtom(i)); }
        if (i > 1) { EXPECT_EQ(copy.GetAtomAngleAtom(i), original.GetAtomAngleAtom(i)); }
        if (i > 2) { EXPECT_EQ(copy.GetAtomDihedAtom(i), original.GetAtomDihedAtom(i)); }
        EXPECT_PRED2(near, copy.GetAtomBondLength(i), original.GetAtomBondLength(i));
        EXPECT_PRED2(near, copy.GetAtomAngle(i), original.GetAtomAngle(i));
        EXPECT_PRED2(near, copy.GetAtomDihedAng(i), original.GetAtomDihedAng(i));
    }
    const RefinablePar* length = copy.GetPar(copy.GetZAtomRegistry().Get(2)->GetBondLengthAddress());
    const RefinablePar* angle = copy.GetPar(copy.GetZAtomRegistry().Get(2)->GetAngleAddress());
    ASSERT_TRUE(length && angle);
    // The imported length of 1.5 gets limits of 1.47 and 1.53. The angle's 0.01 is in radians, a
    // little over half a degree.
    EXPECT_NEAR(length->GetMax() - length->GetValue(), 0.03, 1e-5);
    EXPECT_NEAR(length->GetValue() - length->GetMin(), 0.03, 1e-5);
    EXPECT_NEAR(angle->GetMax() - angle->GetValue(), 0.01, 1e-5);
    EXPECT_NEAR(angle->GetValue() - angle->GetMin(), 0.01, 1e-5);
}

namespace {

// The message of the library error `action` raises.
template <class Action>
std::string RefusalOf(Action action)
{
    // Captures what the library prints while raising the error, which keeps it out of the test's
    // own output.
    ConsoleCapture console;
    try {
        action();
    } catch (const TesseraException& error) {
        return error.Message();
    }
    // Returned when the action succeeds. It matches no real message, so the scripted box then
    // fails visibly. Exceptions of other types pass through.
    return "(no refusal)";
}

} // namespace

TEST(ZScattererWindow, RefusedImportsAndExportsChangeNothing)
{
    ShownMolecule shown;
    shown.AddFourRows();
    const std::string path = (std::filesystem::current_path() / "refused.fhz").string();
    shown.ChooseFile(ID_ZSCATTERER_MENU_EXPORT_FHZ, path);
    {
        // Into a molecule that has rows: the importer's refusal, the rows stay.
        std::istringstream sample(ReadFileText(path));
        // The library is called directly to learn the wording, and the window must then show the
        // same text. This call must leave the rows alone too, as they are counted afterwards.
        const std::string refusal = RefusalOf([&] { shown.molecule->ImportFenskeHallZMatrix(sample); });
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.fhz", path, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        prompts.ExpectMessage(refusal, "Whooops");
        ConsoleCapture console;
        ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_IMPORT_FHZ);
    }
    EXPECT_EQ(shown.Rows(), 4);
    EXPECT_EQ(shown.RowWindow(3)->GetParameterField(2) != nullptr, true);

    // A power name of two words: the exporter refuses and the old file stays.
    const std::string old = ReadFileText(path);
    shown.crystal->GetScatteringPowerRegistry().Get(0)->SetName("Change me");
    // The direct call writes to memory, so the file on disk can be changed only by the window's
    // command.
    std::ostringstream sink;
    const std::string refusal = RefusalOf([&] { shown.molecule->ExportFenskeHallZMatrix(sink); });
    ScriptedPrompts prompts;
    prompts.ExpectFilePath("Choose a file", "*.fhz", path, wxFD_SAVE);
    prompts.ExpectMessage(refusal, "Whooops");
    ConsoleCapture console;
    ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_EXPORT_FHZ);
    // Compares the whole content, so opening the file for writing before the refusal, which would
    // empty it, is caught as well.
    EXPECT_EQ(ReadFileText(path), old);
}

TEST(ZScattererWindow, PolyhedronWithADummyRowRoundTrips)
{
    ShownCrystal shown;
    shown.AddPower("M", "Fe");
    shown.AddPower("O", "O");
    shown.AddPolyhedron(ID_CRYSTAL_MENU_ADD_SQUARE_PLANE);
    {
        ScriptedPrompts prompts;
        ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_ADD_ZSCATTERER);
    }
    // Both are cast to ZScatterer so that the two tuples below hold the same pointer type.
    auto& polyhedron = dynamic_cast<ZScatterer&>(shown.crystal->GetScatterer(0));
    auto& copy = dynamic_cast<ZScatterer&>(shown.crystal->GetScatterer(1));
    const std::string path = (std::filesystem::current_path() / "plane.fhz").string();
    // The export must come first, as the import reads the file it writes. The casts to long give
    // both tuples one type, which a braced list in a range-for requires.
    for (auto [molecule, id, style] : {std::tuple{&polyhedron, ID_ZSCATTERER_MENU_EXPORT_FHZ, long(wxFD_SAVE)},
                                       std::tuple{&copy, ID_ZSCATTERER_MENU_IMPORT_FHZ,
                                                  long(wxFD_OPEN | wxFD_FILE_MUST_EXIST)}}) {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.fhz", path, style);
        ChooseMenuItem(WindowOf<WXZScatterer>(*molecule), id);
    }
    const ObjRegistry<ZAtom>& rows = polyhedron.GetZAtomRegistry();
    ASSERT_EQ(copy.GetZAtomRegistry().GetCount(), rows.GetCount());
    // Dummies must return at the same indexes, not merely in the same number.
    for (long i = 0; i < rows.GetCount(); ++i)
        EXPECT_EQ(copy.GetZAtomRegistry().Get(i)->GetScatteringPower() == nullptr,
                  rows.Get(i)->GetScatteringPower() == nullptr) << i;
    EXPECT_EQ(copy.GetComponentCount(), polyhedron.GetComponentCount());
}

TEST(ZScattererWindow, UnopenableFilesAreReportedAndTheWindowWorksOn)
{
    ShownMolecule shown;
    const std::string missing = (std::filesystem::current_path() / "missing.fhz").string();
    {
        ScriptedPrompts prompts;
        prompts.ExpectFilePath("Choose a file", "*.fhz", missing, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        prompts.ExpectMessage("WXZScatterer::OnMenuImportZMatrix() : Error opening file for input:" + missing,
                              "Whooops");
        ConsoleCapture console;
        ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_IMPORT_FHZ);
        EXPECT_NE(console.Text().find("Meridian ++ exception thrown!!"), std::string::npos);
    }
    // After the failed import the molecule is still empty and usable, so the first row is added
    // with the power prompt alone.
    shown.AddRow(AddRowSteps(0, {}));
    EXPECT_EQ(shown.Rows(), 1);

    // The directory does not exist, so the file cannot be created and opening it for writing
    // fails.
    const std::string nowhere = (std::filesystem::current_path() / "no-such-dir" / "out.fhz").string();
    ScriptedPrompts prompts;
    prompts.ExpectFilePath("Choose a file", "*.fhz", nowhere, wxFD_SAVE);
    prompts.ExpectMessage("WXZScatterer::OnMenuExportZMatrix() : Error opening file for input:" + nowhere,
                          "Whooops");
    ConsoleCapture console;
    ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_EXPORT_FHZ);
}

TEST(ZScattererWindow, ImportedPowersGetTheirWindowsAndRowsTheirs)
{
    ShownMolecule shown;
    const std::string path = (std::filesystem::current_path() / "cn.fhz").string();
    // Two rows: C, then N bonded to row 1 at 1.4. Rows are counted from one in the file, unlike
    // the indexes used in the code.
    WriteFileText(path, "2\nC 1\nN 1 1.4\n");
    shown.ChooseFile(ID_ZSCATTERER_MENU_IMPORT_FHZ, path);
    GuiTest::Pump();
    ASSERT_EQ(shown.Rows(), 2);
    ObjRegistry<ScatteringPower>& powers = shown.crystal->GetScatteringPowerRegistry();
    // "C" comes from the fixture and "N" is created by the import, so the new power is at index 1.
    ASSERT_EQ(powers.GetCount(), 2);
    auto* window = WindowOf<WXScatteringPowerAtom>(*powers.Get(1));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), shown.Window()->GetPowerListWindow());
    EXPECT_EQ(ButtonLabel(shown.RowWindow(1)->GetPowerButton()), "N");
    EXPECT_EQ(LabelOf(shown.RowWindow(1)->GetParameterField(0)), "Bond(w/C1)");
    EXPECT_EQ(GuiTest::FieldText(shown.RowWindow(1)->GetParameterField(0)), "1.400000");
}

TEST(ZScattererWindow, AFailedWriteOfTheExportIsReported)
{
    // On Linux this device opens normally but refuses the data with a "no space" error, so the
    // failure comes from writing and not from opening. Systems without it skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ShownMolecule shown;
    shown.AddRow(AddRowSteps(0, {}));
    ScriptedPrompts prompts;
    prompts.ExpectFilePath("Choose a file", "*.fhz", "/dev/full", wxFD_SAVE);
    prompts.ExpectMessage("Cannot write the file /dev/full", "Whooops");
    ChooseMenuItem(shown.MoleculeWindow(), ID_ZSCATTERER_MENU_EXPORT_FHZ);
}

TEST(ZScattererWindow, MoleculeWithRowsRemovedThroughTheCrystalWindow)
{
    ShownMolecule shown;
    shown.AddFourRows();
    ScriptedPrompts prompts;
    // The expected entry joins the class name and the molecule's name as it was on creation.
    // Choice 0 is the sole scatterer.
    prompts.ExpectChoice("Select the Scatterer to remove:", "Choose", {"ZScatterer:Change Me!"}, 0);
    ConsoleCapture console;
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_REMOVE_SCATTERER);
    // Lets events queued by the removal run while the crystal window still exists, before the
    // count is checked and the fixture is torn down.
    GuiTest::Pump();
    EXPECT_EQ(shown.crystal->GetScattererCount(), 0);
    // The crystal, deleted while shown, goes as cleanly without the molecule.
}

TEST(ZScattererWindow, ScreenshotOfACrystalWithAFourRowMolecule)
{
    ShownMolecule shown;
    shown.AddFourRows();
    const wxImage shot = GuiTest::SaveWindowShot(shown.Frame(), "crystal_window_zmatrix");
    // A blank or unpainted window would give one or two colours, so more than two shows that
    // something was drawn.
    EXPECT_GT(GuiTest::DistinctColours(shot), 2u);
    // The crystal goes with its molecule's window and rows shown.
}
