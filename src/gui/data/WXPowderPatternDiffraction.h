#pragma once
// The windows of a crystalline phase of a powder pattern: the phase window
// (crystal, profile, global temperature factor, reflection listing), the
// window of its March-Dollase texture, and one row per texture phase.
#include "gui/WXCrystObjBasic.h"
#include "gui/WXCrystObjBasicList.h"
#include "gui/WXRefinableObj.h"

class wxBoxSizer;

namespace Tessera {

class PowderPatternDiffraction;
class TextureMarchDollase;
class TexturePhaseMarchDollase;
class WXFieldChoice;

enum PowderPhaseWindowId : int {
    ID_PHASE_MENU_OBJECT = 27,
    ID_PHASE_CHOOSE_CRYSTAL = 105,
    ID_PHASE_MENU_SAVE_HKL_FCALC = 106,
    ID_TEXTURE_MENU_PHASES = 27,
    ID_TEXTURE_MENU_ADD_PHASE = 108,
};

class WXPowderPatternDiffraction : public WXRefinableObj {
public:
    WXPowderPatternDiffraction(wxWindow* parent, PowderPatternDiffraction* phase);

    // The crystal's name on the crystal button while the phase has one.
    void RefreshControls() override;

private:
    void AddProfileFields();
    void OnChooseCrystal(wxCommandEvent& event);
    void OnMenuWriteHklFcalc(wxCommandEvent& event);

    PowderPatternDiffraction* phase_;
    WXFieldChoice* crystalField_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Built by the phase window itself: the texture keeps no pointer to it, and it
// is refreshed through the phase window's child list.
class WXTextureMarchDollase : public WXRefinableObj {
public:
    WXTextureMarchDollase(wxWindow* parent, TextureMarchDollase* texture);

private:
    void OnMenuAddPhase(wxCommandEvent& event);

    TextureMarchDollase* texture_;

    wxDECLARE_EVENT_TABLE();
};

// One texture phase: a row of its five values, which are parameters of the
// owning texture. No title, menu or name.
class WXTexturePhaseMarchDollase : public WXCrystObjBasic {
public:
    WXTexturePhaseMarchDollase(wxWindow* parent, TexturePhaseMarchDollase* phase,
                               TextureMarchDollase* texture);
    // Tells the phase; the fields go with the window.
    ~WXTexturePhaseMarchDollase() override;

    void ReadModel() override;
    void RefreshControls() override;
    // Fits the row to its fields, then pushes its size into the parent and
    // lays the parent out.
    bool Layout() override;

private:
    TexturePhaseMarchDollase* phase_;
    WXCrystObjBasicList childList_;
    wxBoxSizer* sizer_;
    // Fitting sends size events, which the toolkit answers with a Layout.
    bool inLayout_ = false;
};

} // namespace Tessera
