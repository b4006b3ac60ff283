#pragma once
// The window of one Z-matrix row, one line: the row's name, a button with its
// scattering power, and the bond length, bond angle and dihedral angle that
// the row's place in the matrix gives it. The labels name the reference rows
// as they were when the window was built. It binds only its button, and is
// refreshed by the molecule window above it.
#include "gui/WXCrystObjBasic.h"
#include "gui/WXCrystObjBasicList.h"

class wxBoxSizer;

namespace Tessera {

class RefinableObj;
class WXFieldChoice;
class WXFieldRefPar;
class WXFieldString;
class ZAtom;

enum ZAtomWindowId : int {
    ID_ZATOM_NAME = 60,
    ID_ZATOM_SCATTERING_POWER = 61,
};

class WXZAtom : public WXCrystObjBasic {
public:
    WXZAtom(wxWindow* parent, ZAtom* row);
    // Tells the row it has no window any more.
    ~WXZAtom() override;

    // Climbs like a titled panel: fits the row, then the parent.
    bool Layout() override;
    // The children's copy only; the molecule window's refresh shows it.
    void ReadModel() override;
    // The name, the children, then the power's name ("Dummy" without one).
    void RefreshControls() override;

    WXFieldString* GetNameField() const { return nameField_; }
    WXFieldChoice* GetPowerButton() const { return powerButton_; }
    // Bond length, bond angle, dihedral angle; null where the row has none.
    WXFieldRefPar* GetParameterField(int i) const { return parameterFields_[i]; }

protected:
    // Any kind of power of the molecule's crystal; committing first.
    void OnChooseScatteringPower(wxCommandEvent& event);

private:
    ZAtom* row_;
    wxBoxSizer* rowSizer_;
    WXFieldString* nameField_ = nullptr;
    WXFieldChoice* powerButton_ = nullptr;
    WXFieldRefPar* parameterFields_[3] = {};
    WXCrystObjBasicList childList_;
    bool inLayout_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
