/*
 * Builds the category tree as static nodes that point to their parents, and exports one public
 * pointer per node. A by-type operation hands such a pointer to BelongsTo(), which climbs from a
 * parameter's own node towards the root. Links run only upwards, so a node knows nothing of its
 * children. A new category needs its node in the tree, its exported pointer further down, and the
 * extern declaration in the header.
 */
#include "refinable/RefParType.h"

namespace Tessera {

// Climbs the parent links until it meets the address of type or passes the root. For translationX
// it can visit translationX, translation, scatterer and root, so it is true for ParTypeScatterer
// and false for ParTypeOrientation. A null type matches nothing and gives false.
bool RefParType::BelongsTo(const RefParType* type) const
{
    for (const RefParType* node = this; node != nullptr; node = node->parent_) {
        if (node == type) return true;
    }
    return false;
}

// The whole tree lives here, in creation order, every parent before its
// children. Constant initialisation makes it independent of the order in which
// the modules of the library are initialised.
namespace {
// constinit makes the compiler reject a node whose construction would need code at start-up; the
// parent addresses are constants, so the constexpr constructors meet it.
constinit const RefParType root("Tessera++");

constinit const RefParType scatterer(&root, "Scatterer");
constinit const RefParType translation(&scatterer, "Translation");
constinit const RefParType translationX(&translation, "Translation along X");
constinit const RefParType translationY(&translation, "Translation along Y");
constinit const RefParType translationZ(&translation, "Translation along Z");
constinit const RefParType orientation(&scatterer, "Orientation");
constinit const RefParType conformation(&scatterer, "Conformation");
constinit const RefParType bondLength(&conformation, "BondLengths");
constinit const RefParType bondAngle(&conformation, "Bond Angles");
constinit const RefParType dihedralAngle(&conformation, "Dihedral Angles ");
// The three Orth. nodes hang directly below scatterer, so an operation on ParTypeTranslation does
// not reach them.
constinit const RefParType orthX(&scatterer, "Orth. X coordinates");
constinit const RefParType orthY(&scatterer, "Orth. Y coordinates");
constinit const RefParType orthZ(&scatterer, "Orth. Z coordinates");
constinit const RefParType occupancy(&scatterer, "Occupancy");

constinit const RefParType scatteringPower(&root, "Scattering Power");
constinit const RefParType resonantScattering(&scatteringPower, "Resonant Scatt.");
constinit const RefParType temperature(&scatteringPower, "Temperature");
constinit const RefParType isotropic(&temperature, "Isotropic");
// Lies below isotropic, not beside it: an operation on ParTypeIsotropic reaches these parameters
// too, while one on ParTypeAnisotropic leaves the isotropic ones alone.
constinit const RefParType anisotropic(&isotropic, "Anisotropic");

constinit const RefParType crystal(&root, "Crystal");
constinit const RefParType unitCell(&crystal, "Unit Cell");
constinit const RefParType cellLength(&unitCell, "Length");
constinit const RefParType cellAngle(&unitCell, "Angle");

constinit const RefParType scatteringData(&root, "Scattering Data");
// A child of root, so operations on ParTypeScatteringData pass it by; it takes ParTypeScaleFactor
// or ParTypeRoot to reach it.
constinit const RefParType scaleFactor(&root, "Scale Factor");
constinit const RefParType profile(&scatteringData, "Profile");
constinit const RefParType profileType(&profile, "Type");
constinit const RefParType profileWidth(&profile, "Width");
constinit const RefParType profileAsymmetry(&profile, "Asymmetry");
constinit const RefParType correction(&scatteringData, "Correction");
constinit const RefParType intensityCorrection(&correction, "Intensities");
// Three levels below scatteringData: an operation on ParTypeIntensityCorrection, ParTypeCorrection
// or ParTypeScatteringData includes this node and the two after it.
constinit const RefParType absorption(&intensityCorrection, "Absorption");
constinit const RefParType polarization(&intensityCorrection, "Polarization");
constinit const RefParType extinction(&intensityCorrection, "Extinction");
constinit const RefParType reflectionPosition(&correction, "Reflections Positions");
constinit const RefParType background(&scatteringData, "Background");
// Stands beside scatteringData, so fixing that branch leaves the wavelength as it was.
constinit const RefParType radiation(&root, "Radiation");
constinit const RefParType wavelength(&radiation, "Wavelength");
} // namespace

// A const object at namespace scope has internal linkage unless it was declared extern first; the
// header's declarations, included above, are what make these pointers visible to other modules.
// Pointer and node are both const, so neither can be changed at run time.
constinit const RefParType* const ParTypeRoot = &root;
constinit const RefParType* const ParTypeScatterer = &scatterer;
constinit const RefParType* const ParTypeTranslation = &translation;
constinit const RefParType* const ParTypeTranslationX = &translationX;
constinit const RefParType* const ParTypeTranslationY = &translationY;
constinit const RefParType* const ParTypeTranslationZ = &translationZ;
constinit const RefParType* const ParTypeOrientation = &orientation;
constinit const RefParType* const ParTypeConformation = &conformation;
constinit const RefParType* const ParTypeBondLength = &bondLength;
constinit const RefParType* const ParTypeBondAngle = &bondAngle;
constinit const RefParType* const ParTypeDihedralAngle = &dihedralAngle;
constinit const RefParType* const ParTypeOrthX = &orthX;
constinit const RefParType* const ParTypeOrthY = &orthY;
constinit const RefParType* const ParTypeOrthZ = &orthZ;
constinit const RefParType* const ParTypeOccupancy = &occupancy;
constinit const RefParType* const ParTypeScatteringPower = &scatteringPower;
constinit const RefParType* const ParTypeResonantScattering = &resonantScattering;
constinit const RefParType* const ParTypeTemperature = &temperature;
constinit const RefParType* const ParTypeIsotropic = &isotropic;
constinit const RefParType* const ParTypeAnisotropic = &anisotropic;
constinit const RefParType* const ParTypeCrystal = &crystal;
constinit const RefParType* const ParTypeUnitCell = &unitCell;
constinit const RefParType* const ParTypeCellLength = &cellLength;
constinit const RefParType* const ParTypeCellAngle = &cellAngle;
constinit const RefParType* const ParTypeScatteringData = &scatteringData;
constinit const RefParType* const ParTypeScaleFactor = &scaleFactor;
constinit const RefParType* const ParTypeProfile = &profile;
constinit const RefParType* const ParTypeProfileType = &profileType;
constinit const RefParType* const ParTypeProfileWidth = &profileWidth;
constinit const RefParType* const ParTypeProfileAsymmetry = &profileAsymmetry;
constinit const RefParType* const ParTypeCorrection = &correction;
constinit const RefParType* const ParTypeIntensityCorrection = &intensityCorrection;
constinit const RefParType* const ParTypeAbsorption = &absorption;
constinit const RefParType* const ParTypePolarization = &polarization;
constinit const RefParType* const ParTypeExtinction = &extinction;
constinit const RefParType* const ParTypeReflectionPosition = &reflectionPosition;
constinit const RefParType* const ParTypeBackground = &background;
constinit const RefParType* const ParTypeRadiation = &radiation;
constinit const RefParType* const ParTypeWavelength = &wavelength;

} // namespace Tessera
