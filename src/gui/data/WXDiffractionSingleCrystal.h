#pragma once
// The window of a single-crystal data set: the radiation row, the crystal it
// is computed from, the maximum sin(theta)/lambda, and the commands that
// import observed intensities, simulate a reflection list, write the observed
// and calculated intensities and set the radiation.
#include "gui/WXRefinableObj.h"

namespace Tessera {

class DiffractionDataSingleCrystal;
class WXFieldChoice;

enum SingleCrystalWindowId : int {
    ID_SINGLE_CRYSTAL_MENU_FILE = 27,
    ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC = 115,
    ID_SINGLE_CRYSTAL_MENU_SIMULATE = 116,
    ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS = 117,
    ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS_SIGMA = 118,
    ID_SINGLE_CRYSTAL_MENU_IMPORT_JANA_M91 = 119,
    ID_SINGLE_CRYSTAL_MENU_RADIATION = 122,
    // The radiation items take 123 to 135 (RadiationMenu.h).
    ID_SINGLE_CRYSTAL_MENU_RADIATION_FIRST = 123,
    ID_SINGLE_CRYSTAL_MENU_RADIATION_LAST = 135,
    ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON = 136,
};

class WXDiffractionSingleCrystal : public WXRefinableObj {
public:
    WXDiffractionSingleCrystal(wxWindow* parent, DiffractionDataSingleCrystal* data);

    // The attached crystal's name on the crystal button ("Crystal:" without
    // one), then the refinable-object refresh.
    void RefreshControls() override;

    void OnMenuWriteHklText(wxCommandEvent& event);
    void OnMenuSimulationMode(wxCommandEvent& event);
    // The event's id selects the format; "Import Jana M91" does nothing.
    void OnMenuImportHkl(wxCommandEvent& event);
    void OnMenuChangeRadiation(wxCommandEvent& event);
    void OnChooseCrystal(wxCommandEvent& event);

private:
    DiffractionDataSingleCrystal* data;
    WXFieldChoice* crystalButton = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The window factory installed for every single-crystal data set.
WindowPeer* MakeSingleCrystalWindow(wxWindow* parent, DiffractionDataSingleCrystal* data);

} // namespace Tessera
