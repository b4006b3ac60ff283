/*
 * Offers one command for an interpolated background: pick a file and let the model import its
 * points inside RunGuarded. A dismissed file dialog leaves the background as it was.
 */
#include "gui/data/WXPowderPatternBackground.h"

#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/data/CommandGuard.h"
#include "diffraction/PowderPatternBackground.h"

#include <wx/filedlg.h>

namespace Tessera {

// The import alone: the collapse button and refresh requests climb to the
// pattern window, whose refresh covers this one.
wxBEGIN_EVENT_TABLE(WXPowderPatternBackground, wxWindow)
    EVT_MENU(ID_BACKGROUND_MENU_IMPORT, WXPowderPatternBackground::OnMenuImportBackground)
wxEND_EVENT_TABLE()

WXPowderPatternBackground::WXPowderPatternBackground(wxWindow* parent, PowderPatternBackground* background)
    : WXRefinableObj(parent, background), background_(background)
{
    titleField->SetForegroundColour(wxColour(0, 255, 0));
    // This popup id equals that of the pattern window's Data popup, which is harmless in separate
    // menu bars. The item id must stay distinct, because command events this window does not
    // handle climb to the pattern window.
    menuBar->AddPopupMenu("Object", ID_BACKGROUND_MENU_OBJECT);
    menuBar->AddPopupItem(ID_BACKGROUND_MENU_OBJECT, ID_BACKGROUND_MENU_IMPORT, "Import", "");
    Layout();
}

void WXPowderPatternBackground::OnMenuImportBackground(wxCommandEvent&)
{
    const auto path = CurrentPrompts().AskFilePath(this, "Choose background file with 2Theta Ibackgd",
                                                   "*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (path) RunGuarded(this, [&] { background_->ImportUserBackground(*path); });
}

} // namespace Tessera
