/*
 * Drives the crystal window's add commands as a user would and hands the resulting model objects
 * to the tests. Each helper sends a menu command, answers its prompts where it has any, and takes
 * the new object from the end of the crystal's registry. Names and symbols are then typed into the
 * object's own window.
 */
#include "ShownCrystal.h"

#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace Tessera;

namespace Testing {

ScatteringPowerAtom& AddPowerThroughWindow(Crystal& crystal, const std::string& name,
                                           const std::string& symbol)
{
    ChooseMenuItem(WindowOf<WXCrystal>(crystal), ID_CRYSTAL_MENU_ADD_POWER_ATOM);
    ObjRegistry<ScatteringPower>& powers = crystal.GetScatteringPowerRegistry();
    auto& power = dynamic_cast<ScatteringPowerAtom&>(*powers.Get(powers.GetCount() - 1));
    auto* window = WindowOf<WXScatteringPowerAtom>(power);
    // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. The power is returned unnamed in that case.
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return power;
    GuiTest::EnterText(TitleField(window), name);
    GuiTest::EnterText(window->GetSymbolField(), symbol);
    return power;
}

Atom& AddAtomThroughWindow(Crystal& crystal, const std::string& name, int powerIndex)
{
    {
        // The script covers only the chooser and ends before the new atom is renamed.
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose an atom type (ScatteringPower):", "Choose", PowerEntries(crystal),
                             powerIndex);
        ChooseMenuItem(WindowOf<WXCrystal>(crystal), ID_CRYSTAL_MENU_ADD_ATOM);
    }
    ObjRegistry<Scatterer>& scatterers = crystal.GetScattererRegistry();
    auto& atom = dynamic_cast<Atom&>(*scatterers.Get(scatterers.GetCount() - 1));
    if (auto* window = WindowOf<WXAtom>(atom)) GuiTest::EnterText(TitleField(window), name);
    return atom;
}

void ShownCrystal::AddPolyhedron(int id)
{
    const std::vector<std::string> entries = PowerEntries(*crystal);
    ScriptedPrompts prompts;
    prompts.ExpectChoice("Central atom type (ScatteringPower):", "Choose", entries, 0);
    prompts.ExpectChoice("Corner atom type (ScatteringPower):", "Choose", entries, 1);
    prompts.ExpectText("Bond length", "Enter bond length (Angstroems)", "1", "2");
    ChooseMenuItem(Window(), id);
}

std::vector<std::string> PowerEntries(const Crystal& crystal)
{
    std::vector<std::string> entries;
    // Entries keep the registry's order, so a chooser index is also the index of the power.
    for (const ScatteringPower* power : crystal.GetScatteringPowerRegistry().Snapshot())
        entries.push_back(power->GetObjectType() + ":" + power->GetName());
    return entries;
}

} // namespace Testing
