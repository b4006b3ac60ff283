#pragma once
// The window of a Z-matrix molecule (and of every polyhedron): the scatterer
// window with the three orientation angles, the menus that add rows, limit
// the conformation, move the pivot and read or write a Fenske-Hall file, and
// below them one row window per Z-matrix row. Its event table binds only its
// own commands and the shared fix, unfix and randomize items, so its refresh
// requests climb to the crystal window, whose refresh covers the rows.
#include "gui/structure/WXScatterer.h"

namespace Tessera {

class ZAtom;
class ZScatterer;
template <class T>
class WXRegistry;

enum ZScattererWindowId : int {
    ID_ZSCATTERER_MENU_PARAMETERS = 30,
    ID_ZSCATTERER_MENU_ATOM = 65,
    ID_ZSCATTERER_MENU_ADD_ZATOM = 66,
    ID_ZSCATTERER_MENU_CHANGE_PIVOT = 67,
    ID_ZSCATTERER_MENU_LIMITS_BOND_LENGTH = 68,
    ID_ZSCATTERER_MENU_LIMITS_BOND_ANGLE = 69,
    ID_ZSCATTERER_MENU_LIMITS_DIHEDRAL_ANGLE = 70,
    ID_ZSCATTERER_MENU_FILE = 71,
    ID_ZSCATTERER_MENU_IMPORT_FHZ = 72,
    ID_ZSCATTERER_MENU_EXPORT_FHZ = 73,
};

class WXZScatterer : public WXScatterer {
public:
    WXZScatterer(wxWindow* parent, ZScatterer* scatterer);

    // "Phi:", "Chi:", "Psi:" in that order.
    WXFieldRefPar* GetOrientationField(int i) const { return orientationFields_[i]; }
    // Null without a registry window hook.
    WXRegistry<ZAtom>* GetRowListWindow() const { return rowList_; }

protected:
    void OnMenuAddZAtom(wxCommandEvent& event);
    void OnMenuChangePivotAtom(wxCommandEvent& event);
    // The event's id picks the parameter type.
    void OnMenuSetRelativeLimits(wxCommandEvent& event);
    // Raises when the file cannot be opened; the importer checks the whole
    // file before it adds anything.
    void OnMenuImportZMatrix(wxCommandEvent& event);
    // Writes the file only once the whole listing is made, so that a refused
    // export leaves an existing file as it was.
    void OnMenuExportZMatrix(wxCommandEvent& event);

private:
    void AddMenus();
    void AddOrientationFields();

    ZScatterer* zscatterer_;
    WXFieldRefPar* orientationFields_[3] = {};
    WXRegistry<ZAtom>* rowList_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
