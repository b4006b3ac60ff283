#pragma once
// The "Radiation" menu of the data windows: one table of its items in menu
// order, with the item id of each window kind, and the one way an item acts
// on a data set's radiation.
#include "gui/data/CommandGuard.h"

#include <array>
#include <optional>
#include <string>

class wxWindow;

namespace Tessera {

class WXCrystMenuBar;

enum class RadiationAction { Neutron, XRay, Wavelength, Tube };

struct RadiationMenuItem {
    int singleCrystalId;
    int powderId;
    const char* text;
    RadiationAction action;
    // The tube line name for RadiationAction::Tube, else empty.
    const char* tubeName;
};

// Which id column a window uses.
enum class RadiationMenuColumn { SingleCrystal, Powder };

// The 13 items, in menu order.
const std::array<RadiationMenuItem, 13>& RadiationMenuItems();
int RadiationMenuItemId(const RadiationMenuItem& item, RadiationMenuColumn column);
// The item with this id in the column, or null.
const RadiationMenuItem* FindRadiationMenuItem(int id, RadiationMenuColumn column);
// Appends every item, in order, to the bar's menu `menuId` (no help text, not
// checkable).
void AddRadiationMenuItems(WXCrystMenuBar& bar, int menuId, RadiationMenuColumn column);

// The Kalpha2/Kalpha1 ratio every tube item sets.
inline constexpr float RadiationMenuTubeRatio = 0.5f;

// Asks for a monochromatic wavelength in Angstrom. Nothing on Cancel, and
// nothing, after a "Whooops" box naming it, for a value outside the
// wavelength's limits.
std::optional<float> AskWavelength(wxWindow* parent);

// Acts on `data` (a data set with SetRadiationType, SetWavelength and
// SetXRayTube) as the item says, library errors shown through the command
// guard. True when the radiation was set; false when the wavelength prompt
// was cancelled or refused, or the library raised.
template <class Data>
bool ApplyRadiationMenuItem(const RadiationMenuItem& item, wxWindow* parent, Data& data)
{
    switch (item.action) {
    case RadiationAction::Neutron:
        return RunGuarded(parent, [&] { data.SetRadiationType(0); });
    case RadiationAction::XRay:
        return RunGuarded(parent, [&] { data.SetRadiationType(1); });
    case RadiationAction::Wavelength: {
        const std::optional<float> lambda = AskWavelength(parent);
        return lambda && RunGuarded(parent, [&] { data.SetWavelength(*lambda); });
    }
    case RadiationAction::Tube:
        return RunGuarded(parent,
                          [&] { data.SetXRayTube(item.tubeName, RadiationMenuTubeRatio); });
    }
    return false;
}

} // namespace Tessera
