#pragma once
// The window of a scatterer: the refinable-object window with the fractional
// position and the occupancy as parameter fields in one row. It keeps the
// refinable-object window's event table.
#include "gui/WXRefinableObj.h"

class wxBoxSizer;

namespace Tessera {

class Scatterer;
class WXFieldRefPar;

class WXScatterer : public WXRefinableObj {
public:
    WXScatterer(wxWindow* parent, Scatterer* scatterer);

    // "x:", "y:", "z:", "Occup:" in that order; null where the scatterer has
    // no such parameter (a dummy atom has no occupancy parameter).
    WXFieldRefPar* GetParameterField(int i) const { return parameterFields_[i]; }

protected:
    // Binds each field to the parameter that now holds its value, after the
    // scatterer rebuilt its parameter list (which deleted the old ones). A
    // parameter without a field yet gets one at the end of the row; returns
    // whether one did (the window then needs a layout).
    bool BindParameterFields();

private:
    Scatterer* scatterer_;
    wxBoxSizer* parameterRow_ = nullptr;
    WXFieldRefPar* parameterFields_[4] = {};
};

} // namespace Tessera
