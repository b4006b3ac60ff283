// The crystal window's commands that add an atom, a Z-matrix molecule or a
// coordination polyhedron at the origin of the cell.
#include "gui/structure/WXCrystal.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZPolyhedron.h"

#include <cstdlib>

namespace Tessera {

namespace {

// The polyhedron type each menu item builds, from "Add Tetrahedron" (48) on.
constexpr long PolyhedronTypeOfItem[] = {0, 1, 10, 2, 3, 4, 7, 9};

} // namespace

void WXCrystal::OnMenuNewScatterer(wxCommandEvent& event)
{
    // Committed first, whatever the user answers afterwards.
    CommitPendingInput();
    ObjRegistry<ScatteringPower>& powers = crystal_->GetScatteringPowerRegistry();
    int index = 0;
    Scatterer* made = nullptr;
    const int id = event.GetId();
    if (id == ID_CRYSTAL_MENU_ADD_ATOM) {
        auto* power = dynamic_cast<ScatteringPowerAtom*>(
            ChooseFromRegistry(powers, this, "Choose an atom type (ScatteringPower):", index));
        if (power == nullptr) return;
        made = new Atom(0, 0, 0, "Change Me!", power);
    } else if (id == ID_CRYSTAL_MENU_ADD_ZSCATTERER) {
        made = new ZScatterer("Change Me!", *crystal_, 0, 0, 0, 0, 0, 0);
    } else {
        ScatteringPower* central =
            ChooseFromRegistry(powers, this, "Central atom type (ScatteringPower):", index);
        if (central == nullptr) return;
        ScatteringPower* corner =
            ChooseFromRegistry(powers, this, "Corner atom type (ScatteringPower):", index);
        if (corner == nullptr) return;
        const auto text =
            CurrentPrompts().AskText(this, "Bond length", "Enter bond length (Angstroems)", "1");
        if (!text) return;
        // A length that is no positive number is refused by the polyhedron.
        made = new ZPolyhedron(PolyhedronTypeOfItem[id - ID_CRYSTAL_MENU_ADD_TETRAHEDRON], *crystal_,
                               0, 0, 0, "Change Me!", *central, *corner,
                               float(std::strtod(text->c_str(), nullptr)), 1.0f, 0, 0, 0);
    }
    crystal_->AddScatterer(made);
    ReadModel();
}

} // namespace Tessera
