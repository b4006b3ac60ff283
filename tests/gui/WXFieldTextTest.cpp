// Name, string and choice fields, and the layout operations of every field.
#include "TestObjectWindow.h"

#include "gui/PendingInput.h"
#include "gui/WXField.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/button.h>

#include <string>
#include <vector>

using Tessera::PendingInputField;

namespace {

// Keeps the id of each reported edit in order, so a test can check both which field reported and
// how often.
struct RecordingOwner : Tessera::NameFieldOwner {
    bool OnNameFieldEdited(int fieldId) override
    {
        edited.push_back(fieldId);
        return true;
    }
    std::vector<int> edited;
};

} // namespace

namespace {

// A name field (id 2) showing `name`, refreshed.
struct NameFieldFixture {
    // The field's initializer uses owner and frame, which works because both are declared before
    // it. The same order destroys the frame before the owner its field points at.
    NameFieldFixture(bool editable, const std::string& name)
        : field(frame.window->AddField(
              new Tessera::WXFieldName(frame.window, "name:", &owner, 2, 120, editable)))
    {
        field->SetValue(name);
        // SetValue alone does not put the name in the control; this refresh does.
        frame.window->RefreshControls();
    }
    RecordingOwner owner;
    TestFrame frame;
    Tessera::WXFieldName* field;
};

} // namespace

TEST(WXFieldName, ShowsWhatTheOwnerSetsAndReportsCommits)
{
    NameFieldFixture f(true, "Quartz");
    EXPECT_EQ(GuiTest::FieldText(f.field), "Quartz");

    // Typed without a commit: the owner hears nothing and the field stays the pending one.
    GuiTest::EnterText(f.field, "Quar", false);
    f.field->SetValue("Quartz"); // already shown: no refresh, the typed text stays
    f.frame.window->RefreshControls();
    EXPECT_EQ(GuiTest::FieldText(f.field), "Quar");
    EXPECT_EQ(PendingInputField, f.field);

    GuiTest::EnterText(f.field, "Silica");
    // A single entry shows that the uncommitted "Quar" was never reported, only "Silica".
    EXPECT_EQ(f.owner.edited, std::vector<int>{2});
    EXPECT_EQ(f.field->GetValue(), "Silica");
    // Goes back to the name before the commit; the control follows at the refresh.
    f.field->RestorePrevious();
    f.frame.window->RefreshControls();
    EXPECT_EQ(GuiTest::FieldText(f.field), "Quartz");
}

// Neither the letter nor the Enter has an effect: the text stays, no input becomes pending and the
// owner gets no report.
TEST(WXFieldName, AReadOnlyFieldCannotBeTypedInto)
{
    NameFieldFixture f(false, "fixed");
    f.frame.frame->SetSize(0, 0, 300, 100);
    GuiTest::TypeKeys(GuiTest::FieldControl(f.field), "x\n");
    EXPECT_EQ(GuiTest::FieldText(f.field), "fixed");
    EXPECT_EQ(PendingInputField, nullptr);
    EXPECT_TRUE(f.owner.edited.empty());
}

// The field works on the caller's string itself, not on a copy: a new value appears at ReadModel
// and a commit writes back into it. The string must therefore outlive the field, which its
// declaration before the frame ensures.
TEST(WXFieldString, FollowsAndWritesItsBoundString)
{
    std::string bound = "first";
    TestFrame frame;
    auto* field = frame.window->AddField(new Tessera::WXFieldString(frame.window, bound, -1, 120, true));
    frame.window->RefreshControls();
    EXPECT_EQ(GuiTest::FieldText(field), "first");
    bound = "second";
    field->ReadModel(); // on the GUI thread it refreshes itself
    EXPECT_EQ(GuiTest::FieldText(field), "second");
    GuiTest::EnterText(field, "third");
    EXPECT_EQ(bound, "third");
}

// A longer label has to widen the whole field, or its text would be cut off. A colour set on the
// field has to be passed on to the label, its first child.
TEST(WXField, ChangeLabelRefitsAndColoursReachTheLabel)
{
    TestFrame frame;
    auto* field = frame.window->AddField(new Tessera::WXFieldChoice(frame.window, 41, "a:", 80));
    const int before = field->GetSize().GetWidth();
    field->ChangeLabel("a much longer label:");
    EXPECT_GT(field->GetSize().GetWidth(), before);
    field->SetForegroundColour(*wxRED);
    wxWindow* label = field->GetChildren().GetFirst()->GetData();
    EXPECT_EQ(label->GetForegroundColour(), *wxRED);
    EXPECT_EQ(field->GetForegroundColour(), *wxRED);
}

// The button carries the id given to the field, and its click climbs as a command event to the
// window, where the handler for 41 is bound. Its text is the title "Power:" until SetValue
// replaces it.
TEST(WXFieldChoice, ItsButtonClickClimbsToTheOwner)
{
    TestFrame frame;
    auto* field = frame.window->AddField(new Tessera::WXFieldChoice(frame.window, 41, "Power:", 80));
    int clicks = 0;
    frame.window->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; }, 41);
    auto* button = static_cast<wxButton*>(field->FindWindow(41));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "Power:");
    field->SetValue("Pb");
    EXPECT_EQ(button->GetLabel(), "Pb");
    GuiTest::SendCommand(button, wxEVT_BUTTON, 41);
    EXPECT_EQ(clicks, 1);
}

// The short text "NaCl" needs far less than 300 pixels, so a button sized to its text would shrink
// at one of these layouts. Pump lets any layout still waiting in the event queue run before the
// width is checked again.
TEST(WXFieldChoice, ItsButtonKeepsTheWidthAskedForThroughLayouts)
{
    TestFrame frame;
    auto* field = frame.window->AddField(new Tessera::WXFieldChoice(frame.window, 41, "Crystal:", 300));
    wxWindow* button = field->FindWindow(41);
    EXPECT_EQ(button->GetSize().GetWidth(), 300);
    field->SetValue("NaCl");
    field->Layout();
    frame.window->Layout();
    GuiTest::Pump();
    EXPECT_EQ(button->GetSize().GetWidth(), 300);
    EXPECT_GE(field->GetSize().GetWidth(), 300);
}
