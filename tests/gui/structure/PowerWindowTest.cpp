// The scattering-power window: the symbol field that changes the element, the
// Biso field, and the colour command.
#include "ShownCrystal.h"

#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace Tessera;
using namespace Testing;

namespace {

struct ShownPower : ShownCrystal {
    // The base class is built first, so the crystal and its window exist when AddPower runs.
    // `power` is declared before `window` and must stay so, since the window is looked up through
    // it.
    ShownPower() : power(AddPower("P1", "C")), window(WindowOf<WXScatteringPowerAtom>(power)) {}
    ScatteringPowerAtom& power;
    WXScatteringPowerAtom* window;
};

// Returns a copy, so a colour taken before a change can be compared with == afterwards.
std::vector<float> Colour(const ScatteringPower& power)
{
    const float* rgb = power.GetRGBColour();
    return {rgb[0], rgb[1], rgb[2]};
}

} // namespace

TEST(PowerWindow, SymbolFieldTurnsThePowerIntoAnotherElement)
{
    ShownPower shown;
    ASSERT_NE(shown.window, nullptr);
    EXPECT_EQ(TitleField(shown.window)->GetForegroundColour(), wxColour(0, 200, 0));
    // Entered before the element changes, to show that the change keeps the Biso value. The 2.5
    // entered at the end shows that the field still reaches the same power.
    GuiTest::EnterText(shown.window->GetBisoField(), "1.5");
    GuiTest::EnterText(shown.window->GetSymbolField(), "O");
    EXPECT_EQ(shown.power.GetSymbol(), "O");
    EXPECT_EQ(shown.power.GetName(), "P1");
    EXPECT_EQ(shown.power.GetBiso(), 1.5f);
    // A power made directly as oxygen supplies the expected colour, so no colour values are
    // written into the test.
    const ScatteringPowerAtom oxygen("t", "O", 1);
    EXPECT_EQ(Colour(shown.power), Colour(oxygen));
    GuiTest::EnterText(shown.window->GetBisoField(), "2.5");
    EXPECT_EQ(shown.power.GetBiso(), 2.5f);
}

TEST(PowerWindow, UnknownSymbolIsRefusedAndShownAgain)
{
    ShownPower shown;
    ASSERT_NE(shown.window, nullptr);
    const std::vector<float> colour = Colour(shown.power);
    {
        ScriptedPrompts prompts;
        // The refusal is reported while the symbol is being entered, so the script has to be in
        // place before EnterText.
        prompts.ExpectMessage("ScatteringPowerAtom::Init(): unknown element symbol \"Xx\"", "Whooops");
        GuiTest::EnterText(shown.window->GetSymbolField(), "Xx");
    }
    EXPECT_EQ(shown.power.GetSymbol(), "C");
    EXPECT_EQ(GuiTest::FieldText(shown.window->GetSymbolField()), "C");
    EXPECT_EQ(shown.power.GetName(), "P1");
    EXPECT_EQ(Colour(shown.power), colour);
}

TEST(PowerWindow, ColourPrompts)
{
    ShownPower shown;
    ASSERT_NE(shown.window, nullptr);
    // An answer of std::nullopt cancels that prompt, and the colours after it are then not asked
    // for.
    const auto setColour = [&](std::optional<std::string> red, std::optional<std::string> green,
                               std::optional<std::string> blue, const char* const defaults[3]) {
        ScriptedPrompts prompts;
        prompts.ExpectText("Enter Red component (0.<r<1.)", "Red", defaults[0], red);
        if (red) prompts.ExpectText("Enter Green component (0.<g<1.)", "Green", defaults[1], green);
        if (red && green) prompts.ExpectText("Enter Blue component (0.<b<1.)", "Blue", defaults[2], blue);
        ChooseMenuItem(shown.window, ID_POWER_MENU_SET_COLOUR);
    };
    shown.power.SetRGBColour(1, 0.5f, 0);
    const char* const defaults[3] = {"1", "0.5", "0"};
    // Cancelling at blue discards the red and green already given, so the same defaults are
    // expected in the next call.
    setColour("0.2", "0.3", std::nullopt, defaults);
    EXPECT_EQ(Colour(shown.power), (std::vector<float>{1, 0.5f, 0}));
    setColour("2", "abc", "0.25", defaults);
    EXPECT_EQ(Colour(shown.power), (std::vector<float>{2, 0, 0.25f}));
}
