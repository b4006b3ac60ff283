// Titled panels and their menu bars: the column's order, the layout that
// climbs from a panel that grew up to the frame, and a bar whose buttons pop
// their menus up and whose commands reach the owner.
#include "gui/WXCrystMenuBar.h"
#include "gui/WXCrystObj.h"
#include "gui/WindowIds.h"
#include "support/ConsoleCapture.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A panel whose children are added from outside; counts its refreshes.
class TestPanel : public Tessera::WXCrystObj {
public:
    TestPanel(wxWindow* parent, bool showTitle) : WXCrystObj(parent, wxHORIZONTAL, showTitle) {}
    template <class Child>
    Child* AddChild(Child* child)
    {
        childSizer->Add(child);
        childList.Add(child);
        Layout();
        return child;
    }
    bool OnNameFieldEdited(int) override { return false; }
    // Counts the layouts that ran their whole body (which refreshes) inside
    // another Layout of the same panel.
    bool Layout() override
    {
        ++layoutDepth;
        const bool done = WXCrystObj::Layout();
        --layoutDepth;
        return done;
    }
    void RefreshControls() override
    {
        if (layoutDepth > 1) ++nestedLayouts;
        ++refreshes;
        WXCrystObj::RefreshControls();
    }
    wxSizer* ChildSizer() const { return childSizer; }
    int layoutDepth = 0;
    int nestedLayouts = 0;
    int refreshes = 0;
};

// A menu bar that records its pop-ups instead of showing them.
class RecordingMenuBar : public Tessera::WXCrystMenuBar {
public:
    using WXCrystMenuBar::WXCrystMenuBar;
    void ShowPopup(wxMenu* menu, const wxPoint& pos) override
    {
        shownMenu = menu;
        shownAt = pos;
    }
    wxMenu* shownMenu = nullptr;
    wxPoint shownAt;
};

// The owner of a bar: it binds one item id.
class OwnerPanel : public TestPanel {
public:
    explicit OwnerPanel(wxWindow* parent) : TestPanel(parent, true)
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++commands; }, 500);
    }
    int commands = 0;
};

// A frame with a page without sizer, as a notebook page is.
struct Frame {
    Frame() : frame(new wxFrame(nullptr, wxID_ANY, "panels")), page(new wxWindow(frame, wxID_ANY))
    {
        frame->Show();
    }
    ~Frame() { frame->Destroy(); }
    wxFrame* frame;
    wxWindow* page;
};

// The ids of the items added to a menu (a titled pop-up also holds its title).
std::vector<int> ItemIds(const wxMenu* menu)
{
    std::vector<int> ids;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetId() >= 500) ids.push_back(item->GetId());
    }
    return ids;
}

wxWindow* FirstColumnItem(TestPanel* panel)
{
    return panel->ChildSizer()->GetItemCount() > 0 ? panel->ChildSizer()->GetItem(size_t(0))->GetWindow()
                                                   : nullptr;
}

} // namespace

TEST(WXCrystObj, TitledPanelShowsItsTitleFirstAndUntitledItsFirstChild)
{
    Frame f;
    auto* titled = new TestPanel(f.page, true);
    auto* bar = titled->AddChild(new Tessera::WXCrystMenuBar(titled));
    auto* untitled = new TestPanel(f.page, false);
    auto* child = untitled->AddChild(new Tessera::WXCrystMenuBar(untitled));

    auto* title = dynamic_cast<Tessera::WXFieldName*>(FirstColumnItem(titled));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFieldId(), Tessera::ID_TITLE_NAME_FIELD);
    EXPECT_EQ(titled->ChildSizer()->GetItem(size_t(1))->GetWindow(), bar);
    EXPECT_EQ(FirstColumnItem(untitled), child);
    // The "-" button leads the top sizer, outside the column.
    EXPECT_EQ(untitled->GetSizer()->GetItem(size_t(0))->GetWindow(),
              untitled->FindWindow(Tessera::ID_COLLAPSE_BUTTON));
    EXPECT_EQ(static_cast<wxBoxSizer*>(untitled->GetSizer())->GetOrientation(), wxHORIZONTAL);
}

TEST(WXCrystObj, OneLayoutOfAGrownInnerPanelRefitsEveryEnclosingPanel)
{
    Frame f;
    auto* outer = new TestPanel(f.page, false);
    auto* middle = outer->AddChild(new TestPanel(outer, false));
    auto* inner = middle->AddChild(new TestPanel(middle, false));
    const wxSize outerBefore = outer->GetSize();

    // The inner panel grows by a titled child, laid out once.
    auto* grown = new TestPanel(inner, true);
    inner->ChildSizer()->Add(grown);
    inner->Layout();

    for (TestPanel* panel : {inner, middle, outer}) {
        EXPECT_EQ(panel->GetSize(), panel->GetSizer()->GetMinSize());
        // Fitting a panel sends it size events, which the toolkit answers
        // with Layout: those never run inside a Layout of the same panel.
        EXPECT_EQ(panel->nestedLayouts, 0);
    }
    EXPECT_GT(outer->GetSize().GetHeight(), outerBefore.GetHeight());
    EXPECT_GT(outer->GetSize().GetWidth(), grown->GetSize().GetWidth());

    wxSizeEvent resize(wxSize(500, 500), inner->GetId());
    resize.SetEventObject(inner);
    inner->refreshes = 0;
    inner->HandleWindowEvent(resize);
    EXPECT_EQ(inner->nestedLayouts, 0);
    EXPECT_GE(inner->refreshes, 1);
    EXPECT_EQ(inner->GetSize(), inner->GetSizer()->GetMinSize());
}

TEST(WXCrystObj, CollapseButtonChangesNothing)
{
    Frame f;
    auto* panel = new TestPanel(f.page, true);
    const wxSize before = panel->GetSize();
    GuiTest::SendCommand(panel->FindWindow(Tessera::ID_COLLAPSE_BUTTON), wxEVT_BUTTON,
                         Tessera::ID_COLLAPSE_BUTTON);
    EXPECT_EQ(panel->GetSize(), before);
    EXPECT_TRUE(panel->IsShown());
}

TEST(WXCrystMenuBar, ButtonsPopTheirMenusAtTheButtonAndCommandsReachTheOwner)
{
    Frame f;
    auto* owner = new OwnerPanel(f.page);
    auto* bar = owner->AddChild(new RecordingMenuBar(owner));
    bar->AddPopupMenu("File", 100);
    bar->AddPopupMenu("Edit", 101);
    bar->AddPopupMenu("View", 102);
    bar->AddPopupItem(101, 500, "First", "the first item");
    bar->AddPopupItem(101, 501, "Second", "the second item", true);
    owner->Layout();

    const char* const titles[] = {"File", "Edit", "View"};
    int previousX = -1;
    for (int n = 0; n < 3; ++n) {
        auto* button = dynamic_cast<wxButton*>(bar->FindWindow(Tessera::ID_MENUBAR_FIRST_BUTTON + n));
        ASSERT_NE(button, nullptr) << n;
        EXPECT_EQ(button->GetLabel(), titles[n]);
        EXPECT_GT(button->GetPosition().x, previousX) << "left to right";
        previousX = button->GetPosition().x;
    }
    wxMenu* edit = bar->GetMenu(1);
    EXPECT_EQ(ItemIds(edit), (std::vector<int>{500, 501}));
    EXPECT_EQ(edit->GetTitle(), "Edit");
    EXPECT_EQ(edit->FindItem(501)->GetItemLabelText(), "Second");
    EXPECT_EQ(edit->FindItem(501)->GetHelp(), "the second item");
    EXPECT_TRUE(edit->FindItem(501)->IsCheckable());
    EXPECT_TRUE(ItemIds(bar->GetMenu(0)).empty());

    wxWindow* second = bar->FindWindow(Tessera::ID_MENUBAR_FIRST_BUTTON + 1);
    GuiTest::SendCommand(second, wxEVT_BUTTON, second->GetId());
    EXPECT_EQ(bar->shownMenu, edit);
    EXPECT_EQ(bar->shownAt, second->GetPosition());

    GuiTest::SendCommand(bar, wxEVT_MENU, 500);
    EXPECT_EQ(owner->commands, 1);
}

TEST(WXCrystMenuBar, ASeventeenthMenuAndAnUnknownMenuIdAreReportedAndIgnored)
{
    Frame f;
    auto* owner = new OwnerPanel(f.page);
    auto* bar = owner->AddChild(new RecordingMenuBar(owner));
    for (int n = 0; n < 16; ++n) bar->AddPopupMenu(std::to_string(n), n);
    ConsoleCapture console;
    bar->AddPopupMenu("One too many", 16);
    bar->AddPopupItem(99, 500, "Lost", "");
    EXPECT_EQ(bar->GetMenuCount(), 16u);
    EXPECT_EQ(bar->FindWindow(Tessera::ID_MENUBAR_FIRST_BUTTON + 16), nullptr);
    for (unsigned n = 0; n < 16; ++n) EXPECT_TRUE(ItemIds(bar->GetMenu(n)).empty()) << n;
    const std::string text = console.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    // Only the first nine buttons pop their menus up.
    wxWindow* tenth = bar->FindWindow(Tessera::ID_MENUBAR_FIRST_BUTTON + 9);
    GuiTest::SendCommand(tenth, wxEVT_BUTTON, tenth->GetId());
    EXPECT_EQ(bar->shownMenu, nullptr);
    wxWindow* ninth = bar->FindWindow(Tessera::ID_MENUBAR_FIRST_BUTTON + 8);
    GuiTest::SendCommand(ninth, wxEVT_BUTTON, ninth->GetId());
    EXPECT_EQ(bar->shownMenu, bar->GetMenu(8));
}
