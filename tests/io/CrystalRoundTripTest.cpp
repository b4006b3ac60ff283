// A crystal saved and loaded again is the same structure: the same
// components, symmetry, structure factors, anti-bump cost and parameters, and
// it writes the same text.
#include "CrystalElements.h"

#include "diffraction/AtomicStructure.h"
#include "diffraction/TestScatteringData.h"
#include "io/SaveFile.h"
#include "io/XmlText.h"
#include "model/Scatterer.h"
#include "model/ZPolyhedron.h"
#include "model/ZScatterer.h"

#include "support/ConsoleCapture.h"
#include "support/NewTopLevelObjects.h"
#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Writes a crystal as text, loads it into a new object and compares the two from several sides:
// component list, symmetry, parameters and computed structure factors. Values that pass through
// the text are mostly compared with a tolerance, because it carries a limited number of digits,
// while names, flags and symmetry must agree exactly. The helpers use ASSERT to stop before
// indexing lists of different lengths, but that only leaves the helper and not the test that
// called it. The lead sulphate test has no original to compare with after loading and checks one
// reflection against a fixed value.
constexpr float Wavelength = 1.5406f;

void ExpectSameComponents(const Crystal& original, const Crystal& loaded)
{
    const ScatteringComponentList& a = original.GetComponentList();
    const ScatteringComponentList& b = loaded.GetComponentList();
    ASSERT_EQ(a.GetComponentCount(), b.GetComponentCount());
    for (int i = 0; i < a.GetComponentCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a(i).x, b(i).x, 2e-6);
        EXPECT_NEAR(a(i).y, b(i).y, 2e-6);
        EXPECT_NEAR(a(i).z, b(i).z, 2e-6);
        EXPECT_NEAR(a(i).occupancy, b(i).occupancy, 1e-6);
        EXPECT_NEAR(a(i).dynamicalCorrection, b(i).dynamicalCorrection, 1e-6);
        // A power missing on one side only is a failure; the test after it keeps null pointers
        // from being followed. Names are compared because the two crystals own different power
        // objects.
        EXPECT_EQ(a(i).power == nullptr, b(i).power == nullptr);
        if (a(i).power != nullptr && b(i).power != nullptr) {
            EXPECT_EQ(a(i).power->GetName(), b(i).power->GetName());
        }
    }
}

void ExpectSameSymmetry(const SpaceGroup& a, const SpaceGroup& b)
{
    EXPECT_EQ(a.GetSymbol(), b.GetSymbol());
    const SymOpsRecord& x = a.GetOperations();
    const SymOpsRecord& y = b.GetOperations();
    // The counts must agree before the loops below index both arrays with them.
    ASSERT_EQ(x.translationCount, y.translationCount);
    ASSERT_EQ(x.operationCount, y.operationCount);
    EXPECT_EQ(x.inversionFlag, y.inversionFlag);
    for (int i = 0; i < x.translationCount; ++i) {
        EXPECT_TRUE(std::equal(x.translations[i], x.translations[i] + 3, y.translations[i]));
    }
    for (int i = 0; i < x.operationCount; ++i) {
        const SymOpsRecord::Operation& p = x.operations[i];
        const SymOpsRecord::Operation& q = y.operations[i];
        EXPECT_TRUE(std::equal(p.rotation, p.rotation + 9, q.rotation));
        EXPECT_TRUE(std::equal(p.translation, p.translation + 3, q.translation));
    }
}

// The tolerance is relative to the larger magnitude: for 95.7296 it is about 0.00096. Two zeros
// pass because of the <=, but zero against a tiny value does not.
bool SameTo6Digits(float a, float b) { return std::abs(a - b) <= 1e-5f * std::max(std::abs(a), std::abs(b)); }

// Every parameter of the object and of its sub-objects, in order.
void ExpectSameParameters(const RefinableObj& a, const RefinableObj& b)
{
    // The traces nest with the recursion, so a failure shows the path of object names down to the
    // parameter.
    SCOPED_TRACE(a.GetName());
    ASSERT_EQ(a.GetParameterCount(), b.GetParameterCount());
    for (long i = 0; i < a.GetParameterCount(); ++i) {
        const RefinablePar& p = a.GetPar(i);
        const RefinablePar& q = b.GetPar(i);
        SCOPED_TRACE(p.GetName());
        EXPECT_EQ(p.GetName(), q.GetName());
        // Display values are compared since they are the ones in the text, such as degrees for
        // angles.
        const float value = p.GetDisplayValue();
        EXPECT_TRUE(SameTo6Digits(value, q.GetDisplayValue())) << value << " " << q.GetDisplayValue();
        EXPECT_EQ(p.IsFixed(), q.IsFixed());
        EXPECT_EQ(p.HasLimits(), q.HasLimits());
        EXPECT_EQ(p.IsUsed(), q.IsUsed());
        EXPECT_TRUE(SameTo6Digits(p.GetDisplayMin(), q.GetDisplayMin()));
        EXPECT_TRUE(SameTo6Digits(p.GetDisplayMax(), q.GetDisplayMax()));
    }
    ASSERT_EQ(a.GetSubObjects().GetCount(), b.GetSubObjects().GetCount());
    for (long i = 0; i < a.GetSubObjects().GetCount(); ++i) {
        // The polyhedron passes here against a plain molecule, because both report the type name
        // "ZScatterer".
        EXPECT_EQ(a.GetSubObjects().Get(i)->GetObjectType(), b.GetSubObjects().Get(i)->GetObjectType());
        ExpectSameParameters(*a.GetSubObjects().Get(i), *b.GetSubObjects().Get(i));
    }
}

void ExpectSameStructureFactors(Crystal& original, Crystal& loaded)
{
    TestScatteringData a, b;
    for (TestScatteringData* data : {&a, &b}) {
        data->radiation.SetRadiationType(1);
        data->radiation.SetWavelength(Wavelength);
    }
    a.AttachCrystal(original);
    b.AttachCrystal(loaded);
    // The angle limit corresponds to sin(theta)/wavelength = 0.5: asin(0.7703) is about 0.879 rad.
    a.GenHKLFullSpace(std::asin(0.5f * Wavelength), false);
    ASSERT_GT(a.GetH().GetElementCount(), 1000);
    // Both use the list generated for the original, so index i means the same reflection on both
    // sides. A list made from the rounded cell could differ at the limit.
    b.SetHklList(a.GetH(), a.GetK(), a.GetL());
    const CrystVector<float>& re = a.GetStructureFactorReal();
    const CrystVector<float>& im = a.GetStructureFactorImag();
    const CrystVector<float>& re2 = b.GetStructureFactorReal();
    const CrystVector<float>& im2 = b.GetStructureFactorImag();
    ASSERT_EQ(re.GetElementCount(), re2.GetElementCount());
    // The worst difference is measured against the largest factor and not reflection by
    // reflection, since a weak one would turn rounding into a large relative error.
    double largest = 0, worst = 0;
    for (long i = 0; i < re.GetElementCount(); ++i) {
        largest = std::max(largest, std::abs(std::complex<double>(re(i), im(i))));
        worst = std::max(worst, std::abs(std::complex<double>(re(i) - re2(i), im(i) - im2(i))));
    }
    // Without this, two sets of zeros would pass the comparison below.
    EXPECT_GT(largest, 10);
    EXPECT_LE(worst, 1e-4 * largest);
}

} // namespace

TEST(CrystalRoundTrip, MixedCrystalComesBackTheSame)
{
    ConsoleCapture console;
    MixedCrystal mixed;
    NewTopLevelObjects made;
    Crystal& original = *mixed.crystal;

    // Collects the warnings of both writes, the one here and the one near the end, and is checked
    // after the second.
    XmlWarningCollector writing;
    const std::string text = WrittenElement(original);
    std::istringstream in(InRoot(text));
    const LoadResult result = LoadObjectsFromStream(in);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_EQ(made.crystals.Count(), 1);
    Crystal& loaded = *made.crystals.Created()[0];

    EXPECT_EQ(loaded.GetName(), "Mixed");
    ExpectSameSymmetry(original.GetSpaceGroup(), loaded.GetSpaceGroup());
    ExpectSameComponents(original, loaded);
    ExpectSameParameters(original, loaded);
    ExpectSameStructureFactors(original, loaded);
    const float cost = original.BumpMergeCost();
    // A cost of zero on both sides would make the next comparison meaningless.
    EXPECT_GT(cost, 0);
    EXPECT_NEAR(loaded.BumpMergeCost(), cost, 1e-5 * cost);

    const auto& n1 = dynamic_cast<const ScatteringPower&>(*loaded.GetScatteringPowerRegistry().Get("N1"));
    EXPECT_EQ(n1.GetRGBColour()[0], 0.2f);
    EXPECT_EQ(n1.GetRGBColour()[1], 0.4f);
    EXPECT_EQ(n1.GetRGBColour()[2], 0.6f);
    const Atom& dummy = dynamic_cast<const Atom&>(*loaded.GetScattererRegistry().Get("D"));
    EXPECT_TRUE(dummy.IsDummy());
    EXPECT_EQ(dummy.GetX(), 0.5f);
    EXPECT_NE(text.find("<Atom Name=\"D\" ScattPow=\"\">"), std::string::npos) << text;

    // A polyhedron comes back as the plain molecule it is built as.
    const Scatterer& octahedron = *loaded.GetScattererRegistry().Get("Oct");
    EXPECT_EQ(octahedron.GetObjectType(), "ZScatterer");
    // The type name cannot tell a polyhedron from a molecule, so the cast is what shows that the
    // loaded object is not a ZPolyhedron.
    EXPECT_EQ(dynamic_cast<const ZPolyhedron*>(&octahedron), nullptr);
    const auto& rows = dynamic_cast<const ZScatterer&>(octahedron).GetZAtomRegistry();
    const auto& originalRows =
        dynamic_cast<const ZScatterer&>(*original.GetScattererRegistry().Get("Oct")).GetZAtomRegistry();
    // The octahedron has seven rows: the central atom and six corners.
    ASSERT_EQ(rows.GetCount(), 7);
    ASSERT_EQ(rows.GetCount(), originalRows.GetCount());
    for (long i = 0; i < rows.GetCount(); ++i) {
        const ZAtom& row = *rows.Get(i);
        const ZAtom& originalRow = *originalRows.Get(i);
        EXPECT_EQ(row.GetName(), originalRow.GetName());
        EXPECT_EQ(row.GetScatteringPower()->GetName(), originalRow.GetScatteringPower()->GetName());
        EXPECT_EQ(row.GetBondAtom(), originalRow.GetBondAtom());
        EXPECT_EQ(row.GetAngleAtom(), originalRow.GetAngleAtom());
        EXPECT_EQ(row.GetDihedAtom(), originalRow.GetDihedAtom());
    }

    // Neither is saved: the option and the merge flag come back as a new
    // crystal and the three-argument setter have them.
    EXPECT_EQ(loaded.GetOptionList().Get("Display Enantiomer")->GetChoice(), 0);
    // Iron is index 26 and carbon 6; MixedCrystal sets this flag to true explicitly.
    EXPECT_TRUE(original.GetAntiBumpMergeForTest()(26, 6));
    EXPECT_FALSE(loaded.GetAntiBumpMergeForTest()(26, 6));

    // Values rounded by the first write must come out as the same digits in the second. The option
    // and merge flag that differ do not show, as they are not in the text.
    EXPECT_EQ(WrittenElement(loaded), text);
    EXPECT_TRUE(writing.Take().empty());
}

TEST(CrystalRoundTrip, LeadSulphateKeepsItsPublishedStructureFactor)
{
    ConsoleCapture console;
    NewTopLevelObjects made;
    auto structure = std::make_unique<AtomicStructure>(PbSO4);
    ASSERT_TRUE(SaveAllObjectsToXML("PbSO4.xml").ok);
    // The original is destroyed before loading, so the single crystal counted below is the loaded
    // one.
    structure.reset();
    const LoadResult result = LoadAllObjectsFromXML("PbSO4.xml");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(made.crystals.Count(), 1);

    TestScatteringData data;
    data.radiation.SetRadiationType(1);
    data.radiation.SetWavelength(Wavelength);
    data.AttachCrystal(*made.crystals.Created()[0]);
    // One reflection, (2, 1, 0), given as three vectors of one element each; its result is at
    // index 0.
    data.SetHklList(VectorFromList({2}), VectorFromList({1}), VectorFromList({0}));
    const std::complex<double> f(data.GetStructureFactorReal()(0), data.GetStructureFactorImag()(0));
    const std::complex<double> published(-229.4313, -26.0477);
    // The complex values are compared, so the phase counts as well as the size. With a magnitude
    // of about 230.9, the allowed difference is about 0.023.
    EXPECT_LE(std::abs(f - published), 1e-4 * std::abs(published)) << f;
}
