// Numeric fields: what typed text stores and how values are shown.
#include "TestObjectWindow.h"

#include "gui/PendingInput.h"
#include "gui/WXFieldPar.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

using Tessera::WXFieldPar;

namespace {

// One row of the table: the text typed, the float it must store, and the text the field shows once
// refreshed, with six decimals.
struct FloatCase {
    std::string typed;
    float stored;
    std::string shown;
};

} // namespace

// Conversion stops at the first character that does not fit, so "1,5" gives 1 and "  7x" gives 7.
// Text without a leading finite number stores 0 instead of leaving the old value. "1e39" fits a
// double but exceeds the largest float, about 3.4e38, so it also counts as not finite.
TEST(WXFieldPar, CommittedTextStoresItsLeadingFiniteNumber)
{
    const FloatCase cases[] = {
        {"2.5", 2.5f, "2.500000"}, {"-", 0, "0.000000"},    {"1,5", 1, "1.000000"},
        {"  7x", 7, "7.000000"},   {"nan", 0, "0.000000"},  {"1e999", 0, "0.000000"},
        {"1e39", 0, "0.000000"},   {"", 0, "0.000000"},     {"-0.25", -0.25f, "-0.250000"},
    };
    for (const FloatCase& c : cases) {
        // No row expects 3, so a commit that stored nothing would fail in each of them.
        float value = 3;
        TestFrame frame;
        auto* field = frame.window->AddField(new WXFieldPar<float>(frame.window, "v:", -1, &value, 80));
        frame.window->RefreshControls();
        GuiTest::EnterText(field, c.typed);
        EXPECT_EQ(value, c.stored) << '"' << c.typed << '"';
        // The commit leaves the typed text; the next refresh shows the value.
        EXPECT_EQ(GuiTest::FieldText(field), c.typed);
        frame.window->ReadModel();
        EXPECT_EQ(GuiTest::FieldText(field), c.shown) << '"' << c.typed << '"';
    }
}

// The fraction is cut, not rounded: "12.7" stores 12.
TEST(WXFieldPar, LongFieldsReadWholeNumbers)
{
    long value = 5;
    TestFrame frame;
    auto* field = frame.window->AddField(new WXFieldPar<long>(frame.window, "n:", -1, &value, 80));
    frame.window->RefreshControls();
    EXPECT_EQ(GuiTest::FieldText(field), "5");
    GuiTest::EnterText(field, "12.7");
    EXPECT_EQ(value, 12);
    frame.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(field), "12");
    // This lies below -2147483648, so reading it through a 32-bit int would fail here.
    GuiTest::EnterText(field, "-3000000000");
    EXPECT_EQ(value, -3000000000L);
    // Restoring undoes just the last commit, back to 12 and not to the initial 5, and rewrites the
    // text without a ReadModel.
    field->RestorePrevious();
    EXPECT_EQ(value, 12);
    EXPECT_EQ(GuiTest::FieldText(field), "12");
}

TEST(WXFieldPar, ShowsNothingUntilTheFirstRefreshAndKeepsTheUsersTextWhenNothingChanged)
{
    float value = 1;
    TestFrame frame;
    auto* field = frame.window->AddField(new WXFieldPar<float>(frame.window, "v:", -1, &value, 80));
    EXPECT_EQ(GuiTest::FieldText(field), "");
    frame.window->RefreshControls();
    EXPECT_EQ(GuiTest::FieldText(field), "1.000000");
    // With false the text is typed but not committed. The value is still the 1 last shown, so
    // ReadModel has no reason to overwrite the user's "4".
    GuiTest::EnterText(field, "4", false);
    frame.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(field), "4");
    EXPECT_EQ(value, 1);
    // Finish the edit while the field and its value still exist.
    Tessera::CommitPendingInput();
}

TEST(WXFieldPar, TypedKeysPassTheNumericFilter)
{
    float value = 1;
    TestFrame frame;
    auto* field = frame.window->AddField(new WXFieldPar<float>(frame.window, "v:", -1, &value, 80));
    frame.frame->SetSize(0, 0, 300, 100);
    frame.window->RefreshControls();
    wxWindow* control = GuiTest::FieldControl(field);
    // ChangeValue empties the control without sending a text event, so clearing it does not count
    // as typing.
    static_cast<wxTextCtrl*>(control)->ChangeValue("");

    // The newline acts as Enter: it commits 2.5 and leaves no field with pending input.
    GuiTest::TypeKeys(control, "2.5\n");
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(Tessera::PendingInputField, nullptr);

    static_cast<wxTextCtrl*>(control)->ChangeValue("");
    // The filter drops '+' and 'e' as they are typed, leaving "12"; the stored value is therefore
    // 12, not 100.
    GuiTest::TypeKeys(control, "1+e2");
    EXPECT_EQ(GuiTest::FieldText(field), "12");
    Tessera::CommitPendingInput();
    EXPECT_EQ(value, 12);
}

// In this form a commit goes through the setter and the field then rereads the getter at once,
// whereas the pointer form keeps the typed text until the next refresh. The lambdas refer to
// locals declared before the frame, which are destroyed after it.
TEST(WXFieldPar, GetterAndSetterFormShowsWhatTheModelKeptAfterACommit)
{
    float model = 1;
    int refused = 0;
    const auto get = [&] { return model; };
    // Stores at most 10 and refuses negative values.
    const auto set = [&](float value) {
        // A refusal leaves the model untouched and is only counted, so the test can tell it from a
        // setter that was never called.
        if (value < 0) {
            ++refused;
            return;
        }
        model = std::min(value, 10.0f);
    };
    TestFrame frame;
    auto* field = frame.window->AddField(new WXFieldPar<float>(frame.window, "v:", -1, get, set, 80));
    frame.window->RefreshControls();
    EXPECT_EQ(GuiTest::FieldText(field), "1.000000");
    model = 3;
    frame.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(field), "3.000000");

    // The setter cuts 25 to 10, and the field shows 10 without a ReadModel.
    GuiTest::EnterText(field, "25");
    EXPECT_EQ(model, 10);
    EXPECT_EQ(GuiTest::FieldText(field), "10.000000");
    GuiTest::EnterText(field, "-1");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(model, 10);
    EXPECT_EQ(GuiTest::FieldText(field), "10.000000") << "a refused value shows the model's";
    field->RestorePrevious();
    EXPECT_EQ(model, 10) << "the previous value is the one before the refused commit";

    // This commit is accepted, so the model really goes from 10 to 4 before the restore brings it
    // back.
    GuiTest::EnterText(field, "4");
    field->RestorePrevious();
    EXPECT_EQ(model, 10);
    EXPECT_EQ(GuiTest::FieldText(field), "10.000000");
}
