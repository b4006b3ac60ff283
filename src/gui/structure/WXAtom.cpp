/*
 * Adds to the scatterer window a button that shows and replaces an atom's scattering power. A
 * press lets the user choose from the crystal's registry, re-initialises the atom with its old
 * position and name, and then ties the fields to the new parameters.
 */
#include "gui/structure/WXAtom.h"

#include "gui/ChooseFromRegistry.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"

#include <wx/sizer.h>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXAtom, wxWindow)
    EVT_BUTTON(ID_ATOM_SCATTERING_POWER, WXAtom::OnChooseScatteringPower)
wxEND_EVENT_TABLE()

WXAtom::WXAtom(wxWindow* parent, Atom* atom) : WXScatterer(parent, atom), atom_(atom)
{
    powerButton_ = new WXFieldChoice(this, ID_ATOM_SCATTERING_POWER, "Scattering Power:", 80);
    childSizer->Add(powerButton_);
    childList.Add(powerButton_);
    ReadModel();
    Layout();
}

void WXAtom::RefreshControls()
{
    if (powerButton_ != nullptr) {
        const ScatteringPowerAtom* power = atom_->GetScatteringPower();
        powerButton_->SetValue(power == nullptr ? "Dummy" : power->GetName());
    }
    WXScatterer::RefreshControls();
}

void WXAtom::OnChooseScatteringPower(wxCommandEvent&)
{
    int index = 0;
    auto* power = dynamic_cast<ScatteringPowerAtom*>(
        ChooseFromRegistry(atom_->GetOwnerCrystal().GetScatteringPowerRegistry(), this,
                           "Choose a new Scattering Power", index, false));
    // A chosen power that is not a ScatteringPowerAtom also ends here, with the atom unchanged.
    if (power == nullptr) return;
    // A dummy's stored occupancy is 0: given a power it would scatter nothing.
    const float occupancy = atom_->IsDummy() ? 1.0f : atom_->GetOccupancy();
    const std::string name = atom_->GetName();
    // Init rebuilds the parameter list, deleting those the fields show.
    atom_->Init(atom_->GetX(), atom_->GetY(), atom_->GetZ(), name, power, occupancy);
    // The fields must be bound to the new parameters before ReadModel reads through them. A new
    // layout is needed only if fields were added.
    const bool added = BindParameterFields();
    ReadModel();
    if (added) Layout();
}

} // namespace Tessera
