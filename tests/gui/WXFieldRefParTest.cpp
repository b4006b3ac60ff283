// The field of a refinable parameter: value, refined box, limits menu.
#include "TestObjectWindow.h"

#include "gui/PendingInput.h"
#include "gui/WXFieldRefPar.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "support/ConsoleCapture.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>

#include <memory>

using Tessera::RefinablePar;
using Tessera::WXFieldRefPar;

namespace {

// Records pop-up requests instead of running the menu's nested loop.
class PopupRecordingField : public WXFieldRefPar {
public:
    using WXFieldRefPar::WXFieldRefPar;
    void ShowPopup(wxMenu* menu, const wxPoint& pos) override
    {
        shownMenu = menu;
        shownAt = pos;
    }
    // Stays null until a pop-up is requested, which lets a test tell "no menu" from "menu shown".
    wxMenu* shownMenu = nullptr;
    // Starts away from (0, 0), the position a test expects, so an unset point cannot pass for a
    // recorded one.
    wxPoint shownAt{-1, -1};
};

// Member order matters: par points at value and the field in the frame points at par. Destruction
// runs in reverse, so the frame goes before the parameter and the parameter before its value.
struct ParameterFixture {
    // A free, used parameter limited to [0, 10], shown in a test window.
    ParameterFixture()
        : par("x", &value, 0, 10, Tessera::ParTypeRoot, 0, true, false, true, false, 1, 1)
    {
        field = frame.window->AddField(new PopupRecordingField(frame.window, "x:", &par, 60));
        // The first refresh fills the controls, so tests start from "2.000000" and a checked box.
        frame.window->ReadModel();
    }
    wxCheckBox* Box() const
    {
        return static_cast<wxCheckBox*>(field->FindWindow(Tessera::ID_REFPAR_REFINED_CHECKBOX));
    }
    // SetValue changes the box without sending an event, so the command is sent by hand, in the
    // order of a real click: new state first, then the notification.
    void ClickBox(bool checked)
    {
        Box()->SetValue(checked);
        GuiTest::SendCommand(Box(), wxEVT_CHECKBOX, Tessera::ID_REFPAR_REFINED_CHECKBOX);
    }
    // Sends the command straight to the field, as if the item had been picked; no menu is opened.
    void ChooseMenu(int id) { GuiTest::SendCommand(field, wxEVT_MENU, id); }

    float value = 2;
    RefinablePar par;
    TestFrame frame;
    PopupRecordingField* field;
};

} // namespace

// The value is cut to the limits when it is stored, so 12 becomes 10 at once, while the text keeps
// "12" until ReadModel.
TEST(WXFieldRefPar, CommitGoesThroughTheLimitsAndTheRefreshShowsTheResult)
{
    ParameterFixture f;
    EXPECT_EQ(GuiTest::FieldText(f.field), "2.000000");
    EXPECT_TRUE(f.Box()->GetValue());
    GuiTest::EnterText(f.field, "12");
    EXPECT_EQ(f.value, 10);
    EXPECT_EQ(GuiTest::FieldText(f.field), "12");
    f.frame.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(f.field), "10.000000");
}

// A fixed parameter clears the box, and an unused one hides the whole field; marking it used again
// brings the field back.
TEST(WXFieldRefPar, FlagsChangedByTheProgramShowAtTheNextRefresh)
{
    ParameterFixture f;
    f.par.SetFixed(true);
    f.frame.window->ReadModel();
    EXPECT_FALSE(f.Box()->GetValue());

    f.par.SetUsed(false);
    f.frame.window->ReadModel();
    EXPECT_FALSE(f.field->IsShown());
    f.par.SetUsed(true);
    f.frame.window->ReadModel();
    EXPECT_TRUE(f.field->IsShown());
}

TEST(WXFieldRefPar, TheBoxFixesAndFreesAtOnce)
{
    ParameterFixture f;
    // The parameter starts free, so unchecking comes first and both passes make a real change:
    // unchecked prints Fixed:1, checked prints Fixed:0.
    for (const bool checked : {false, true}) {
        ConsoleCapture console;
        f.ClickBox(checked);
        EXPECT_EQ(f.par.IsFixed(), !checked);
        // rfind with start position 0 can match only at the beginning, so this checks that the
        // output starts with the text.
        EXPECT_EQ(console.Text().rfind("x : 2 Fixed:" + std::to_string(int(!checked)), 0), 0u)
            << console.Text();
        // The refresh agrees with the box: nothing to rewrite.
        f.frame.window->ReadModel();
        EXPECT_EQ(f.Box()->GetValue(), checked);
    }
}

// Three rounds against the same parameter. Neither limit is stored until both answers are in and
// max is above min, so the first two rounds leave everything as it was and the third still gets 0
// and 10 as its proposals.
TEST(WXFieldRefPar, SetLimitsAsksBothAndRefusesMaxNotAboveMin)
{
    ParameterFixture f;
    // Switching the limits off keeps their numbers: the prompts still propose 0 and 10.
    f.par.SetHasLimits(false);
    {
        ScriptedPrompts prompts;
        // Equal limits are refused too: 1 and 1 bring up the message.
        prompts.ExpectText("Enter the minimum value", "Minimum", "0.000000", "1")
            .ExpectText("Enter the maximum value", "Maximum", "10.000000", "1")
            .ExpectMessage("max <= min !!!", "Whooops");
        f.ChooseMenu(Tessera::ID_REFPAR_SET_LIMITS);
        EXPECT_FALSE(f.par.HasLimits());
        EXPECT_EQ(f.par.GetMin(), 0);
    }
    {
        ScriptedPrompts prompts;
        // Cancelling the second prompt also discards the -1.5 already given for the minimum.
        prompts.ExpectText("Enter the minimum value", "Minimum", "0.000000", "-1.5")
            .ExpectText("Enter the maximum value", "Maximum", "10.000000", std::nullopt);
        f.ChooseMenu(Tessera::ID_REFPAR_SET_LIMITS);
        EXPECT_FALSE(f.par.HasLimits());
        EXPECT_EQ(f.par.GetMin(), 0);
    }
    {
        ScriptedPrompts prompts;
        // Answers are read by their leading number, so "8abc" gives 8. Accepting the pair also
        // turns the limits back on.
        prompts.ExpectText("Enter the minimum value", "Minimum", "0.000000", "0.5")
            .ExpectText("Enter the maximum value", "Maximum", "10.000000", "8abc");
        ConsoleCapture console;
        f.ChooseMenu(Tessera::ID_REFPAR_SET_LIMITS);
        EXPECT_TRUE(f.par.HasLimits());
        EXPECT_EQ(f.par.GetMin(), 0.5f);
        EXPECT_EQ(f.par.GetMax(), 8);
        EXPECT_NE(console.Text().find("Limited:1 Min:0.5 Max:8"), std::string::npos) << console.Text();
    }
    ConsoleCapture console;
    f.ChooseMenu(Tessera::ID_REFPAR_REMOVE_LIMITS);
    EXPECT_FALSE(f.par.HasLimits());
    EXPECT_NE(console.Text().find("Limited:0"), std::string::npos);
}

TEST(WXFieldRefPar, RightClickOnTheLabelShowsTheMenuAtTheFieldsCorner)
{
    ParameterFixture f;
    // The label is the field's first child. Mouse events do not climb to parent windows, so the
    // click has to be delivered to the label itself.
    wxWindow* label = f.field->GetChildren().GetFirst()->GetData();
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetEventObject(label);
    label->HandleWindowEvent(click);
    // Fatal on failure, because the checks below dereference the menu.
    ASSERT_NE(f.field->shownMenu, nullptr);
    EXPECT_EQ(f.field->shownAt, wxPoint(0, 0));
    EXPECT_EQ(f.field->shownMenu->GetTitle(), "Refinable Parameter");
    EXPECT_NE(f.field->shownMenu->FindItem(Tessera::ID_REFPAR_SET_LIMITS), nullptr);
}

// Menu commands normally climb to the parent window. The field has to consume these two, or an
// enclosing window that handles the same ids would react to them as well.
TEST(WXFieldRefPar, LimitCommandsStopAtTheField)
{
    ParameterFixture f;
    int reachedParent = 0;
    f.frame.window->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reachedParent; },
                         Tessera::ID_REFPAR_SET_LIMITS, Tessera::ID_REFPAR_REMOVE_LIMITS);
    ScriptedPrompts prompts;
    // Even a cancelled prompt counts as a handled command; it must not climb either.
    prompts.ExpectText("Enter the minimum value", "Minimum", "0.000000", std::nullopt);
    f.ChooseMenu(Tessera::ID_REFPAR_SET_LIMITS);
    const ConsoleCapture console;
    f.ChooseMenu(Tessera::ID_REFPAR_REMOVE_LIMITS);
    EXPECT_EQ(reachedParent, 0);
}

// Only the field made by WXCreate is registered as the parameter's window, and its destruction has
// to clear that link, since the parameter outlives it.
TEST(WXFieldRefPar, TheParameterForgetsItsFieldWhenTheWindowGoes)
{
    float value = 1;
    RefinablePar par("y", &value, 0, 1, Tessera::ParTypeRoot, 0, false, false, true, false, 1, 1);
    TestFrame frame;
    Tessera::WindowPeer* own = par.WXCreate(frame.window);
    ASSERT_NE(dynamic_cast<WXFieldRefPar*>(own), nullptr);
    // A field the window builds itself never becomes the parameter's window.
    frame.window->AddField(new WXFieldRefPar(frame.window, "y:", &par, 50));
    EXPECT_EQ(par.WXGetPeer(), own);
    // Destroying a frame is deferred, so the event loop has to run before the field is really
    // gone.
    frame.frame->Destroy();
    GuiTest::Pump();
    EXPECT_EQ(par.WXGetPeer(), nullptr);
}

// After SetParameter both directions use the new parameter: the refresh shows 7 and the commit of
// 3 reaches otherValue, while the old value stays 2. The other parameter is declared before the
// fixture, so it outlives the field that points at it.
TEST(WXFieldRefPar, ARebuiltFieldShowsAndCommitsItsNewParameter)
{
    float otherValue = 7;
    RefinablePar other("z", &otherValue, 0, 10, Tessera::ParTypeRoot, 0, false, false, true, false, 1, 1);
    ParameterFixture f;
    f.field->SetParameter(&other);
    f.frame.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(f.field), "7.000000");
    GuiTest::EnterText(f.field, "3");
    EXPECT_EQ(otherValue, 3);
    EXPECT_EQ(f.value, 2);
}
