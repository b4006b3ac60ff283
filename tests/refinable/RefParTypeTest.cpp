/*
 * Checks the tree of parameter types: the names, the parents and BelongsTo, which holds for a type
 * itself and for its ancestors but not for its descendants. One table pins down the whole tree,
 * and the other tests single out relations where a wrong parent would be easy to miss. The shape
 * matters because calls such as SetFixedByType choose parameters by ancestry, so moving a node
 * changes which parameters they reach.
 */
#include "refinable/RefParType.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Tessera;

TEST(RefParType, TreeHasTheExactNamesAndParents)
{
    // The parent is kept as a pointer so that it can be compared by identity; it is null for the
    // root alone.
    struct Node {
        const RefParType* node;
        const char* name;
        const RefParType* parent;
    };
    // The names are compared character by character, including the space at the end of "Dihedral
    // Angles " and the uneven use of plurals. Tidying one of them makes the test fail.
    const Node tree[] = {
        {ParTypeRoot, "Tessera++", nullptr},
        {ParTypeScatterer, "Scatterer", ParTypeRoot},
        {ParTypeTranslation, "Translation", ParTypeScatterer},
        {ParTypeTranslationX, "Translation along X", ParTypeTranslation},
        {ParTypeTranslationY, "Translation along Y", ParTypeTranslation},
        {ParTypeTranslationZ, "Translation along Z", ParTypeTranslation},
        {ParTypeOrientation, "Orientation", ParTypeScatterer},
        {ParTypeConformation, "Conformation", ParTypeScatterer},
        {ParTypeBondLength, "BondLengths", ParTypeConformation},
        {ParTypeBondAngle, "Bond Angles", ParTypeConformation},
        {ParTypeDihedralAngle, "Dihedral Angles ", ParTypeConformation},
        {ParTypeOrthX, "Orth. X coordinates", ParTypeScatterer},
        {ParTypeOrthY, "Orth. Y coordinates", ParTypeScatterer},
        {ParTypeOrthZ, "Orth. Z coordinates", ParTypeScatterer},
        {ParTypeOccupancy, "Occupancy", ParTypeScatterer},
        {ParTypeScatteringPower, "Scattering Power", ParTypeRoot},
        {ParTypeResonantScattering, "Resonant Scatt.", ParTypeScatteringPower},
        {ParTypeTemperature, "Temperature", ParTypeScatteringPower},
        {ParTypeIsotropic, "Isotropic", ParTypeTemperature},
        {ParTypeAnisotropic, "Anisotropic", ParTypeIsotropic},
        {ParTypeCrystal, "Crystal", ParTypeRoot},
        {ParTypeUnitCell, "Unit Cell", ParTypeCrystal},
        {ParTypeCellLength, "Length", ParTypeUnitCell},
        {ParTypeCellAngle, "Angle", ParTypeUnitCell},
        {ParTypeScatteringData, "Scattering Data", ParTypeRoot},
        {ParTypeScaleFactor, "Scale Factor", ParTypeRoot},
        {ParTypeProfile, "Profile", ParTypeScatteringData},
        {ParTypeProfileType, "Type", ParTypeProfile},
        {ParTypeProfileWidth, "Width", ParTypeProfile},
        {ParTypeProfileAsymmetry, "Asymmetry", ParTypeProfile},
        {ParTypeCorrection, "Correction", ParTypeScatteringData},
        {ParTypeIntensityCorrection, "Intensities", ParTypeCorrection},
        {ParTypeAbsorption, "Absorption", ParTypeIntensityCorrection},
        {ParTypePolarization, "Polarization", ParTypeIntensityCorrection},
        {ParTypeExtinction, "Extinction", ParTypeIntensityCorrection},
        {ParTypeReflectionPosition, "Reflections Positions", ParTypeCorrection},
        {ParTypeBackground, "Background", ParTypeScatteringData},
        {ParTypeRadiation, "Radiation", ParTypeRoot},
        {ParTypeWavelength, "Wavelength", ParTypeRadiation},
    };
    // A type added to the table or taken from it needs a new count here, so a row cannot vanish
    // unnoticed.
    ASSERT_EQ(std::size(tree), 39u);
    for (const Node& expected : tree) {
        // Stops the test at a null node, because the lines below dereference it.
        ASSERT_NE(expected.node, nullptr) << expected.name;
        // Building a string makes this a comparison of texts rather than of addresses.
        EXPECT_EQ(std::string(expected.node->GetName()), expected.name);
        EXPECT_EQ(expected.node->GetParent(), expected.parent) << expected.name;
        EXPECT_TRUE(expected.node->BelongsTo(expected.node)) << expected.name;
        // Following the parents must end at the root from every node, as in Wavelength, Radiation,
        // Tessera++.
        EXPECT_TRUE(expected.node->BelongsTo(ParTypeRoot)) << expected.name;
    }
    // Types are compared by address, so every node must be a node of its own.
    std::set<const RefParType*> distinct;
    for (const Node& entry : tree) distinct.insert(entry.node);
    // The set drops repeated addresses, so two types that shared one node would leave 38 entries
    // instead of 39.
    EXPECT_EQ(distinct.size(), std::size(tree));
}

TEST(RefParType, AnisotropicLiesBelowIsotropic)
{
    // These are all the steps upward from Anisotropic. A call for Isotropic therefore covers
    // anisotropic parameters too, while a call for Anisotropic leaves the isotropic ones alone.
    for (const RefParType* ancestor :
         {ParTypeIsotropic, ParTypeTemperature, ParTypeScatteringPower, ParTypeRoot}) {
        EXPECT_TRUE(ParTypeAnisotropic->BelongsTo(ancestor)) << ancestor->GetName();
    }
    EXPECT_FALSE(ParTypeIsotropic->BelongsTo(ParTypeAnisotropic));
}

TEST(RefParType, ScaleFactorAndRadiationStayOutsideScatteringData)
{
    // The scale factor hangs directly on the root and the wavelength hangs on Radiation, so fixing
    // everything under Scattering Data leaves both free.
    EXPECT_FALSE(ParTypeScaleFactor->BelongsTo(ParTypeScatteringData));
    EXPECT_FALSE(ParTypeWavelength->BelongsTo(ParTypeScatteringData));
}

TEST(RefParType, ReflectionPositionsAreACorrectionButNoIntensityCorrection)
{
    EXPECT_TRUE(ParTypeReflectionPosition->BelongsTo(ParTypeCorrection));
    // Reflections Positions and Intensities are siblings under Correction, so a choice of
    // intensity corrections must not include positions.
    EXPECT_FALSE(ParTypeReflectionPosition->BelongsTo(ParTypeIntensityCorrection));
}

TEST(RefParType, RootBelongsOnlyToItself)
{
    EXPECT_TRUE(ParTypeRoot->BelongsTo(ParTypeRoot));
    // The sample mixes direct children of the root with deeper nodes, since the answer must be no
    // at any depth.
    for (const RefParType* other : {ParTypeScatterer, ParTypeCrystal, ParTypeRadiation,
                                    ParTypeWavelength, ParTypeAnisotropic}) {
        EXPECT_FALSE(ParTypeRoot->BelongsTo(other)) << other->GetName();
    }
    // The root's own parent is null, so a search that compared before checking for the end would
    // wrongly find a match here.
    EXPECT_FALSE(ParTypeRoot->BelongsTo(nullptr));
}
