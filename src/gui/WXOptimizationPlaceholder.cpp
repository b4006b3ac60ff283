/*
 * Shows an optimizer by its type and name in one title field. ReadModel pulls the name from the
 * optimizer, and an edit of the title is sent back through OnNameFieldEdited.
 */
#include "gui/WXOptimizationPlaceholder.h"

#include "gui/WindowIds.h"
#include "optim/OptimizationObj.h"

namespace Tessera {

WXOptimizationPlaceholder::WXOptimizationPlaceholder(wxWindow* parent, OptimizationObj* optimizer)
    : WXCrystObj(parent, wxHORIZONTAL, true), optimizer_(optimizer)
{
    titleField->ChangeLabel(optimizer->GetObjectType());
    ReadModel();
    Layout();
}

WXOptimizationPlaceholder::~WXOptimizationPlaceholder()
{
    if (optimizer_->WXGetPeer() == static_cast<OptimizationWindowPeer*>(this)) optimizer_->WXForgetPeer();
}

void WXOptimizationPlaceholder::ReadModel()
{
    titleField->SetValue(optimizer_->GetName());
    RefreshNowOrPost();
}

void WXOptimizationPlaceholder::RefreshControls()
{
    titleField->RefreshControls();
}

bool WXOptimizationPlaceholder::OnNameFieldEdited(int fieldId)
{
    // False hands ids other than the title's back to the caller.
    if (fieldId != ID_TITLE_NAME_FIELD) return false;
    optimizer_->SetName(titleField->GetValue());
    return true;
}

} // namespace Tessera
