#pragma once
// The window of an atomic scattering power: the element symbol (editing it
// turns the power into another element), Biso, and a menu that sets the
// colour in which the 3-D view draws its atoms.
#include "gui/WXRefinableObj.h"

namespace Tessera {

class ScatteringPowerAtom;
class WXFieldName;
class WXFieldRefPar;

enum PowerWindowId : int {
    ID_POWER_SYMBOL = 34,
    ID_POWER_MENU_COLOUR = 35,
    ID_POWER_MENU_SET_COLOUR = 36,
};

class WXScatteringPowerAtom : public WXRefinableObj {
public:
    WXScatteringPowerAtom(wxWindow* parent, ScatteringPowerAtom* power);

    // Id 2 renames; id 34 re-initialises the power for the typed symbol,
    // keeping its name and Biso. An unknown symbol is refused and shown again
    // as it was.
    bool OnNameFieldEdited(int fieldId) override;
    // The symbol, then the title and children.
    void RefreshControls() override;

    WXFieldName* GetSymbolField() const { return symbolField_; }
    WXFieldRefPar* GetBisoField() const { return bisoField_; }

protected:
    // Asks red, green and blue in turn; Cancel at any of them changes nothing.
    void OnMenuSetColour(wxCommandEvent& event);

private:
    ScatteringPowerAtom* power_;
    WXFieldName* symbolField_ = nullptr;
    WXFieldRefPar* bisoField_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
