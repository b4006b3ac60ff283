// The crystal as an object: construction and Init, its options, registries and
// window, and the ownership of its scatterers and scattering powers.
#include "model/Crystal.h"
#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/MessageRecorder.h"
#include "support/StructureWindowDoubles.h"
#include "support/TestPower.h"
#include "support/TestScatterer.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Compares addresses only, so it may be asked about a destroyed object.
bool Lists(const ObjRegistry<RefinableObj>& registry, const RefinableObj* obj)
{
    // A negative index means that the object is not listed.
    return registry.IndexOf(obj) >= 0;
}

TEST(CrystalTest, DefaultCrystalShowsFourMessagesAndEntersTheRegistries)
{
    ConsoleCapture console;
    // In place before the construction, whose messages it has to record.
    MessageRecorder hook;
    auto* crystal = new Crystal;
    EXPECT_EQ(MessageRecorder::Messages(),
              (std::vector<std::string>{"Initializing spacegroup: P1", "Initializing spacegroup: P1... Done",
                                        "Initializing spacegroup: P1", "Initializing spacegroup: P1... Done"}));
    EXPECT_EQ(crystal->GetObjectType(), "Crystal");
    // Compares addresses: crystals return a reference to one shared string. It has to outlive
    // them, since the temporary here is gone at the end of the statement.
    EXPECT_EQ(&crystal->GetObjectType(), &Crystal().GetObjectType());
    EXPECT_EQ(crystal->GetName(), "");
    EXPECT_EQ(crystal->GetSpaceGroup().GetSymbol(), "P1");
    // The default angles are 0.1, 0.2 and 0.3 radians above a right angle. Six different values
    // would reveal an exchanged pair, and P1 puts no constraint on them.
    const float cell[6] = {10, 11, 12, 1.6707963f, 1.7707963f, 1.8707963f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(crystal->LatticePar(i), cell[i]) << i;

    // Fatal on failure, as the options are then fetched by index.
    ASSERT_EQ(crystal->GetOptionCount(), 2);
    const RefObjOpt& correction = crystal->GetOption(0);
    const RefObjOpt& enantiomer = crystal->GetOption(1);
    EXPECT_EQ(correction.GetName(), "Use Dynamical Occupancy Correction");
    EXPECT_EQ(correction.GetChoiceName(correction.GetChoice()), "Yes");
    EXPECT_EQ(enantiomer.GetName(), "Display Enantiomer");
    EXPECT_EQ(enantiomer.GetChoiceName(enantiomer.GetChoice()), "No");
    for (const RefObjOpt* option : {&correction, &enantiomer}) {
        ASSERT_EQ(option->GetChoiceCount(), 2);
        EXPECT_EQ(option->GetChoiceName(0), "No");
        EXPECT_EQ(option->GetChoiceName(1), "Yes");
    }

    EXPECT_GE(CrystalRegistry().IndexOf(crystal), 0);
    // Converted while the crystal lives, because turning a derived pointer into a base pointer may
    // need to read the object.
    const RefinableObj* const asObject = crystal;
    EXPECT_TRUE(Lists(TopRefinableObjRegistry, asObject));
    EXPECT_TRUE(Lists(RefinableObjRegistry, asObject));
    delete crystal;
    // From here on the pointer is used as an address to look for and is not followed.
    EXPECT_LT(CrystalRegistry().IndexOf(crystal), 0);
    EXPECT_FALSE(Lists(TopRefinableObjRegistry, asObject));
    EXPECT_FALSE(Lists(RefinableObjRegistry, asObject));
}

TEST(CrystalTest, InitTakesTheSymbolAndNameAndResetsBothOptions)
{
    ConsoleCapture console;
    Crystal crystal(4, 5, 6, 1.5f, 1.6f, 1.7f, "P 1 21/c 1", "Quartz");
    EXPECT_EQ(crystal.GetName(), "Quartz");
    // The registry of sub-objects takes its name from the crystal, so it has to follow when the
    // crystal is named.
    EXPECT_EQ(crystal.GetSubObjects().GetName(), "Registry for sub-objects of Quartz");
    EXPECT_EQ(crystal.GetSpaceGroup().GetNumber(), 14);

    // Both options are moved off their defaults, Yes for the correction and No for the enantiomer,
    // so that the reset is visible.
    crystal.GetOption(0).SetChoice(0);
    crystal.GetOption(1).SetChoice(1);
    EXPECT_TRUE(crystal.Init(4, 5, 6, 1.5f, 1.6f, 1.7f, "P 1 21/c 1", "Quartz 2"));
    // A second Init must reset the options it has, not add them again.
    ASSERT_EQ(crystal.GetOptionCount(), 2);
    EXPECT_EQ(crystal.GetOption(0).GetChoice(), 1);
    EXPECT_EQ(crystal.GetOption(1).GetChoice(), 0);
    EXPECT_EQ(crystal.GetName(), "Quartz 2");

    // An unreadable symbol keeps the group, takes the cell and says so.
    EXPECT_FALSE(crystal.Init(7, 8, 9, 1.5f, 1.6f, 1.7f, "not a group", "Quartz"));
    EXPECT_EQ(crystal.GetSpaceGroup().GetNumber(), 14);
    // A false result therefore does not mean that nothing happened: the first parameter, a, is
    // already 7.
    EXPECT_EQ(crystal.GetPar(0).GetValue(), 7);
}

// The recording structure windows with a crystal window as well.
class RecordingCrystalWindows : public TestWindows::RecordingStructureWindows {
public:
    // Logs the creation and returns a stand-alone fake window. The callback makes the crystal drop
    // its pointer to the window; it captures the crystal by plain pointer, so the crystal must
    // still exist when it runs.
    WindowPeer* CreateWXCrystal(wxWindow* parent, Crystal* crystal) override
    {
        TestWindows::Events().push_back("create crystal " + crystal->GetName());
        return new TestWindows::FakeWindow("crystal", parent, [crystal] { crystal->WXForgetPeer(); });
    }
};

TEST(CrystalTest, ListedCrystalGetsItsWindowAtConstruction)
{
    ConsoleCapture console;
    RecordingCrystalWindows windows;
    // The hook is global, so the previous factory is put back at the end; otherwise later tests
    // would call one that is destroyed.
    StructureWindowFactory* const savedFactory = StructureWindowHook;
    StructureWindowHook = &windows;
    {
        TestWindows::ScopedRegistryWindowDouble<Crystal> registryWindow;
        // The registry needs its window first: a crystal that enters a registry already on show
        // gets its own window during construction.
        CrystalRegistry().WXCreate(TestWindows::FakeParent());

        auto* crystal = new Crystal(4, 5, 6, 1.5f, 1.6f, 1.7f, "P1", "Shown");
        ASSERT_NE(crystal->WXGetPeer(), nullptr);
        // The order shows that the crystal's window was made after the list's, with the name
        // already set.
        EXPECT_EQ(TestWindows::Events(),
                  (std::vector<std::string>{"create registry List of all Crystals", "create crystal Shown"}));
        // Deleting the crystal must take its window along, which the last event confirms.
        delete crystal;
        EXPECT_EQ(TestWindows::Events().back(), "destroy crystal");
        CrystalRegistry().WXDeletePeer();
    }
    StructureWindowHook = savedFactory;
}

TEST(CrystalTest, AddAndRemoveScatterer)
{
    ConsoleCapture console;
    Crystal crystal;
    auto* scatterer = new TestScatterer;
    scatterer->SetName("S1");

    // A copy of the clock, to be compared with its value after the change.
    RefinableObjClock before = crystal.GetScattererListClockForTest();
    crystal.AddScatterer(scatterer);
    // Adding the same scatterer again must change nothing: the counts below stay at one, and so
    // does the number of clients.
    crystal.AddScatterer(scatterer);
    EXPECT_GT(crystal.GetScattererListClockForTest(), before);
    ASSERT_EQ(crystal.GetScattererCount(), 1);
    EXPECT_EQ(&crystal.GetScatterer(0), scatterer);
    EXPECT_EQ(crystal.GetScattererRegistry().GetName(), "List of Crystal Scatterers");
    // The crystal keeps a scatterer in two lists, its scatterer registry and its sub-objects, and
    // is itself registered as the scatterer's client. Adding and removing have to keep these in
    // step.
    EXPECT_EQ(crystal.GetSubObjects().GetCount(), 1);
    EXPECT_TRUE(Lists(crystal.GetSubObjects(), scatterer));
    EXPECT_EQ(scatterer->GetClients().GetCount(), 1);
    EXPECT_TRUE(Lists(scatterer->GetClients(), &crystal));
    EXPECT_EQ(&scatterer->GetOwnerCrystal(), &crystal);

    before = crystal.GetScattererListClockForTest();
    // Removal also deletes the scatterer, so afterwards the pointer serves only for the address
    // lookup.
    crystal.RemoveScatterer(scatterer);
    EXPECT_GT(crystal.GetScattererListClockForTest(), before);
    EXPECT_EQ(crystal.GetScattererCount(), 0);
    EXPECT_EQ(crystal.GetSubObjects().GetCount(), 0);
    EXPECT_LT(ScattererRegistry().IndexOf(scatterer), 0); // destroyed
}

TEST(CrystalTest, RemovingAnUnusedPowerDestroysIt)
{
    ConsoleCapture console;
    Crystal crystal;
    auto* power = new TestPower;
    crystal.AddScatteringPower(power);
    ASSERT_EQ(crystal.GetScatteringPowerRegistry().GetCount(), 1);
    EXPECT_EQ(crystal.GetScatteringPowerRegistry().GetName(), "List of Crystal ScatteringPowers");
    // As with scatterers, the power is a sub-object of the crystal and the crystal is its client.
    EXPECT_TRUE(Lists(crystal.GetSubObjects(), power));
    EXPECT_TRUE(Lists(power->GetClients(), &crystal));

    // True means removed and deleted. No scatterer refers to this power, so nothing stands in the
    // way.
    EXPECT_TRUE(crystal.RemoveScatteringPower(power));
    EXPECT_EQ(crystal.GetScatteringPowerRegistry().GetCount(), 0);
    EXPECT_EQ(crystal.GetSubObjects().GetCount(), 0);
    EXPECT_LT(ScatteringPowerRegistry().IndexOf(power), 0); // destroyed
}

TEST(CrystalTest, RemovingAPowerInUseIsRefused)
{
    ConsoleCapture console;
    MessageRecorder hook;
    Crystal crystal;
    auto* unused = new TestPower;
    auto* used = new TestPower;
    used->SetName("Cu");
    auto* scatterer = new TestScatterer;
    scatterer->SetName("Cu1");
    ScatteringComponentList components(2);
    // The power is put in the second component and the first is left as constructed, so a check
    // that looked at the first alone would miss the use.
    components(1).power = used;
    scatterer->SetComponentList(components);
    crystal.AddScatteringPower(unused);
    crystal.AddScatteringPower(used);
    crystal.AddScatterer(scatterer);
    // Drops what the construction and the additions have issued, so the exact comparisons below
    // see the refusal and nothing else.
    MessageRecorder::Messages().clear();
    console.Clear();

    EXPECT_FALSE(crystal.RemoveScatteringPower(used));
    // The message names the power and the scatterer that uses it. The console gets the same text
    // behind the name of the method.
    EXPECT_EQ(MessageRecorder::Messages(), std::vector<std::string>{"Cannot remove scattering power Cu: used by Cu1"});
    EXPECT_EQ(console.Text(), "Crystal::RemoveScatteringPower(): Cannot remove scattering power Cu: used by Cu1\n");
    EXPECT_EQ(crystal.GetScatteringPowerRegistry().GetCount(), 2);
    EXPECT_GE(crystal.GetScatteringPowerRegistry().IndexOf(used), 0);
    // Two powers and one scatterer: the refusal must leave each list as it was, clients included.
    EXPECT_EQ(crystal.GetSubObjects().GetCount(), 3);
    EXPECT_TRUE(Lists(used->GetClients(), &crystal));
    EXPECT_GE(ScatteringPowerRegistry().IndexOf(used), 0);

    // The refusal concerns one power, not the crystal: a power that no component uses can still
    // go.
    EXPECT_TRUE(crystal.RemoveScatteringPower(unused));
}

TEST(CrystalTest, DestroyingACrystalDeletesWhatItOwns)
{
    ConsoleCapture console;
    auto* crystal = new Crystal;
    auto* power = new TestPower;
    auto* first = new TestScatterer;
    auto* second = new TestScatterer;
    ScatteringComponentList components(1);
    // The first scatterer still refers to the power when the crystal is destroyed.
    // RemoveScatteringPower would refuse in that state, but the destructor has to delete both.
    components(0).power = power;
    first->SetComponentList(components);
    crystal->AddScatteringPower(power);
    crystal->AddScatterer(first);
    crystal->AddScatterer(second);
    // Taken after everything is built. Comparing with this count, not with a fixed number, makes
    // the test independent of other objects alive in the program.
    const long objects = RefinableObjRegistry.GetCount();
    const RefinableObj* const asObject = crystal;

    delete crystal;
    EXPECT_LT(ScattererRegistry().IndexOf(first), 0);
    EXPECT_LT(ScattererRegistry().IndexOf(second), 0);
    EXPECT_LT(ScatteringPowerRegistry().IndexOf(power), 0);
    // The crystal, one power and two scatterers: a smaller drop would mean that something was left
    // behind.
    EXPECT_EQ(RefinableObjRegistry.GetCount(), objects - 4);
    EXPECT_LT(CrystalRegistry().IndexOf(crystal), 0);
    EXPECT_FALSE(Lists(TopRefinableObjRegistry, asObject));
}

} // namespace
