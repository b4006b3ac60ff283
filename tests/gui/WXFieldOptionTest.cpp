/*
 * Drives a choice field bound to a RefObjOpt with 25 choices, checking both directions of travel.
 * A wxEVT_CHOICE command carries the control's selection into the option, and ReadModel carries
 * the option's choice back to the control. The option's clock tells a real change from a repeated
 * one.
 */
#include "TestObjectWindow.h"

#include "gui/WXFieldOption.h"
#include "refinable/RefObjOpt.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

#include <string>
#include <vector>

using Tessera::RefObjOpt;
using Tessera::WXFieldOption;

TEST(WXFieldOption, ListsEveryChoiceAndSetsANewOneAtOnce)
{
    // Init receives pointers to the name and the strings; static storage keeps both alive longer
    // than the option.
    static const std::string name = "Many";
    static const std::vector<std::string> choices = [] {
        std::vector<std::string> names;
        for (int i = 0; i < 25; ++i) names.push_back(std::string(1, 'c').append(std::to_string(i)));
        return names;
    }();
    RefObjOpt option;
    option.Init(25, &name, choices.data());
    TestFrame frame;
    auto* field = frame.window->AddField(new WXFieldOption(frame.window, -1, &option));
    frame.window->RefreshControls();
    auto* control = static_cast<wxChoice*>(GuiTest::FieldControl(field));
    ASSERT_EQ(control->GetCount(), 25u);
    EXPECT_EQ(control->GetString(24), "c24");
    EXPECT_EQ(control->GetSelection(), 0);

    const Tessera::RefinableObjClock before = option.GetClock();
    GuiTest::SendCommand(control, wxEVT_CHOICE, Tessera::ID_FIELD_CONTROL);
    EXPECT_FALSE(option.GetClock() > before); // the current choice again: nothing

    // SetSelection sends no event of its own, so the command that follows plays the user's pick.
    control->SetSelection(22);
    GuiTest::SendCommand(control, wxEVT_CHOICE, Tessera::ID_FIELD_CONTROL);
    EXPECT_EQ(option.GetChoice(), 22);
    EXPECT_GT(option.GetClock(), before);

    option.SetChoice(3);
    frame.window->ReadModel();
    EXPECT_EQ(control->GetSelection(), 3);
    // Restoring returns the control to 0, the selection before the pick of 22; the option itself
    // is expected to stay at 3.
    field->RestorePrevious();
    frame.window->RefreshControls();
    EXPECT_EQ(control->GetSelection(), 0);
    EXPECT_EQ(option.GetChoice(), 3);
}
