/*
 * Keeps a panel's size in step with its contents and passes refreshes down to its title and
 * children. Sizes travel upwards: a panel fits itself, gives its new size to the parent's sizer
 * and then calls the parent's Layout, which for a panel does the same one level up.
 */
#include "gui/WXCrystObj.h"

#include "gui/WindowIds.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXCrystObj, wxWindow)
    EVT_BUTTON(ID_COLLAPSE_BUTTON, WXCrystObj::OnCollapseButton)
wxEND_EVENT_TABLE()

WXCrystObj::WXCrystObj(wxWindow* parent, int orientation, bool showTitle) : WXCrystObjBasic(parent)
{
    topSizer = new wxBoxSizer(orientation);
    SetSizer(topSizer);
    collapseButton = new wxButton(this, ID_COLLAPSE_BUTTON, "-", wxDefaultPosition, wxSize(14, 14));
    topSizer->Add(collapseButton);
    childSizer = new wxBoxSizer(wxVERTICAL);
    topSizer->Add(childSizer);
    if (showTitle) {
        titleField = new WXFieldName(this, "name:", this, ID_TITLE_NAME_FIELD, 200, true);
        childSizer->Add(titleField);
    }
    Layout();
}

bool WXCrystObj::Layout()
{
    if (inLayout_ || topSizer == nullptr || childSizer == nullptr) return true;
    // Stays set until the parent has laid out too, so a call that comes back down to this panel in
    // the meantime returns at once instead of recursing.
    inLayout_ = true;
    if (titleField != nullptr) {
        titleField->Layout();
        // The sizer works from stored minimum sizes, so the current size has to be entered before
        // the layout below can use it.
        childSizer->SetItemMinSize(titleField, titleField->GetSize());
    }
    for (std::uint32_t i = 0; i < childList.GetCount(); ++i) {
        wxWindow* child = childList.Get(i);
        childSizer->SetItemMinSize(child, child->GetSize());
    }
    childSizer->Layout();
    topSizer->Layout();
    topSizer->Fit(this);
    if (parentWindow != nullptr) {
        if (wxSizer* parentSizer = parentWindow->GetSizer()) {
            parentSizer->SetItemMinSize(this, GetSize());
            parentSizer->Fit(parentWindow);
        }
    }
    RefreshControls();
    if (parentWindow != nullptr) parentWindow->Layout();
    wxWindow::Layout();
    inLayout_ = false;
    return true;
}

void WXCrystObj::ReadModel()
{
    childList.ReadModel();
}

void WXCrystObj::RefreshControls()
{
    if (titleField != nullptr) titleField->RefreshControls();
    childList.RefreshControls();
}

void WXCrystObj::OnCollapseButton(wxCommandEvent&) {}

} // namespace Tessera
