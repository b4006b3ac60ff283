// The ZScatterer element of a Z-matrix molecule: its seven values, its rows
// with their references by name, and the pivot row.
#include "CrystalElements.h"

#include "io/XmlText.h"
#include "model/ZScatterer.h"
#include "refinable/TesseraException.h"

#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Reports success without writing a file; the fixture installs it for each test, so that no
// emergency save happens.
bool NoEmergencySave() { return true; }

// Holds a crystal with one scattering power, "C1", to write from, and a second crystal, reloaded_,
// to read into. The save function is declared first and so goes last, after both crystals are
// destroyed.
class ZScattererElement : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so carbon_ already points to its object
    // although it is declared below crystal_.
    ZScattererElement() { crystal_.AddScatteringPower(carbon_); }

    // A molecule of the crystal, owned by it.
    ZScatterer& AddMolecule(const std::string& name)
    {
        auto* molecule = new ZScatterer(name, crystal_, 0.1f, 0.2f, 0.3f, 0, 0, 0);
        crystal_.AddScatterer(molecule);
        return *molecule;
    }

    // The crystal's element read back into a new crystal.
    Crystal& Reloaded()
    {
        // Replacing reloaded_ deletes the crystal of an earlier call, so references into that one
        // end here.
        reloaded_ = std::make_unique<Crystal>();
        EXPECT_TRUE(ReadElement(*reloaded_, WrittenElement(crystal_)));
        return *reloaded_;
    }

    // Reads rows, given as the body of a ZScatterer element, into a new
    // crystal holding the power "C1".
    ZScatterer& ReadRows(const std::string& rows)
    {
        reloaded_ = std::make_unique<Crystal>();
        EXPECT_TRUE(ReadElement(*reloaded_, "<Crystal><ScatteringPowerAtom Name=\"C1\" Symbol=\"C\"/>"
                                            "<ZScatterer Name=\"m\">" + rows + "</ZScatterer></Crystal>"));
        return dynamic_cast<ZScatterer&>(reloaded_->GetScatterer(0));
    }

    // Gives the message of the exception that reading the rows throws; "no error" makes a missing
    // exception show up in the comparison. reloaded_ keeps the crystal of the failed read, which
    // the caller can then inspect.
    std::string ReadError(const std::string& rows)
    {
        try {
            ReadRows(rows);
        } catch (const TesseraException& e) {
            return e.Message();
        }
        return "no error";
    }

    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;
    Crystal crystal_;
    ScatteringPowerAtom* carbon_ = new ScatteringPowerAtom("C1", "C", 1);
    std::unique_ptr<Crystal> reloaded_;
};

long Count(const std::string& text, const std::string& what)
{
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST_F(ZScattererElement, AMoleculeWithoutRowsHasOnlyItsSevenValues)
{
    ZScatterer& molecule = AddMolecule("empty");
    const std::string text = WrittenElement(molecule, 2);
    EXPECT_EQ(Count(text, "<Par "), 7);
    EXPECT_EQ(Count(text, "<ZAtom"), 0);
    EXPECT_EQ(Count(text, "<PivotAtom"), 0);
    // Indent level 2 gives four spaces. The 32 characters are the whole start tag with its line
    // end and the first two blanks of the next line.
    EXPECT_EQ(text.substr(0, 32), "    <ZScatterer Name=\"empty\">\n  ");
    EXPECT_NE(text.find("Name=\"Occup\">1</Par>\n"), std::string::npos);

    const auto& back = dynamic_cast<const ZScatterer&>(Reloaded().GetScatterer(0));
    EXPECT_EQ(back.GetName(), "empty");
    EXPECT_EQ(back.GetZAtomRegistry().GetCount(), 0);
    EXPECT_EQ(back.GetPivotAtom(), 0);
    EXPECT_FLOAT_EQ(back.GetY(), 0.2f);
}

TEST_F(ZScattererElement, RowsComeBackWithTheirReferencesAndParameterNames)
{
    ZScatterer& molecule = AddMolecule("m");
    // After the power come three pairs, row and value, for bond, angle and dihedral angle, then
    // the occupancy. The first row has no earlier one and refers to itself, as row 0.
    molecule.AddAtom("A", carbon_, 0, 0, 0, 0, 0, 0, 1);
    molecule.AddAtom("B", carbon_, 0, 1.5f, 0, 0, 0, 0, 1);
    molecule.AddAtom("C", carbon_, 1, 1.5f, 0, 90 * Degree, 0, 0, 1);
    molecule.AddAtom("D", nullptr, 2, 1.0f, 1, 100 * Degree, 0, 60 * Degree, 0.5f);
    molecule.SetPivotAtom(2);
    const ZAtom& d = *molecule.GetZAtomRegistry().Get(3);
    // Names that differ from the usual ones, so that the checks below can tell that reading makes
    // new names from the row numbers: Dihed3-2-1-0 is row 3 with bond row 2, angle row 1 and
    // dihedral row 0.
    for (const float* value : {d.GetBondLengthAddress(), d.GetAngleAddress(), d.GetDihedAngAddress()}) {
        ParOf(molecule, value).SetName("foo");
    }
    const std::string text = WrittenElement(molecule);
    EXPECT_NE(text.find("<ZAtom Name=\"A\" ScattPow=\"C1\" BondAtom=\"A\" AngleAtom=\"A\" DihedAtom=\"A\">"),
              std::string::npos) << text;
    EXPECT_NE(text.find("<ZAtom Name=\"D\" BondAtom=\"C\" AngleAtom=\"B\" DihedAtom=\"A\">"), std::string::npos);
    EXPECT_NE(text.find("    <PivotAtom Name=\"C\"/>\n  </ZScatterer>\n"), std::string::npos);

    auto& back = dynamic_cast<ZScatterer&>(Reloaded().GetScatterer(0));
    ASSERT_EQ(back.GetZAtomRegistry().GetCount(), 4);
    EXPECT_EQ(back.GetPivotAtom(), 2);
    const ZAtom& row = *back.GetZAtomRegistry().Get(3);
    EXPECT_EQ(row.GetName(), "D");
    EXPECT_EQ(row.GetScatteringPower(), nullptr);
    EXPECT_EQ(row.GetBondAtom(), 2);
    EXPECT_EQ(row.GetAngleAtom(), 1);
    EXPECT_EQ(row.GetDihedAtom(), 0);
    EXPECT_EQ(ParOf(back, row.GetBondLengthAddress()).GetName(), "Length3-2");
    EXPECT_EQ(ParOf(back, row.GetAngleAddress()).GetName(), "Angle3-2-1");
    EXPECT_EQ(ParOf(back, row.GetDihedAngAddress()).GetName(), "Dihed3-2-1-0");
    EXPECT_EQ(ParOf(back, row.GetOccupancyAddress()).GetName(), "Occupancy3");
    EXPECT_FLOAT_EQ(row.GetOccupancy(), 0.5f);
    EXPECT_NEAR(back.GetZAtomRegistry().Get(2)->GetAngle(), std::numbers::pi / 2, 1e-6);
    // Four rows, but D has no scattering power and does not count.
    EXPECT_EQ(back.GetComponentCount(), 3);
}

TEST_F(ZScattererElement, AReferenceBindsToTheLastRowOfItsNameReadSoFar)
{
    // The names make rows 0 to 4 C, N, C, O, C. Row 3 asks for "C" when rows 0 and 2 have been
    // read and gets 2; the pivot comes after all rows and gets 4.
    ZScatterer& read = ReadRows("<ZAtom Name=\"C\" ScattPow=\"C1\" BondAtom=\"C\" AngleAtom=\"C\" DihedAtom=\"C\"/>"
                                "<ZAtom Name=\"N\" BondAtom=\"C\" AngleAtom=\"C\" DihedAtom=\"C\"/>"
                                "<ZAtom Name=\"C\" BondAtom=\"N\" AngleAtom=\"N\" DihedAtom=\"N\"/>"
                                "<ZAtom Name=\"O\" BondAtom=\"C\" AngleAtom=\"N\" DihedAtom=\"C\"/>"
                                "<ZAtom Name=\"C\" BondAtom=\"O\" AngleAtom=\"N\" DihedAtom=\"O\"/>"
                                "<PivotAtom Name=\"C\"/>");
    ASSERT_EQ(read.GetZAtomRegistry().GetCount(), 5);
    EXPECT_EQ(read.GetAtomBondAtom(3), 2);
    EXPECT_EQ(read.GetAtomDihedAtom(3), 2);
    EXPECT_EQ(read.GetPivotAtom(), 4);

    // Written back, row 2's angle reference to row 0 would read back as row 2.
    ZScatterer& molecule = AddMolecule("same names");
    molecule.AddAtom("C", carbon_, 0, 0, 0, 0, 0, 0, 1);
    molecule.AddAtom("N", carbon_, 0, 1.4f, 0, 0, 0, 0, 1);
    molecule.AddAtom("C", carbon_, 1, 1.4f, 0, 2, 0, 0, 1);
    XmlWarningCollector warnings;
    WrittenElement(molecule);
    // A row's own name already counts when its references are looked up, so the "C" in row 2 finds
    // row 2 itself. Row 1 also refers to "C", but at that point only row 0 has the name, so it
    // brings no warning.
    const std::vector<std::string> expected = {
        "Molecule \"same names\": row 2 (\"C\") refers to row 0 as its angle atom by the name \"C\", which reads "
        "back as row 2; rename the rows so that their names differ",
        "Molecule \"same names\": the pivot row 0 is saved by the name \"C\", which reads back as row 2; rename "
        "the rows so that their names differ"};
    EXPECT_EQ(warnings.Take(), expected);
}

TEST_F(ZScattererElement, BadReferencesStopTheReadAndLeaveNoMoleculeBehind)
{
    // Taken before any read, so that a molecule left registered by a failed read shows as a higher
    // count.
    const long scatterers = ScattererRegistry().GetCount();
    const std::string first = "<ZAtom Name=\"A\" ScattPow=\"C1\" BondAtom=\"A\" AngleAtom=\"A\" DihedAtom=\"A\"/>";
    // Every case starts with a valid row 0, so the error comes from what follows. In the last one
    // "B" is found, as the row's own name, but row 1 may refer to row 0 alone, hence the range 0
    // to 0.
    const struct {
        std::string rows;
        std::string message;
    } cases[] = {
        {first + "<ZAtom Name=\"B\" BondAtom=\"Q\"/>", "ObjRegistry<T>::Find(Q): Not found !!"},
        {first + "<ZAtom Name=\"B\" ScattPow=\"Zz\"/>", "ObjRegistry<T>::Find(Zz): Not found !!"},
        {first + "<PivotAtom Name=\"Q\"/>", "ObjRegistry<T>::Find(Q): Not found !!"},
        {first + "<ZAtom Name=\"B\" BondAtom=\"B\"/>",
         "ZAtom::SetReferences(): row 1 (B) of m: bond row 1 is not an earlier row (0 to 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(ReadError(c.rows), c.message);
        EXPECT_EQ(reloaded_->GetScattererCount(), 0);
        EXPECT_EQ(ScattererRegistry().GetCount(), scatterers);
    }
}
