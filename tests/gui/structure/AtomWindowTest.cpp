// The atom window: its fields, its power button (which rebuilds the atom's
// parameters under the fields) and its refresh requests, which the crystal
// window handles.
#include "ShownCrystal.h"

#include "gui/PendingInput.h"
#include "gui/structure/WXStructureWindowFactory.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

using namespace Tessera;
using namespace Testing;

namespace {

// Finds the parameter by the address of the value it refers to, so `value` must be the atom's own
// member, as the GetXRef family returns it; a copy would not be found. Null means that the atom
// has no such parameter at present.
const RefinablePar* ParameterOf(Atom& atom, const float& value)
{
    const long i = atom.FindPar(&value);
    return i < 0 ? nullptr : &atom.GetPar(i);
}

// False stands for an unchecked box and for a field without one, so a test expecting false should
// first have seen true.
bool BoxChecked(wxWindow* field)
{
    for (wxWindow* child : field->GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) return box->IsChecked();
    return false;
}

// Answers the power button's chooser (default size) with `choice`.
void ChoosePower(Atom& atom, std::optional<int> choice)
{
    ScriptedPrompts prompts;
    prompts.ExpectChoice("Choose a new Scattering Power", "Choose", PowerEntries(atom.GetOwnerCrystal()),
                         choice, false);
    // The script above must still be alive here, since the chooser opens while this command is
    // handled. An empty `choice` cancels it.
    GuiTest::SendCommand(WindowOf<WXAtom>(atom)->GetPowerButton(), wxEVT_BUTTON, ID_ATOM_SCATTERING_POWER);
}

} // namespace

TEST(AtomWindow, CancelledPowerChoiceChangesNothing)
{
    ShownCrystal shown;
    ScatteringPowerAtom& na = shown.AddPower("Na", "Na");
    shown.AddPower("Cl", "Cl");
    Atom& atom = shown.AddAtom("Na1", 0);
    // The addresses are kept, not the values: a rebuild could restore equal values, but the same
    // pointers show that the parameters were left alone.
    const RefinablePar* x = ParameterOf(atom, atom.GetXRef());
    const RefinablePar* occupancy = ParameterOf(atom, atom.GetOccupancyRef());
    const RefinableObjClock clock = atom.GetScattererClock();
    ChoosePower(atom, std::nullopt);
    EXPECT_EQ(atom.GetScatteringPower(), &na);
    EXPECT_EQ(ParameterOf(atom, atom.GetXRef()), x);
    EXPECT_EQ(ParameterOf(atom, atom.GetOccupancyRef()), occupancy);
    // Neither clock being earlier than the other means they are equal.
    EXPECT_FALSE(clock < atom.GetScattererClock() || atom.GetScattererClock() < clock);
}

TEST(AtomWindow, FieldsEditTheParametersRebuiltForANewPower)
{
    ShownCrystal shown;
    shown.AddPower("Na", "Na");
    ScatteringPowerAtom& cl = shown.AddPower("Cl", "Cl");
    Atom& atom = shown.AddAtom("A1", 0);
    auto* window = WindowOf<WXAtom>(atom);
    ASSERT_NE(window, nullptr);
    // Typed before the power changes, so the new occupancy parameter has to take over 0.5 rather
    // than start from a default.
    GuiTest::EnterText(window->GetParameterField(3), "0.5");
    // Index 1 is Cl, the second power added.
    ChoosePower(atom, 1);
    EXPECT_EQ(atom.GetScatteringPower(), &cl);
    EXPECT_EQ(atom.GetOccupancy(), 0.5f);
    EXPECT_EQ(ButtonLabel(window->GetPowerButton()), "Cl");

    // The last argument leaves the text pending, as when a user has typed without leaving the
    // field; CommitPendingInput then has to write it to the rebuilt parameter.
    GuiTest::EnterText(window->GetParameterField(0), "0.3", false);
    CommitPendingInput();
    EXPECT_EQ(atom.GetX(), 0.3f);
    EXPECT_EQ(ParameterOf(atom, atom.GetXRef())->GetDisplayValue(), 0.3f);
    GuiTest::EnterText(window->GetParameterField(3), "0.25");
    EXPECT_EQ(atom.GetOccupancy(), 0.25f);

    // Removing the atom after the rebuild and the edits also takes down fields whose parameters
    // were replaced.
    ScriptedPrompts prompts;
    prompts.ExpectChoice("Select the Scatterer to remove:", "Choose", {"Atom:A1"}, 0);
    ChooseMenuItem(shown.Window(), ID_CRYSTAL_MENU_REMOVE_SCATTERER);
    GuiTest::Pump();
    EXPECT_EQ(shown.crystal->GetScattererCount(), 0);
}

TEST(AtomWindow, DummyGetsAnOccupancyFieldWithItsPower)
{
    ShownCrystal shown;
    shown.AddPower("Na", "Na");
    auto* dummy = new Atom;
    shown.crystal->AddScatterer(dummy);
    auto* window = WindowOf<WXAtom>(*dummy);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ButtonLabel(window->GetPowerButton()), "Dummy");
    // Without a power the atom has its three coordinate fields only; field 3, the occupancy,
    // appears with the power.
    EXPECT_NE(window->GetParameterField(2), nullptr);
    EXPECT_EQ(window->GetParameterField(3), nullptr);

    ChoosePower(*dummy, 0);
    EXPECT_EQ(ButtonLabel(window->GetPowerButton()), "Na");
    // Fetched after the choice, because the field did not exist before it.
    WXFieldRefPar* occupancy = window->GetParameterField(3);
    ASSERT_NE(occupancy, nullptr);
    EXPECT_EQ(GuiTest::FieldText(occupancy), "1.000000");
    GuiTest::EnterText(occupancy, "0.75");
    EXPECT_EQ(dummy->GetOccupancy(), 0.75f);
    EXPECT_EQ(ParameterOf(*dummy, dummy->GetOccupancyRef())->GetDisplayValue(), 0.75f);
}

namespace {

// Replaces only the crystal window with one that counts requests. Atom windows still come from the
// real factory, so the request starts from the real thing.
class CountingWindows : public WXStructureWindowFactory {
public:
    WindowPeer* CreateWXCrystal(wxWindow* parent, Crystal* crystal) override
    {
        return new CountingCrystalWindow(parent, crystal);
    }
};

} // namespace

TEST(AtomWindow, RefreshRequestClimbsToTheCrystalWindow)
{
    // Declared before `shown`, so it outlives the windows made through it, and hooked in before
    // the crystal window is built.
    CountingWindows factory;
    StructureWindowHook = &factory; // the next test gets the real one back
    ShownCrystal shown;
    shown.AddPower("Na", "Na");
    Atom& atom = shown.AddAtom("Na1", 0);
    auto* crystalWindow = dynamic_cast<CountingCrystalWindow*>(shown.Window());
    ASSERT_NE(crystalWindow, nullptr);
    // Handles requests left over from the set-up, so that `before` is a settled count.
    GuiTest::Pump();
    const int before = crystalWindow->requests;

    atom.SetName("Renamed");
    wxUpdateUIEvent request(ID_REFRESH_REQUEST);
    // Queued, not handled at once: the pump delivers it. As a command event it travels up through
    // the parent windows until one handles it.
    WindowOf<WXAtom>(atom)->GetEventHandler()->AddPendingEvent(request);
    GuiTest::Pump();
    EXPECT_EQ(crystalWindow->requests, before + 1);
    EXPECT_EQ(GuiTest::FieldText(TitleField(WindowOf<WXAtom>(atom))), "Renamed");
}

TEST(AtomWindow, FixAllOnTheCrystalUnchecksTheAtomsBoxes)
{
    ShownCrystal shown;
    shown.AddPower("Na", "Na");
    Atom& atom = shown.AddAtom("Na1", 0);
    auto* window = WindowOf<WXAtom>(atom);
    // Establishes that the boxes exist and start checked, which gives the later false its meaning.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(BoxChecked(window->GetParameterField(i)));
    ChooseMenuItem(shown.Window(), ID_MENU_FIX_ALL);
    GuiTest::Pump();
    for (int i = 0; i < 3; ++i) {
        // Fields 0, 1 and 2 stand for x, y and z, so the model and the box are compared for the
        // same coordinate.
        EXPECT_TRUE(atom.GetPar(atom.FindPar(i == 0   ? &atom.GetXRef()
                                            : i == 1 ? &atom.GetYRef()
                                                     : &atom.GetZRef()))
                        .IsFixed());
        EXPECT_FALSE(BoxChecked(window->GetParameterField(i)));
    }
}
