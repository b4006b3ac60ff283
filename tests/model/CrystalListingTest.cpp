// The crystal's text listing and its table of shortest distances.
#include "PointCrystal.h"

#include "model/Atom.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

// What the crystal window's "Save (Text)" writes.
std::string SavedText(const Crystal& crystal)
{
    // Keeps console output of the calls out of the test log; the text under test goes to the
    // stream.
    ConsoleCapture quiet;
    std::ostringstream out;
    // The structure comes before the distances, in the order the golden files hold them.
    crystal.PrintStructure(out);
    crystal.PrintMinDistances(0.05f, out);
    return out.str();
}

std::string Fixture(const std::string& name)
{
    // Golden files are compared as whole strings, so a changed space or line end in one of them
    // fails its test.
    return ReadFileText(std::string(ORRERY_TEST_DATA_DIR) + "/model/" + name);
}

// The structure part alone, for tests that look for one line and need no distance table.
std::string Listing(const Crystal& crystal)
{
    ConsoleCapture quiet;
    std::ostringstream out;
    crystal.PrintStructure(out);
    return out.str();
}

bool HasLine(const std::string& text, const std::string& line)
{
    // The added newline lets the first line of the text match as well. The match covers a whole
    // line, trailing spaces included, and a last line counts only if a newline ends it.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST(CrystalListing, EmptyCrystalMatchesItsGoldenListing)
{
    // Before the crystal, because constructing one already issues messages about its space group.
    ConsoleCapture quiet;
    Crystal crystal;
    crystal.SetName("Si");
    EXPECT_EQ(SavedText(crystal), Fixture("listing_Si_P1.txt"));
}

TEST(CrystalListing, NaClMatchesItsGoldenListing)
{
    PointCrystal crystal("F m -3 m", 5.6402f, 5.6402f, 5.6402f);
    crystal->SetName("NaCl");
    crystal.AddAtom(0, 0, 0, "Na1", crystal.AddAtomPower("Na", "Na", 1.6f));
    crystal.AddAtom(0.5f, 0.5f, 0.5f, "Cl1", crystal.AddAtomPower("Cl", "Cl", 1.2f));
    EXPECT_EQ(SavedText(*crystal), Fixture("listing_NaCl.txt"));
}

TEST(CrystalListing, CellLineShowsTheStoredCellNotTheConstrainedOne)
{
    // Cubic: the constrained b and c follow a, the stored ones do not.
    PointCrystal crystal("P m -3 m", 4, 5, 6);
    // The constrained b is 4, while the listing below still prints the 5 that was passed in.
    EXPECT_EQ(crystal->LatticePar(1), 4);
    EXPECT_TRUE(HasLine(Listing(*crystal),
                        "    Cell dimensions :  4.00000    5.00000    6.00000   90.00000   90.00000   90.00000 "));
}

TEST(CrystalListing, DummyAtomIsListedWithoutAPower)
{
    PointCrystal crystal("P1", 10, 10, 10);
    // Created without a power, hence the DUMMY in the expected line; the crystal deletes it.
    Atom* dummy = new Atom;
    dummy->SetName("D1");
    crystal->AddScatterer(dummy);
    EXPECT_TRUE(HasLine(Listing(*crystal), "D1               at :  0.0000  0.0000  0.0000 , Occup=1.0000  * 1.0000  "
                                           ",ScattPow:DUMMY           , Biso=    0.0000 "));
}

TEST(CrystalListing, AtomOnATwofoldAxisCountsHalf)
{
    PointCrystal crystal("P 1 2/c 1", 6, 7, 8, 90, 100, 90);
    ScatteringPowerAtom* oxygen = crystal.AddAtomPower("O", "O", 1);
    // The group has four general positions. This point lies on the twofold axis at x = 0, z = 1/4,
    // where they coincide in pairs, so it counts 4 x 0.5 = 2. O2 below is in a general position
    // and adds 4, which makes 6.
    crystal.AddAtom(0, 0.3f, 0.25f, "O1", oxygen);
    EXPECT_TRUE(HasLine(Listing(*crystal), " Total number of components (atoms) in one unit cell : 2.0000"));
    crystal.AddAtom(0.3f, 0.6f, 0.1f, "O2", oxygen);
    EXPECT_TRUE(HasLine(Listing(*crystal), " Total number of components (atoms) in one unit cell : 6.0000"));
}

TEST(CrystalMinDistances, TwoAtomsAtOnePlaceGiveZerosEverywhere)
{
    PointCrystal crystal("P1", 10, 11, 12);
    TestPower* power = crystal.AddPower(8, "O");
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    crystal.AddPoint(0.3f, 0.3f, 0.3f, power);
    const CrystMatrix<float> d = crystal->ComputeMinDistances(0.05f);
    // The points share one power, yet the table has two rows and columns: it is indexed by
    // component and not by power.
    ASSERT_EQ(d.GetRowCount(), 2);
    ASSERT_EQ(d.GetColumnCount(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d(i), 0) << i;
}

TEST(CrystalMinDistances, FindsContactsBeyondTheCorrectionsTable)
{
    // In P-1 the second atom's nearest neighbour is the inverted image of
    // the first, 3.9 A away but 3.4 A beyond the asymmetric unit: outside
    // the 1 A table that the correction builds, inside the listing's 4 A one.
    PointCrystal crystal("P-1", 10, 10, 10);
    TestPower* power = crystal.AddPower(8, "O");
    // Inversion takes this point to (0.9, 0.9, 0.84) after a lattice shift, 0.39 x 10 = 3.9 A from
    // the second atom along z. The direct contact across the cell edge is longer: shifts of 2, 2
    // and 2.9 A give 4.05 A.
    crystal.AddPoint(0.1f, 0.1f, 0.16f, power);
    crystal.AddPoint(0.9f, 0.9f, 0.45f, power);
    // Called for its effect: it makes the crystal build the short table for the correction first.
    crystal->GetComponentList();
    // Shows that the correction was computed from a table already built. Without this state the
    // listing would build its longer table from nothing, and the test would not show that a short
    // one gets replaced.
    ASSERT_TRUE(crystal->GetCorrectionClockForTest() > crystal->GetDistanceTableClockForTest());
    const CrystMatrix<float> d = crystal->ComputeMinDistances(0.05f);
    EXPECT_NEAR(d(1, 0), 3.9f, 1e-3);
    // The distance must appear on both sides of the diagonal.
    EXPECT_NEAR(d(0, 1), 3.9f, 1e-3);
}
