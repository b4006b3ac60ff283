// The test harness itself: scripted prompts, toolkit dialogs, screenshots.
#include "TestObjectWindow.h"

#include "gui/Prompts.h"
#include "gui/WXFieldPar.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

// Failures of the dialog hook become test failures.
class GTestModalHook;
// Must come before wx/testing.h, which otherwise sets its own default for this macro. A forward
// declaration is enough here, since the class derives from a type of that header and is complete
// by the time wxTEST_DIALOG uses it.
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/testing.h>

// Inherits the base constructors, so the toolkit's macro can create it as it would its own hook.
// Only the reporting differs: a missing or wrong dialog fails the running test.
class GTestModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_str(); }
};

namespace {

// Whether a static text among the window's descendants shows `text`.
bool HoldsText(wxWindow* window, const wxString& text)
{
    // Searches depth first, each child before its own children. The label must match exactly, and
    // the window itself is not examined.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child); label && label->GetLabel() == text)
            return true;
        if (HoldsText(child, text)) return true;
    }
    return false;
}

// Checks the texts of the text-entry dialog and answers it.
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    ExpectTextEntry(wxString message, wxString caption, wxString value, wxString reply)
        : message_(std::move(message)), caption_(std::move(caption)), value_(std::move(value)),
          reply_(std::move(reply))
    {
    }

protected:
    // Runs in place of the modal loop, so no user is needed. The default value is checked before
    // the reply replaces it, and the returned wxID_OK is what the caller sees as the button
    // pressed.
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        EXPECT_TRUE(HoldsText(dialog, message_)) << "no text \"" << message_.utf8_str() << '"';
        EXPECT_EQ(dialog->GetTitle(), caption_);
        EXPECT_EQ(dialog->GetValue(), value_);
        dialog->SetValue(reply_);
        return wxID_OK;
    }

private:
    wxString message_, caption_, value_, reply_;
};

void AskUnexpected()
{
    ScriptedPrompts prompts;
    const auto answer = Tessera::CurrentPrompts().AskText(nullptr, "Name?", "Name", "", wxOK | wxCANCEL);
    // The macro that runs this function accepts exactly one failure, so an answer here would add a
    // second and be noticed.
    EXPECT_FALSE(answer.has_value());
}

void LeaveUnused()
{
    ScriptedPrompts prompts;
    // Nothing asks for this prompt, so the failure arises when `prompts` is destroyed. That
    // happens on leaving this function, still inside the macro that expects it.
    prompts.ExpectMessage("never", "Whooops");
}

void AskMismatched()
{
    ScriptedPrompts prompts;
    prompts.ExpectText("Enter the minimum value", "Minimum", "0.000000", "1");
    const auto answer = Tessera::CurrentPrompts().AskText(nullptr, "Enter the maximum value",
                                                          "Maximum", "0.000000", wxOK | wxCANCEL);
    EXPECT_FALSE(answer.has_value());
}

} // namespace

TEST(ScriptedPrompts, FailsOnUnexpectedUnusedAndMismatchedPrompts)
{
    // Each macro needs exactly one non-fatal failure whose message contains the given text. The
    // mismatched prompt must therefore not be reported a second time as never shown.
    EXPECT_NONFATAL_FAILURE(AskUnexpected(), "unexpected prompt: text \"Name?\"");
    EXPECT_NONFATAL_FAILURE(LeaveUnused(), "prompt never shown: message \"never\"");
    EXPECT_NONFATAL_FAILURE(AskMismatched(), "was expected");
}

TEST(ScriptedPrompts, AnswersInOrder)
{
    ScriptedPrompts prompts;
    prompts.ExpectChoice("Pick", "Choose", {"A", "B"}, 1).ExpectText("Name?", "Name", "x", "y");
    Tessera::Prompts& current = Tessera::CurrentPrompts();
    // The scripted answer is an index, so 1 stands for "B".
    EXPECT_EQ(current.ChooseOne(nullptr, "Pick", "Choose", {"A", "B"}, true, wxCHOICEDLG_STYLE), 1);
    EXPECT_EQ(current.AskText(nullptr, "Name?", "Name", "x", wxOK | wxCANCEL), "y");
}

TEST(WxPrompts, AskTextShowsTheToolkitsTextEntryDialog)
{
    TestFrame frame;
    Tessera::WxPrompts prompts;
    std::optional<std::string> answer;
    // Wrapped in a lambda, so that the macro below gets a single call to run while its hook is
    // active; the answer comes back through the captured variable.
    auto ask = [&] {
        answer = prompts.AskText(frame.frame, "Enter the minimum value", "Minimum", "0.000000",
                                 wxOK | wxCANCEL);
    };
    wxTEST_DIALOG(ask(), ExpectTextEntry("Enter the minimum value", "Minimum", "0.000000", "2.5"));
    // The reply set by the hook, not the default 0.000000, must come through.
    EXPECT_EQ(answer, "2.5");
}

TEST(SaveWindowShot, AFrameWithThreeFieldsIsNotBlank)
{
    TestFrame frame;
    float a = 1.5f, b = -2, c = 1000;
    // Only the first pair spells out its type, and the other two are converted to it. The fields
    // get the addresses of the floats, not their values.
    for (auto [label, value] : {std::pair{"alpha:", &a}, {"beta:", &b}, {"gamma:", &c}})
        frame.window->AddField(new Tessera::WXFieldPar<float>(frame.window, label, -1, value, 90));
    frame.window->RefreshControls();
    frame.frame->SetSize(0, 0, 260, 160);
    GuiTest::Pump(50);
    const wxImage image = GuiTest::SaveWindowShot(frame.frame, "three-fields");
    // Without a valid image there are no colours to count, so the test stops here.
    ASSERT_TRUE(image.IsOk());
    // A blank frame would show hardly more than its background colour; labels and fields bring in
    // many more.
    EXPECT_GT(GuiTest::DistinctColours(image), 20u);
}
