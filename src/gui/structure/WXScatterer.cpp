/*
 * Builds the row of position and occupancy fields for one scatterer and ties each field to the
 * parameter behind its value. The constructor creates the row before binding, since binding adds
 * new fields to it, and reads the model last, once the fields exist.
 */
#include "gui/structure/WXScatterer.h"

#include "gui/WXFieldRefPar.h"
#include "gui/structure/ParameterByValue.h"
#include "model/Scatterer.h"

#include <wx/sizer.h>

namespace Tessera {

WXScatterer::WXScatterer(wxWindow* parent, Scatterer* scatterer)
    : WXRefinableObj(parent, scatterer), scatterer_(scatterer)
{
    titleField->SetForegroundColour(wxColour(0, 100, 0));
    scatterer->Print();
    parameterRow_ = new wxBoxSizer(wxHORIZONTAL);
    BindParameterFields();
    childSizer->Add(parameterRow_);
    childSizer->Layout();
    topSizer->Layout();
    Fit();
    ReadModel();
}

bool WXScatterer::BindParameterFields()
{
    bool added = false;
    static const char* const labels[4] = {"x:", "y:", "z:", "Occup:"};
    const float* const values[4] = {&scatterer_->GetXRef(), &scatterer_->GetYRef(),
                                    &scatterer_->GetZRef(), &scatterer_->GetOccupancyRef()};
    for (int i = 0; i < 4; ++i) {
        RefinablePar* par = ParameterHolding(*scatterer_, *values[i]);
        if (par == nullptr) continue;
        // An existing field keeps its place and only changes parameter. If occupancy first gains a
        // parameter on a later call, its field is created then, and the true result tells the
        // caller to lay out again.
        if (parameterFields_[i] != nullptr) {
            parameterFields_[i]->ReplaceDeletedParameter(par);
            continue;
        }
        parameterFields_[i] = new WXFieldRefPar(this, labels[i], par, 50);
        parameterRow_->Add(parameterFields_[i], 0, wxALIGN_CENTER_VERTICAL);
        childList.Add(parameterFields_[i]);
        added = true;
    }
    return added;
}

} // namespace Tessera
