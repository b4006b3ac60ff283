/*
 * Keeps the radiation menu in one table, from which the menu is filled and a chosen id is turned
 * back into its item. Both directions read the id through RadiationMenuItemId, so they agree for
 * either window kind. The wavelength prompt checks the typed value before a caller gets it.
 */
#include "gui/data/RadiationMenu.h"

#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"

#include <cmath>
#include <cstdlib>

namespace Tessera {

namespace {

using A = RadiationAction;

// The order here is the menu order. Ids must stay unique within a column, since the lookup returns
// the first match.
constexpr std::array<RadiationMenuItem, 13> Items{{
    {124, 90, "Neutron", A::Neutron, ""},
    {123, 89, "X-Rays", A::XRay, ""},
    {125, 91, "Monochromatic Wavelength", A::Wavelength, ""},
    {126, 92, "X-Ray Tube Ag Ka12", A::Tube, "Ag"},
    {131, 97, "X-Ray Tube Ag Ka1", A::Tube, "AgA1"},
    {127, 93, "X-Ray Tube Mo Ka12", A::Tube, "Mo"},
    {132, 98, "X-Ray Tube Mo Ka1", A::Tube, "MoA1"},
    {128, 94, "X-Ray Tube Cu Ka12", A::Tube, "Cu"},
    {133, 99, "X-Ray Tube Cu Ka1", A::Tube, "CuA1"},
    {129, 95, "X-Ray Tube Fe Ka12", A::Tube, "Fe"},
    {134, 100, "X-Ray Tube Fe Ka1", A::Tube, "FeA1"},
    {130, 96, "X-Ray Tube Cr Ka12", A::Tube, "Cr"},
    {135, 101, "X-Ray Tube Cr Ka1", A::Tube, "CrA1"},
}};

// The limits of the radiation's "Wavelength" parameter, in Angstrom.
constexpr double MinWavelength = 0.05;
// The refusal message in AskWavelength spells out both limits, so change them together.
constexpr double MaxWavelength = 20.0;

} // namespace

const std::array<RadiationMenuItem, 13>& RadiationMenuItems()
{
    return Items;
}

int RadiationMenuItemId(const RadiationMenuItem& item, RadiationMenuColumn column)
{
    return column == RadiationMenuColumn::SingleCrystal ? item.singleCrystalId : item.powderId;
}

const RadiationMenuItem* FindRadiationMenuItem(int id, RadiationMenuColumn column)
{
    for (const RadiationMenuItem& item : Items) {
        // The loop variable must stay a reference: the returned pointer then refers to the static
        // table and remains valid.
        if (RadiationMenuItemId(item, column) == id) return &item;
    }
    return nullptr;
}

void AddRadiationMenuItems(WXCrystMenuBar& bar, int menuId, RadiationMenuColumn column)
{
    for (const RadiationMenuItem& item : Items) {
        bar.AddPopupItem(menuId, RadiationMenuItemId(item, column), item.text, "");
    }
}

std::optional<float> AskWavelength(wxWindow* parent)
{
    const auto text = CurrentPrompts().AskText(parent, "new Wavelength:",
                                               "Enter new Wavelength (Angstroems)", "1");
    if (!text) return std::nullopt;
    // Text that is not a number gives 0, which the lower limit refuses; text after a number is
    // ignored, so "1.54 A" reads as 1.54.
    const double lambda = std::strtod(text->c_str(), nullptr);
    // NaN would pass both comparisons, hence the separate finite test.
    if (!std::isfinite(lambda) || lambda < MinWavelength || lambda > MaxWavelength) {
        ReportBadInput(parent, FormatMessage(
                                   "Wavelength must be between 0.05 and 20 Angstroems (got: %g)",
                                   lambda));
        return std::nullopt;
    }
    return float(lambda);
}

} // namespace Tessera
