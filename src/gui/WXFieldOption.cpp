/*
 * Keeps a drop-down list in step with one option of the model. ReadModel copies the option's
 * choice into a cache on whatever thread calls it, and a later refresh writes the cache to the
 * control. A pick by the user goes the other way, through the cache into the option.
 */
#include "gui/WXFieldOption.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/WindowIds.h"
#include "refinable/RefObjOpt.h"

#include <wx/arrstr.h>
#include <wx/choice.h>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXFieldOption, WXField)
    EVT_CHOICE(ID_FIELD_CONTROL, WXFieldOption::OnChoice)
wxEND_EVENT_TABLE()

WXFieldOption::WXFieldOption(wxWindow* parent, int id, RefObjOpt* shown)
    : WXField(parent, shown->GetName(), id), cachedChoice(shown->GetChoice()),
      previousChoice(cachedChoice), option(shown)
{
    wxArrayString names;
    // Names go in by choice number, so the control's selection index and the option's choice
    // number are the same value.
    for (long i = 0; i < option->GetChoiceCount(); ++i)
        names.Add(wxString::FromUTF8(option->GetChoiceName(i)));
    choiceCtrl = new wxChoice(this, ID_FIELD_CONTROL, wxDefaultPosition, wxDefaultSize, names, 0);
    AddControl(choiceCtrl);
}

WXFieldOption::~WXFieldOption()
{
    if (option->WXGetPeer() == static_cast<WindowPeer*>(this)) option->WXForgetPeer();
}

void WXFieldOption::ReadModel()
{
    const DisplayCacheGuard guard;
    const long choice = option->GetChoice();
    if (choice == cachedChoice) return;
    cachedChoice = choice;
    needsRefresh = true;
}

void WXFieldOption::RefreshControls()
{
    const DisplayCacheGuard guard;
    if (!needsRefresh) return;
    choiceCtrl->SetSelection(static_cast<int>(cachedChoice));
    needsRefresh = false;
}

void WXFieldOption::RestorePrevious()
{
    const DisplayCacheGuard guard;
    cachedChoice = previousChoice;
    needsRefresh = true;
}

void WXFieldOption::OnChoice(wxCommandEvent&)
{
    const long selected = choiceCtrl->GetSelection();
    {
        const DisplayCacheGuard guard;
        // Picking the shown entry again stops here and leaves previousChoice alone. Going from 0
        // to 2 stores previous 0 and cached 2.
        if (selected == cachedChoice) return;
        previousChoice = cachedChoice;
        cachedChoice = selected;
    }
    option->SetChoice(selected);
}

} // namespace Tessera
