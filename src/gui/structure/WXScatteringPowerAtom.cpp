/*
 * Builds a row with a symbol field and, where the model has a parameter for it, a Biso field below
 * the inherited title, and passes the user's edits on to the scattering power. An edited symbol
 * arrives by field id in OnNameFieldEdited and reaches Init only after it is found among the known
 * symbols. The colour command gathers three numbers and sets them in one call. RefreshControls
 * works the other way, bringing the power's symbol back into the field.
 */
#include "gui/structure/WXScatteringPowerAtom.h"

#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WindowIds.h"
#include "gui/structure/ParameterByValue.h"
#include "gui/structure/ShowWhooops.h"
#include "model/ScatteringPowerAtom.h"

#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>

namespace Tessera {

// A plain base table: the colour command and the refresh request only.
wxBEGIN_EVENT_TABLE(WXScatteringPowerAtom, wxWindow)
    EVT_MENU(ID_POWER_MENU_SET_COLOUR, WXScatteringPowerAtom::OnMenuSetColour)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXScatteringPowerAtom::OnRefreshRequestEvent)
wxEND_EVENT_TABLE()

WXScatteringPowerAtom::WXScatteringPowerAtom(wxWindow* parent, ScatteringPowerAtom* power)
    : WXRefinableObj(parent, power), power_(power)
{
    titleField->SetForegroundColour(wxColour(0, 200, 0));
    menuBar->AddPopupMenu("Colour", ID_POWER_MENU_COLOUR);
    menuBar->AddPopupItem(ID_POWER_MENU_COLOUR, ID_POWER_MENU_SET_COLOUR, "Set RGB Colour", "");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    symbolField_ = new WXFieldName(this, "Symbol:", this, ID_POWER_SYMBOL, 50, true);
    row->Add(symbolField_, 0, wxALIGN_CENTER_VERTICAL);
    childList.Add(symbolField_);
    // Without a parameter for the value there is no Biso field and bisoField_ stays null, which
    // users of GetBisoField must allow for.
    if (RefinablePar* biso = ParameterHolding(*power, power->GetBisoValueRef())) {
        bisoField_ = new WXFieldRefPar(this, "Biso:", biso, 50);
        row->Add(bisoField_, 0, wxALIGN_CENTER_VERTICAL);
        childList.Add(bisoField_);
    }
    childSizer->Add(row);
    ReadModel();
    Layout();
}

bool WXScatteringPowerAtom::OnNameFieldEdited(int fieldId)
{
    // The base class takes its own ids first; only what it leaves is compared with the symbol's
    // id, and false tells the caller that the id is unknown here too.
    if (WXRefinableObj::OnNameFieldEdited(fieldId)) return true;
    if (fieldId != ID_POWER_SYMBOL) return false;
    const std::string symbol = symbolField_->GetValue();
    if (!ScatteringPowerAtom::IsKnownSymbol(symbol)) {
        // Refused here rather than by Init, whose exception would also write
        // an emergency save file for every typo.
        ShowWhooops(this, ScatteringPowerAtom::UnknownSymbolMessage(symbol));
        symbolField_->SetValue(power_->GetSymbol());
        RefreshControls();
        return true;
    }
    // Name and Biso are copied into locals, so that Init does not take its arguments from the
    // members it is setting.
    const float biso = power_->GetBisoRef();
    const std::string name = power_->GetName();
    power_->Init(name, symbol, biso);
    return true;
}

void WXScatteringPowerAtom::RefreshControls()
{
    if (symbolField_ != nullptr) symbolField_->SetValue(power_->GetSymbol());
    WXRefinableObj::RefreshControls();
}

void WXScatteringPowerAtom::OnMenuSetColour(wxCommandEvent&)
{
    static const char* const prompts[3][2] = {{"Enter Red component (0.<r<1.)", "Red"},
                                              {"Enter Green component (0.<g<1.)", "Green"},
                                              {"Enter Blue component (0.<b<1.)", "Blue"}};
    const float* current = power_->GetRGBColour();
    float entered[3];
    for (int i = 0; i < 3; ++i) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", double(current[i]));
        const auto text = CurrentPrompts().AskText(this, prompts[i][0], prompts[i][1], shown);
        if (!text) return;
        // Text that does not begin with a number gives 0, and anything after the number is
        // ignored: "0.5 red" gives 0.5.
        entered[i] = float(std::strtod(text->c_str(), nullptr));
    }
    power_->SetRGBColour(entered[0], entered[1], entered[2]);
}

} // namespace Tessera
