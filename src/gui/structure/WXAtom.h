#pragma once
// The window of an atom: the scatterer window and a button that shows the
// atom's scattering power and gives it another one. Its event table binds
// that button only, so its refresh requests climb to the crystal window.
#include "gui/structure/WXScatterer.h"

namespace Tessera {

class Atom;
class WXFieldChoice;

enum AtomWindowId : int {
    ID_ATOM_SCATTERING_POWER = 37,
};

class WXAtom : public WXScatterer {
public:
    WXAtom(wxWindow* parent, Atom* atom);

    // The power's name ("Dummy" without one) on the button, then the rest.
    void RefreshControls() override;

    WXFieldChoice* GetPowerButton() const { return powerButton_; }

protected:
    // Asks for another atomic power of the crystal and re-initialises the
    // atom with it; commits nothing first.
    void OnChooseScatteringPower(wxCommandEvent& event);

private:
    Atom* atom_;
    WXFieldChoice* powerButton_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
