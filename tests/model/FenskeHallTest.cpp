// Reading and writing Z-matrix molecules as Fenske-Hall files.
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZPolyhedron.h"
#include "model/ZScatterer.h"
#include "refinable/RefinablePar.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"
#include "support/ZMatrixFixtures.h"
#include "vector/Formatters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Turns degrees into radians. The files hold angles in degrees, the molecules in radians.
constexpr float Degree = std::numbers::pi_v<float> / 180;

// Changes nothing but the decimal point, so a number written through an untreated stream would
// come out as 1,47.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// A crystal with the powers "C" and "O" and an empty molecule "Imported";
// library errors inside its lifetime save nothing.
class FenskeHallTest : public ::testing::Test {
protected:
    // Helpers shared by the tests: Import and Export go through string streams, and AddRow builds
    // molecules directly, so that each direction can be checked without the other.
    FenskeHallTest() : save_([] { return true; })
    {
        ConsoleCapture quiet;
        crystal_.reset(new Crystal(10, 11, 12, 90 * Degree, 90 * Degree, 90 * Degree, "P1", "box"));
        carbon_ = AddPower("C");
        oxygen_ = AddPower("O");
        molecule_ = NewMolecule("Imported");
    }

    ScatteringPowerAtom* AddPower(const std::string& name)
    {
        auto* power = new ScatteringPowerAtom(name, name, 1.5f);
        crystal_->AddScatteringPower(power);
        return power;
    }

    ZScatterer* NewMolecule(const std::string& name)
    {
        auto* molecule = new ZScatterer(name, *crystal_, 0.5f, 0.5f, 0.5f, 0, 0, 0);
        crystal_->AddScatterer(molecule);
        return molecule;
    }

    // Imports the text; returns the console output.
    std::string Import(const std::string& text, ZScatterer* molecule = nullptr)
    {
        // The capture has to exist before the import starts, so that the returned text holds the
        // messages from the first one on.
        ConsoleCapture console;
        std::istringstream in(text);
        (molecule != nullptr ? molecule : molecule_)->ImportFenskeHallZMatrix(in);
        return console.Text();
    }

    // The error text of a refused import, "" when it was accepted.
    std::string ImportError(const std::string& text)
    {
        // Only TesseraException is turned into text; any other exception reaches the test and
        // fails it. The console output of an accepted import is dropped.
        try {
            Import(text);
        } catch (const TesseraException& e) {
            return e.Message();
        }
        return "";
    }

    static std::string Export(const ZScatterer& molecule)
    {
        std::ostringstream out;
        molecule.ExportFenskeHallZMatrix(out);
        return out.str();
    }

    // Atom references are row indices from 0, angles are in degrees and are converted here, and
    // the occupancy is fixed at 1. A null power makes a dummy row.
    void AddRow(ZScatterer& molecule, const std::string& name, ScatteringPower* power, long bond, float length,
                long angle, float bondAngle, long dihed, float dihedral)
    {
        ConsoleCapture quiet;
        molecule.AddAtom(name, power, bond, length, angle, bondAngle * Degree, dihed, dihedral * Degree, 1);
    }

    long Rows(const ZScatterer& molecule) const { return molecule.GetZAtomRegistry().GetCount(); }
    long Powers() const { return crystal_->GetScatteringPowerRegistry().GetCount(); }

    // Members are destroyed in reverse order, so the crystal goes while the save function is still
    // in place. Moving this line below the crystal would change that.
    ScopedSaveFunction save_;
    std::unique_ptr<Crystal> crystal_;
    // Plain pointers to objects that were handed to the crystal; the fixture deletes none of them
    // itself.
    ScatteringPowerAtom* carbon_ = nullptr;
    ScatteringPowerAtom* oxygen_ = nullptr;
    ZScatterer* molecule_ = nullptr;
};

// Relative comparison that suits numbers written with six significant digits, whose rounding error
// is at most 5e-6 of the value. For 1.47 the tolerance is about 7.4e-6. The floor of 1e-3 keeps it
// above zero when both values are 0, as in the unused fields of the first rows.
bool Near6(float a, float b) { return std::fabs(a - b) <= 5e-6f * std::max({std::fabs(a), std::fabs(b), 1e-3f}); }

} // namespace

TEST_F(FenskeHallTest, FixtureMoleculeComesBackWithItsGeometryAndTheImportLimits)
{
    ConsoleCapture quiet;
    const ZMatrixFixtures::Naproxen naproxen = ZMatrixFixtures::AddNaproxen(*crystal_);
    const ZScatterer& source = *naproxen.molecule;
    const std::string text = Export(source);
    Import(text);
    ASSERT_EQ(Rows(*molecule_), Rows(source));
    // "C" and "O" are found again: the last member of that name wins, no new power.
    for (long i = 0; i < Rows(source); ++i) {
        SCOPED_TRACE(i);
        const ZAtom& row = *molecule_->GetZAtomRegistry().Get(i);
        const ZAtom& original = *source.GetZAtomRegistry().Get(i);
        // Imported rows do not keep their old names. They are called after the power and the row
        // number counted from 1, so row 10 with power O becomes "O11".
        EXPECT_EQ(row.GetName(), original.GetScatteringPower()->GetName() + std::to_string(i + 1));
        EXPECT_EQ(row.GetScatteringPower(), original.GetScatteringPower());
        EXPECT_EQ(row.GetOccupancy(), 1);
        EXPECT_EQ(row.GetBondAtom(), original.GetBondAtom());
        EXPECT_EQ(row.GetAngleAtom(), original.GetAngleAtom());
        EXPECT_EQ(row.GetDihedAtom(), original.GetDihedAtom());
        EXPECT_TRUE(Near6(row.GetBondLength(), original.GetBondLength()));
        EXPECT_TRUE(Near6(row.GetAngle(), original.GetAngle())) << row.GetAngle() << " " << original.GetAngle();
        EXPECT_TRUE(Near6(row.GetDihedAng(), original.GetDihedAng()))
            << row.GetDihedAng() << " " << original.GetDihedAng();

        // The import sets limits around each value as read: 0.03 either way for a bond length, so
        // 1.5 may move from 1.47 to 1.53, and 0.01 radian, about 0.57 degrees, for an angle.
        const RefinablePar& length = *molecule_->GetPar(row.GetBondLengthAddress());
        EXPECT_NEAR(length.GetMin(), row.GetBondLength() - 0.03f, 1e-6);
        EXPECT_NEAR(length.GetMax(), row.GetBondLength() + 0.03f, 1e-6);
        const RefinablePar& angle = *molecule_->GetPar(row.GetAngleAddress());
        EXPECT_NEAR(angle.GetMin(), row.GetAngle() - 0.01f, 1e-6);
        EXPECT_NEAR(angle.GetMax(), row.GetAngle() + 0.01f, 1e-6);
        const RefinablePar& dihedral = *molecule_->GetPar(row.GetDihedAngAddress());
        EXPECT_NEAR(dihedral.GetMax(), row.GetDihedAng() + 0.01f, 1e-6);
    }
    EXPECT_EQ(molecule_->GetZAtomRegistry().Get(10)->GetName(), "O11");
    // Rounding happens only in the first export. Writing the imported molecule again must give the
    // same text, character for character.
    EXPECT_EQ(Export(*molecule_), text);
}

TEST_F(FenskeHallTest, ExportWritesExactLinesWhateverTheStreamOrLocale)
{
    ZScatterer& one = *NewMolecule("one");
    // A molecule without rows writes nothing at all, not even a count of 0.
    EXPECT_EQ(Export(one), "");
    AddRow(one, "a", carbon_, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Export(one), "1\nC 1\n");

    ZScatterer& four = *NewMolecule("four");
    AddRow(four, "a", carbon_, 0, 0, 0, 0, 0, 0);
    AddRow(four, "b", oxygen_, 0, 1.47f, 0, 0, 0, 0);
    AddRow(four, "c", carbon_, 0, 1.5f, 1, 109.5f, 0, 0);
    // Row indices become file numbers by adding 1, so the references 2, 0 and 1 appear as 3, 1 and
    // 2. The null power is written as X.
    AddRow(four, "d", nullptr, 2, 1000.25f, 0, 120, 1, -60);
    // The first line is the row count. Row 0 has only its symbol and a 1, row 1 adds the bond, row
    // 2 the angle, and from row 3 on the dihedral follows.
    const std::string expected = "4\nC 1\nO 1 1.47\nC 1 1.5 2 109.5\nX 3 1000.25 1 120 2 -60\n";
    EXPECT_EQ(Export(four), expected);

    std::ostringstream formatted;
    // Leaves the stream with foreign format settings. Emptying its text afterwards does not reset
    // them, so the export has to bring its own number format.
    formatted << FormatFloat(1, 8, 5) << std::scientific;
    formatted.str("");
    four.ExportFenskeHallZMatrix(formatted);
    EXPECT_EQ(formatted.str(), expected);

    // A stream takes the global locale when it is constructed, so the comma stream must be created
    // between the two changes. The old locale is put back before the comparison, so the tests that
    // follow do not inherit the comma.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    std::ostringstream comma;  // takes the global locale
    four.ExportFenskeHallZMatrix(comma);
    std::locale::global(previous);
    EXPECT_EQ(comma.str(), expected);
}

TEST_F(FenskeHallTest, ExportRefusesPowerNamesThatAreNotOneWord)
{
    // A second power that is also called "C" at first. The pointer is kept so that it can be
    // renamed below while row 1 goes on using it.
    ScatteringPowerAtom* unnamed = AddPower("C");
    ZScatterer& molecule = *NewMolecule("named");
    AddRow(molecule, "a", carbon_, 0, 0, 0, 0, 0, 0);
    AddRow(molecule, "b", unnamed, 0, 1.5f, 0, 0, 0, 0);
    // A name with a blank, an empty name and one with a tab: in a file of words separated by white
    // space none of them would be read back as a single symbol.
    for (const char* name : {"Change me", "", "C\t1"}) {
        unnamed->SetName(name);
        std::ostringstream out;
        ConsoleCapture quiet;
        EXPECT_THROW(molecule.ExportFenskeHallZMatrix(out), TesseraException) << name;
        // Row 0 has a valid name, yet neither the count nor its line may have been written when
        // the export throws.
        EXPECT_EQ(out.str(), "") << name;
    }
    unnamed->SetName("Change me");
    std::ostringstream out;
    ConsoleCapture quiet;
    try {
        molecule.ExportFenskeHallZMatrix(out);
        // EXPECT_THROW would not give access to the message, so the missing exception has to be
        // reported by hand.
        ADD_FAILURE() << "no exception";
    } catch (const TesseraException& e) {
        EXPECT_NE(e.Message().find("\"Change me\""), std::string::npos) << e.Message();
        // The message counts rows from 0, unlike the file, and adds the names of the row and the
        // molecule.
        EXPECT_NE(e.Message().find("row 1 (b) of named"), std::string::npos) << e.Message();
    }
}

TEST_F(FenskeHallTest, ImportAcceptsTheFileLayouts)
{
    struct Case {
        std::string name;
        std::string text;
        long rows;
    };
    // A first line that is no count is taken as a title, whatever its length. From the count on
    // only the order of the words matters, not the line breaks, and reading stops after the
    // announced number of atoms, so further text is ignored.
    const Case cases[] = {
        {"no title", "3\nC 1\nO 1 1.2\nC 1 1.5 2 120\n", 3},
        {"a title", "methanol, sort of\n3\nC 1\nO 1 1.2\nC 1 1.5 2 120\n", 3},
        {"a title longer than 99 characters", std::string(150, 'T') + "\n2\nC 1\nO 1 1.2\n", 2},
        {"tokens over lines", "3 C\n1 O 1\n1.2 C\n1\n1.5\n2 120", 3},
        {"CRLF line ends", "t\r\n3\r\nC 1\r\nO 1 1.2\r\nC 1 1.5 2 120\r\n", 3},
        {"one atom", "1\nC 1\n", 1},
        {"two atoms, then more text", "2\nC 1\nO 1 1.2\nC 1 1.5 2 120\n", 2},
        {"four atoms", "4\nC 1\nO 1 1.2\nC 1 1.5 2 120\nO 3 1.3 1 100 2 -45.5\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a molecule of its own, because an import into one that already has rows
        // is refused.
        ZScatterer& molecule = *NewMolecule(c.name);
        Import(c.text, &molecule);
        EXPECT_EQ(Rows(molecule), c.rows);
    }
    // The last one, row by row: references are the file's less 1, row 0 where the line has none.
    const ZScatterer& four = *dynamic_cast<ZScatterer*>(&crystal_->GetScatterer(crystal_->GetScattererCount() - 1));
    EXPECT_EQ(four.GetAtomBondAtom(1), 0);
    EXPECT_EQ(four.GetAtomAngleAtom(1), 0);
    // The last line of the file is "O 3 1.3 1 100 2 -45.5", so its references 3, 1 and 2 become
    // rows 2, 0 and 1.
    EXPECT_EQ(four.GetAtomBondAtom(3), 2);
    EXPECT_EQ(four.GetAtomAngleAtom(3), 0);
    EXPECT_EQ(four.GetAtomDihedAtom(3), 1);
    EXPECT_FLOAT_EQ(four.GetAtomBondLength(3), 1.3f);
    // The product is formed in double and rounded to float once, and the imported angle is
    // expected to agree with that.
    EXPECT_FLOAT_EQ(four.GetAtomAngle(3), float(100 * 0.017453292519943295));
    EXPECT_FLOAT_EQ(four.GetAtomDihedAng(3), float(-45.5 * 0.017453292519943295));
    EXPECT_EQ(four.GetZAtomRegistry().Get(3)->GetName(), "O4");
}

TEST_F(FenskeHallTest, ImportEchoesEachAtomAndCreatesAMissingPowerOnce)
{
    const long powers = Powers();
    // N is unknown to the crystal and used twice, while C is there already, so exactly one power
    // may be added.
    const std::string console = Import("title\n3\nN 1\nN 1 1.1\nC 1 1.5 2 120\n");
    EXPECT_EQ(Powers(), powers + 1);
    const ScatteringPower* nitrogen = molecule_->GetZAtomRegistry().Get(0)->GetScatteringPower();
    ASSERT_NE(nitrogen, nullptr);
    EXPECT_EQ(nitrogen->GetName(), "N");
    EXPECT_EQ(molecule_->GetZAtomRegistry().Get(1)->GetScatteringPower(), nitrogen);
    EXPECT_EQ(dynamic_cast<const ScatteringPowerAtom*>(nitrogen)->GetSymbol(), "N");
    // A power made by the import gets a Biso of 1, not the 1.5 that the fixture gives its own.
    EXPECT_EQ(nitrogen->GetBiso(), 1.0f);
    EXPECT_EQ(molecule_->GetZAtomRegistry().Get(2)->GetScatteringPower(), carbon_);

    std::istringstream lines(console);
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);) read.push_back(line);
    ASSERT_GE(read.size(), 4u);
    EXPECT_EQ(read[0], "ZScatterer::ImportFenskeHallZMatrix():getting rid of first line...");
    // An atom is echoed with the numbering of the file, and fields its line does not have appear
    // as 0. The echo comes before the search for the power, whose failure is the next line.
    EXPECT_EQ(read[1], "N 1 0 0 0 0 0");
    EXPECT_EQ(read[2], "ObjRegistry<T>::Find(N,ScatteringPowerAtom): Not found !!");
    // The name stands in this message without blanks around it, and the search text has to match
    // that.
    EXPECT_NE(console.find("\nScattering powerNnot found, creating it...\n"), std::string::npos);
    EXPECT_NE(console.find("\nN 1 1.1 0 0 0 0\n"), std::string::npos);
    EXPECT_NE(console.find("\nC 1 1.5 2 120 0 0\n"), std::string::npos);
    // Created once: the second N finds it.
    EXPECT_EQ(console.find("creating"), console.rfind("creating"));
}

TEST_F(FenskeHallTest, DummyRowsGoOutAsXAndComeBackAsDummies)
{
    ZScatterer& source = *NewMolecule("with a dummy");
    AddRow(source, "centre", carbon_, 0, 0, 0, 0, 0, 0);
    AddRow(source, "axis", nullptr, 0, 1, 0, 0, 0, 0);
    AddRow(source, "ligand", oxygen_, 0, 1.4f, 1, 90, 0, 0);
    // Counted before the import, to show that reading X adds no power named X to the crystal.
    const long powers = Powers();
    Import(Export(source));
    ASSERT_EQ(Rows(*molecule_), 3);
    EXPECT_EQ(molecule_->GetZAtomRegistry().Get(1)->GetScatteringPower(), nullptr);
    EXPECT_EQ(molecule_->GetZAtomRegistry().Get(1)->GetName(), "X2");
    EXPECT_EQ(Powers(), powers);
    // Lower case too.
    ZScatterer& lower = *NewMolecule("lower");
    Import("2\nC 1\nx 1 1\n", &lower);
    EXPECT_EQ(lower.GetZAtomRegistry().Get(1)->GetScatteringPower(), nullptr);
}

TEST_F(FenskeHallTest, EveryPolyhedronRoundTrips)
{
    // Type 2 (a square plane) has a dummy axis row: it goes out as X.
    for (long type = 0; type <= 10; ++type) {
        SCOPED_TRACE(type);
        ConsoleCapture quiet;
        auto* polyhedron = new ZPolyhedron(type, *crystal_, 0.5f, 0.5f, 0.5f, "P" + std::to_string(type), *carbon_,
                                           *oxygen_, 2, 1, 0, 0, 0);
        crystal_->AddScatterer(polyhedron);
        const std::string text = Export(*polyhedron);
        ZScatterer& copy = *NewMolecule("copy");
        Import(text, &copy);
        ASSERT_EQ(Rows(copy), Rows(*polyhedron));
        for (long i = 0; i < Rows(copy); ++i) {
            // Compares pointers, so a dummy has to come back as null and the other rows must refer
            // to the very same power objects, not to new ones of equal name.
            EXPECT_EQ(copy.GetZAtomRegistry().Get(i)->GetScatteringPower(),
                      polyhedron->GetZAtomRegistry().Get(i)->GetScatteringPower())
                << i;
        }
        if (type == 2) {
            // The dummy is row 1, bonded to the first atom at length 1, and its row number gives
            // it the name X2 after the import.
            EXPECT_NE(text.find("\nX 1 1\n"), std::string::npos) << text;
            EXPECT_EQ(copy.GetZAtomRegistry().Get(1)->GetName(), "X2");
        }
        EXPECT_EQ(Export(copy), text);
    }
}

TEST_F(FenskeHallTest, HostileFilesAreRefusedWithNothingChanged)
{
    const std::string prefix = "ZScatterer::ImportFenskeHallZMatrix(): ";
    // Ten mebibytes of digits in a single word. The import must stop at its limit of 256
    // characters, and the message quotes only the first 40.
    const std::string hugeToken(10 * 1024 * 1024, '7');
    struct Case {
        std::string text;
        std::string error;
    };
    // References may point only to atoms already read, so for atom n the range is 1 to n - 1. The
    // third text starts with a blank, which turns its first line into a title; the next word, "C",
    // is then refused as the count. Several texts have good atoms before the bad one, and those
    // must not be kept either.
    const std::vector<Case> cases = {
        {"", "the file ends before the atom count"},
        {"abc", "the file ends before the atom count"},
        {" 3\nC 1\nO 1 1.2\nC 1 1.5 2 120\n", "the atom count must be an integer of at least 1, found \"C\""},
        {"0\n", "the atom count must be an integer of at least 1, found \"0\""},
        {"t\n-3\nC 1\n", "the atom count must be an integer of at least 1, found \"-3\""},
        {"1000000000000000000000000000000\nC 1\n",
         "the atom count must be an integer of at least 1, found \"1000000000000000000000000000000\""},
        {"17\nC 1\nO 1 1.2\nC 1 1.5 2 120\n", "atom 4: the file ends before the symbol"},
        {"3\nC 1\nO 1 1.2\nC 1 1.5 2\n", "atom 3: the file ends before the bond angle"},
        {"2\nC 1\nO 2.5 1.2\n", "atom 2: the bond atom must be an integer from 1 to 1, found \"2.5\""},
        {"2\nC 1\nO 0 1.2\n", "atom 2: the bond atom must be an integer from 1 to 1, found \"0\""},
        {"2\nC 1\nO 2 1.2\n", "atom 2: the bond atom must be an integer from 1 to 1, found \"2\""},
        {"3\nC 1\nO 1 1.2\nC 1 1.5 -1 120\n", "atom 3: the angle atom must be an integer from 1 to 2, found \"-1\""},
        {"4\nC 1\nO 1 1.2\nC 1 1.5 2 120\nC 1 1.5 2 120 99 0\n",
         "atom 4: the dihedral atom must be an integer from 1 to 3, found \"99\""},
        {"3\nC 1\nO 1 1.2\nC 2 1.5 2 120\n",
         "atom 3: the angle atom must be another atom than the bond atom, found \"2\""},
        {"2\nC 1\nO 1 nan\n", "atom 2: the bond length must be a finite number above 0, found \"nan\""},
        {"2\nC 1\nO 1 inf\n", "atom 2: the bond length must be a finite number above 0, found \"inf\""},
        {"2\nC 1\nO 1 0\n", "atom 2: the bond length must be a finite number above 0, found \"0\""},
        {"3\nC 1\nO 1 1.2\nC 1 1.5 2 -inf\n", "atom 3: the bond angle must be a finite number, found \"-inf\""},
        {"2\nC 1\nQq 1 1.2\n",
         "atom 2: the symbol must be an atomic scattering power of the crystal, an element or X, found \"Qq\""},
        {"1\nC " + hugeToken + "\n", "atom 1: the number after the symbol is longer than 256 characters, found \""
                                         + std::string(40, '7') + "...\""},
        {"2\nC 1\n\xC3\xA9 1 1.2\n",
         "atom 2: the symbol must be an atomic scattering power of the crystal, an element or X, found \"\\xC3\\xA9\""},
    };
    const long powers = Powers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ConsoleCapture console;
        // The same molecule serves for all cases, which works only because each refused import
        // leaves it empty.
        EXPECT_EQ(ImportError(c.text), prefix + c.error);
        EXPECT_EQ(Rows(*molecule_), 0);
        EXPECT_EQ(Powers(), powers);
        // 7 is the parameter count of a molecule without rows, so no length or angle of a refused
        // file may remain behind.
        EXPECT_EQ(molecule_->GetParameterCount(), 7);
        // Nothing echoed.
        EXPECT_EQ(console.Text().find(" 0 0"), std::string::npos) << console.Text();
    }
}

TEST_F(FenskeHallTest, ImportIntoAMoleculeWithRowsIsRefused)
{
    AddRow(*molecule_, "a", carbon_, 0, 0, 0, 0, 0, 0);
    // The text itself is a valid file, as the layout cases show, so the row already present is the
    // only reason for the refusal.
    EXPECT_EQ(ImportError("1\nC 1\n"), "ZScatterer::ImportFenskeHallZMatrix(): the molecule Imported already has 1 "
                                       "rows; import into an empty molecule");
    EXPECT_EQ(Rows(*molecule_), 1);
}
