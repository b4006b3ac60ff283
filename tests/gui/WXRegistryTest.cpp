// Registry windows follow their registry (a label, then one window per member
// in order; removal keeps the others' order and shrinks the panels), and the
// chooser lists the members in registry order.
#include "gui/ChooseFromRegistry.h"
#include "gui/WXRegistry.h"
#include "model/Crystal.h"
#include "support/NewTopLevelObjects.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Gives registries of named crystals to two kinds of GUI and compares the outcome with the
// members. One test creates the window of a registry under a frame, then adds and removes
// crystals, rereading the window's sizer after each change because the list it gets is a copy. The
// other answers a scripted choice dialog and checks both the crystal returned and the index
// written through the reference argument. Crystals are made on the heap and stay usable after they
// leave a registry.
Tessera::Crystal* NewCrystal(const std::string& name)
{
    auto* crystal = new Tessera::Crystal;
    crystal->SetName(name);
    return crystal;
}

// The windows of the registry window's column, in screen order.
std::vector<wxWindow*> Column(wxWindow* registryWindow)
{
    std::vector<wxWindow*> column;
    auto* top = registryWindow->GetSizer();
    // The column is the sizer nested as the second item of the window's own sizer; any other
    // layout breaks this look-up.
    for (wxSizerItem* item : top->GetItem(size_t(1))->GetSizer()->GetChildren()) column.push_back(item->GetWindow());
    return column;
}

} // namespace

TEST(WXRegistry, FollowsItsRegistryAndKeepsTheScreenOrderOnRemoval)
{
    // Declared before the registry, so it is destroyed after it.
    NewTopLevelObjects made;
    Tessera::ObjRegistry<Tessera::Crystal> registry("Three crystals");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "registry");
    auto* page = new wxWindow(frame, wxID_ANY);
    frame->Show();
    auto* window = dynamic_cast<wxWindow*>(registry.WXCreate(page));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Column(window).size(), 1u);
    auto* label = dynamic_cast<wxStaticText*>(Column(window)[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Three crystals");
    EXPECT_EQ(label->GetBackgroundColour(), wxColour(250, 250, 200));
    EXPECT_EQ(label->GetForegroundColour(), wxColour(0, 0, 255));

    Tessera::Crystal* crystals[3] = {NewCrystal("one"), NewCrystal("two"), NewCrystal("three")};
    for (Tessera::Crystal* crystal : crystals) registry.Add(crystal);
    std::vector<wxWindow*> windows;
    // A crystal's peer is the window made for it by Add, so these pointers give the expected order
    // independently of the sizer.
    for (Tessera::Crystal* crystal : crystals) windows.push_back(dynamic_cast<wxWindow*>(crystal->WXGetPeer()));
    EXPECT_EQ(Column(window), (std::vector<wxWindow*>{label, windows[0], windows[1], windows[2]}));
    const int heightWithThree = window->GetSize().GetHeight();

    registry.Remove(crystals[1]);
    EXPECT_EQ(crystals[1]->WXGetPeer(), nullptr) << "the removed window told its object";
    EXPECT_EQ(Column(window), (std::vector<wxWindow*>{label, windows[0], windows[2]}));
    EXPECT_LT(window->GetSize().GetHeight(), heightWithThree);
    // The panel must have shrunk to exactly what its sizer needs, not merely have become smaller.
    EXPECT_EQ(window->GetSize(), window->GetSizer()->GetMinSize());

    // Once the window is gone, new members get none.
    frame->Destroy();
    // Destroy() on a frame only schedules the deletion; the event loop has to run before the
    // windows are gone and the peers can be checked.
    GuiTest::Pump();
    EXPECT_EQ(crystals[0]->WXGetPeer(), nullptr);
    registry.Add(crystals[1]);
    EXPECT_EQ(crystals[1]->WXGetPeer(), nullptr);
}

TEST(ChooseFromRegistry, ListsMembersInRegistryOrderAndReturnsTheChoice)
{
    NewTopLevelObjects made;
    Tessera::ObjRegistry<Tessera::Crystal> two, empty, sixty;
    two.Add(NewCrystal("A"));
    two.Add(NewCrystal("B"));
    std::vector<std::string> sixtyEntries;
    for (int i = 0; i < 60; ++i) {
        const std::string name = std::string("C").append(std::to_string(i));
        sixty.Add(NewCrystal(name));
        sixtyEntries.push_back(std::string("Crystal:").append(name));
    }

    // The registry is held by reference, so the three registries must outlive the table.
    struct Case {
        const char* what;
        const Tessera::ObjRegistry<Tessera::Crystal>& registry;
        std::vector<std::string> entries;
        // No value means the dialog was cancelled, while -1 means it was confirmed with nothing
        // selected. Both must give a null crystal and leave the index at 7.
        std::optional<int> reply;
        bool resize300;
        const char* chosen;  // null: nothing chosen
        int index;           // the out index afterwards (it starts at 7)
    };
    const Case cases[] = {
        {"second of two", two, {"Crystal:A", "Crystal:B"}, 1, true, "B", 1},
        {"cancelled", two, {"Crystal:A", "Crystal:B"}, std::nullopt, true, nullptr, 7},
        {"empty, confirmed", empty, {}, -1, true, nullptr, 7},
        {"sixty members", sixty, sixtyEntries, 59, true, "C59", 59},
        {"default size", two, {"Crystal:A", "Crystal:B"}, 0, false, "A", 0},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Pick one:", "Choose", c.entries, c.reply, c.resize300);
        int index = 7;
        const Tessera::Crystal* chosen =
            Tessera::ChooseFromRegistry(c.registry, nullptr, "Pick one:", index, c.resize300);
        // Turning null into the text "null" lets one comparison cover both outcomes without
        // reading a name through a null pointer.
        EXPECT_EQ(chosen == nullptr ? std::string("null") : chosen->GetName(),
                  c.chosen == nullptr ? "null" : c.chosen)
            << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
}
