/*
 * Lets the user edit a refinable parameter's value, switch its refinement and set its limits.
 * ReadModel compares the model with the remembered state, and RefreshControls carries differences
 * to the controls. Edits of the value and the check box take the opposite path: the remembered
 * state is updated under the guard first, then the parameter is told with the guard released.
 */
#include "gui/WXFieldRefPar.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/FieldText.h"
#include "gui/Prompts.h"
#include "gui/WindowIds.h"
#include "refinable/RefinablePar.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <optional>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXFieldRefPar, WXField)
    EVT_TEXT(ID_FIELD_CONTROL, WXFieldRefPar::OnTextUpdated)
    EVT_TEXT_ENTER(ID_FIELD_CONTROL, WXFieldRefPar::OnTextEnter)
    EVT_CHECKBOX(ID_REFPAR_REFINED_CHECKBOX, WXFieldRefPar::OnToggleFixed)
    EVT_RIGHT_DOWN(WXFieldRefPar::OnRightDown)
    EVT_MENU(ID_REFPAR_SET_LIMITS, WXFieldRefPar::OnMenuLimits)
    EVT_MENU(ID_REFPAR_REMOVE_LIMITS, WXFieldRefPar::OnMenuLimits)
wxEND_EVENT_TABLE()

WXFieldRefPar::WXFieldRefPar(wxWindow* parent, const std::string& labelText, RefinablePar* shown,
                             int width)
    : WXField(parent, labelText, ID_REFPAR_FIELD), par(shown),
      popupMenu(std::make_unique<wxMenu>("Refinable Parameter"))
{
    refinedCheckBox = new wxCheckBox(this, ID_REFPAR_REFINED_CHECKBOX, wxString());
    AddControl(refinedCheckBox);
    textCtrl = AddTextControl(width, wxTE_PROCESS_ENTER, NumericFilter());
    popupMenu->Append(ID_REFPAR_SET_LIMITS, "Set Limits", "");
    popupMenu->Append(ID_REFPAR_REMOVE_LIMITS, "Remove Limits", "");
}

WXFieldRefPar::~WXFieldRefPar()
{
    if (par->WXGetPeer() == static_cast<WindowPeer*>(this)) par->WXForgetPeer();
}

void WXFieldRefPar::ReadModel()
{
    const DisplayCacheGuard guard;
    const float value = par->GetDisplayValue();
    // The flags are compared with what the controls last showed, so fixing the parameter elsewhere
    // triggers a refresh even if its value stays 1.5.
    if (value == cachedValue && shownRefined == !par->IsFixed() && shownUsed == par->IsUsed())
        return;
    previousValue = cachedValue;
    cachedValue = value;
    needsRefresh = true;
}

void WXFieldRefPar::RefreshControls()
{
    const DisplayCacheGuard guard;
    if (!needsRefresh) return;
    shownUsed = par->IsUsed();
    // An unused parameter hides its whole field, not just the text.
    Show(shownUsed);
    // wxTextCtrl::SetValue raises the text event that is bound to OnTextUpdated, so text set by
    // the program goes through WriteOwnText.
    WriteOwnText(textCtrl, FormatFieldValue(cachedValue));
    shownRefined = !par->IsFixed();
    refinedCheckBox->SetValue(shownRefined);
    needsRefresh = false;
}

void WXFieldRefPar::RestorePrevious()
{
    const DisplayCacheGuard guard;
    cachedValue = previousValue;
    needsRefresh = true;
}

void WXFieldRefPar::CommitInput()
{
    const float value = ParseFieldFloat(std::string(textCtrl->GetValue().utf8_str()));
    {
        const DisplayCacheGuard guard;
        previousValue = cachedValue;
        // If the parameter ends up with another value than the typed one, the next ReadModel sees
        // the mismatch and asks for a refresh.
        cachedValue = value;
    }
    par->SetDisplayValue(value);
}

void WXFieldRefPar::SetParameter(RefinablePar* shown)
{
    // This reads the old parameter, so it must still be alive.
    if (par->WXGetPeer() == static_cast<WindowPeer*>(this)) par->WXForgetPeer();
    ReplaceDeletedParameter(shown);
}

void WXFieldRefPar::ReplaceDeletedParameter(RefinablePar* shown)
{
    const DisplayCacheGuard guard;
    par = shown;
    // Both values come from the new parameter, so RestorePrevious cannot bring back a number of
    // the old one. The flags are read at the next refresh.
    previousValue = cachedValue = par->GetDisplayValue();
    needsRefresh = true;
}

void WXFieldRefPar::OnToggleFixed(wxCommandEvent&)
{
    const bool refined = refinedCheckBox->GetValue();
    {
        const DisplayCacheGuard guard;
        shownRefined = refined;
    }
    // The box says refined while the parameter is told fixed, hence the negation.
    par->SetFixed(!refined);
    par->Print();
}

void WXFieldRefPar::OnRightDown(wxMouseEvent&)
{
    ShowPopup(popupMenu.get(), wxPoint(0, 0));
}

void WXFieldRefPar::OnMenuLimits(wxCommandEvent& event)
{
    if (event.GetId() == ID_REFPAR_SET_LIMITS) {
        AskLimits();
        return;
    }
    par->SetHasLimits(false);
    par->Print();
}

void WXFieldRefPar::AskLimits()
{
    Prompts& prompts = CurrentPrompts();
    const std::optional<std::string> minText = prompts.AskText(
        this, "Enter the minimum value", "Minimum", FormatFieldValue(par->GetDisplayMin()), wxOK | wxCANCEL);
    if (!minText) return;
    const float min = ParseFieldFloat(*minText);
    const std::optional<std::string> maxText = prompts.AskText(
        this, "Enter the maximum value", "Maximum", FormatFieldValue(par->GetDisplayMax()), wxOK | wxCANCEL);
    // Nothing has been written yet, so cancelling either question leaves the parameter as it was.
    if (!maxText) return;
    const float max = ParseFieldFloat(*maxText);
    // Equal bounds such as 0.5 and 0.5 are refused, and the negated test also catches a NaN, for
    // which > is false.
    if (!(static_cast<double>(max) > static_cast<double>(min))) {
        prompts.ShowMessage(this, "max <= min !!!", "Whooops", wxOK | wxICON_EXCLAMATION);
        return;
    }
    par->SetDisplayMin(min);
    par->SetDisplayMax(max);
    par->SetHasLimits(true);
    par->Print();
}

} // namespace Tessera
