#pragma once
// The window of a powder pattern's interpolated background, with the command
// that imports its points from a file.
#include "gui/WXRefinableObj.h"

namespace Tessera {

class PowderPatternBackground;

enum PowderBackgroundWindowId : int {
    ID_BACKGROUND_MENU_OBJECT = 27,
    ID_BACKGROUND_MENU_IMPORT = 104,
};

class WXPowderPatternBackground : public WXRefinableObj {
public:
    WXPowderPatternBackground(wxWindow* parent, PowderPatternBackground* background);

private:
    // The points reach the plot with the pattern window's next ReadModel.
    void OnMenuImportBackground(wxCommandEvent& event);

    PowderPatternBackground* background_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
