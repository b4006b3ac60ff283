#pragma once
// The window of a crystal: its options, the six cell parameters, the space
// group, and the lists of its scattering powers and scatterers, each member in
// its own window. Its menus add and remove powers and scatterers, set anti-bump
// distances, fix, free or randomize the parameters and write a text report.
#include "gui/WXRefinableObj.h"

#include <atomic>
#include <memory>

namespace Tessera {

class Crystal;
class DisplayListHandover;
class WXFieldName;
class WXFieldRefPar;
class WXGLCrystalCanvas;

// The crystal window's own ids.
enum CrystalWindowId : int {
    ID_CRYSTAL_MENU_OBJECT = 27,
    ID_CRYSTAL_MENU_PARAMETERS = 30,
    ID_CRYSTAL_MENU_SAVE_CIF = 38, // bound to nothing that any menu offers
    ID_CRYSTAL_MENU_SAVE_TEXT = 39,
    ID_CRYSTAL_MENU_DISPLAY = 40,
    ID_CRYSTAL_MENU_DISPLAY_3D = 41,
    ID_CRYSTAL_MENU_SCATTERERS = 42,
    ID_CRYSTAL_MENU_ADD_ANTIBUMP = 43,
    ID_CRYSTAL_MENU_REMOVE_POWER = 44,
    ID_CRYSTAL_MENU_ADD_POWER_ATOM = 45,
    ID_CRYSTAL_MENU_ADD_ATOM = 46,
    ID_CRYSTAL_MENU_ADD_ZSCATTERER = 47,
    ID_CRYSTAL_MENU_ADD_TETRAHEDRON = 48,
    ID_CRYSTAL_MENU_ADD_OCTAHEDRON = 49,
    ID_CRYSTAL_MENU_ADD_TRIANGLE_PLANE = 50,
    ID_CRYSTAL_MENU_ADD_SQUARE_PLANE = 51,
    ID_CRYSTAL_MENU_ADD_CUBE = 52,
    ID_CRYSTAL_MENU_ADD_ANTIPRISM_TETRAGONAL = 53,
    ID_CRYSTAL_MENU_ADD_PRISM_TRIGONAL = 54,
    ID_CRYSTAL_MENU_ADD_ICOSAHEDRON = 55,
    ID_CRYSTAL_MENU_REMOVE_SCATTERER = 56,
    ID_CRYSTAL_SPACEGROUP = 57,
};

// Set by the GUI thread after each compile of a view's display list, cleared
// by a worker before it asks for one. The waits themselves go through each
// window's DisplayListHandover.
extern std::atomic<bool> CrystalDisplayListReady;

class WXCrystal : public WXRefinableObj {
public:
    WXCrystal(wxWindow* parent, Crystal* crystal);
    // Destroys an open 3-D view first, then ends every worker's wait for it.
    ~WXCrystal() override;

    // The fields' copy, then the display list brought up to date.
    void ReadModel() override;
    // The space-group symbol, the view's title, then the title and children.
    void RefreshControls() override;
    // Id 2 renames; id 57 rebuilds the space group from the typed symbol.
    bool OnNameFieldEdited(int fieldId) override;

    // Brings the 3-D view's display list up to date; nothing at all while no
    // view is open. On the GUI thread it commits the pending input and
    // compiles with the given box. A worker instead has the GUI thread compile
    // with the view's own limits and waits until that is done, the view closes
    // or the program is closing; it must hold no DisplayCacheGuard.
    void RebuildCrystalDisplayList(bool onlyIndependent, float xMin, float xMax, float yMin,
                                   float yMax, float zMin, float zMax);
    // The lock held while the list is compiled or replayed: waits until it is
    // free, takes it and returns the list's name.
    unsigned int LockDisplayList();
    void UnlockDisplayList();
    bool IsDisplayListLocked() const;
    // Called by the view's canvas as it goes.
    void ForgetCrystalView();
    WXGLCrystalCanvas* GetCrystalView() const { return crystalView_; }
    const std::shared_ptr<DisplayListHandover>& GetDisplayListHandover() const { return handover_; }

    Crystal& GetCrystal() const { return *crystal_; }
    WXFieldName* GetSpaceGroupField() const { return spaceGroupField_; }
    WXFieldRefPar* GetCellField(int i) const { return cellFields_[i]; }
    wxWindow* GetScattererListWindow() const { return scattererList_; }
    wxWindow* GetPowerListWindow() const { return powerList_; }

protected:
    void OnMenuWriteTextReport(wxCommandEvent& event);
    void OnMenuAddAntibumpDistance(wxCommandEvent& event);
    void OnMenuNewScatteringPowerAtom(wxCommandEvent& event);
    void OnMenuDeleteScatteringPower(wxCommandEvent& event);
    void OnMenuDeleteScatterer(wxCommandEvent& event);
    // Atoms, Z-matrix molecules and the eight polyhedra (ids 46 to 55).
    void OnMenuNewScatterer(wxCommandEvent& event);
    // Opens the 3-D view in a frame of its own; nothing when one is open.
    void OnMenuOpen3DView(wxCommandEvent& event);
    void OnMenuNoOp(wxCommandEvent& event);

private:
    void AddMenus();
    void AddCellFields();
    // GUI thread, view open: compiles the list with the given box.
    void CompileDisplayList(bool onlyIndependent, float xMin, float xMax, float yMin, float yMax,
                            float zMin, float zMax);
    // Worker: the hand-over of a compile to the GUI thread.
    void RequestCompileAndWait();

    Crystal* crystal_ = nullptr;
    WXFieldName* spaceGroupField_ = nullptr;
    wxWindow* scattererList_ = nullptr;
    wxWindow* powerList_ = nullptr;
    WXFieldRefPar* cellFields_[6] = {};
    // The OpenGL display list of the 3-D view: its name (0 until generated),
    // the lock held while it is compiled or replayed, and the open view.
    unsigned int displayListName_ = 0;
    std::atomic<bool> displayListLocked_{false};
    // The canvas of the open view; its parent is the view's frame.
    WXGLCrystalCanvas* crystalView_ = nullptr;
    // Shared with the workers that wait for a compile, so it outlives this window.
    std::shared_ptr<DisplayListHandover> handover_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
