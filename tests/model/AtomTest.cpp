/*
 * Exercises an atom as a scatterer with one component: how its parameters are built, when they are
 * rebuilt, and how the component list, gene groups, restraint cost, printout, copies and window
 * follow from them. The tests draw on two scattering powers that belong to the fixture, while the
 * atoms are locals of the test bodies. The atoms are therefore destroyed before the powers they
 * point to. Clocks are compared by taking a copy before the call under test and checking
 * afterwards whether the atom's clock is later.
 */
#include "model/Atom.h"
#include "model/ScatteringPowerAtom.h"
#include "refinable/RefParType.h"
#include "support/ConsoleCapture.h"
#include "support/StructureWindowDoubles.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Shows the component-list clock, which the crystal never reads.
class ObservedAtom : public Atom {
public:
    using Atom::Atom;
    // Returns a reference to the live clock, so a test has to copy it before the call it measures.
    // A kept reference would only compare the clock with itself.
    const RefinableObjClock& ComponentListClock() const { return componentListClock_; }
};

// Lists the names in index order, so that one comparison with a literal list checks count, order
// and spelling together.
std::vector<std::string> ParameterNames(const RefinableObj& obj)
{
    std::vector<std::string> names;
    for (long i = 0; i < obj.GetParameterCount(); ++i) names.push_back(obj.GetPar(i).GetName());
    return names;
}

// Compares the power twice, once from the atom and once through the copy's component list, so a
// copy whose list still pointed to its former power would fail. The parameter names are part of
// the check because the occupancy name carries the atom's name.
void ExpectSameAtom(const Atom& copy, const Atom& source)
{
    EXPECT_EQ(copy.GetName(), source.GetName());
    EXPECT_EQ(copy.GetX(), source.GetX());
    EXPECT_EQ(copy.GetY(), source.GetY());
    EXPECT_EQ(copy.GetZ(), source.GetZ());
    EXPECT_EQ(copy.GetOccupancy(), source.GetOccupancy());
    EXPECT_EQ(copy.GetScatteringPower(), source.GetScatteringPower());
    EXPECT_EQ(copy.GetComponentList()(0).power, source.GetScatteringPower());
    EXPECT_EQ(ParameterNames(copy), ParameterNames(source));
}

// GoogleTest builds a new fixture for each test, so the client lists of both powers start afresh
// and an atom of one test cannot turn up in another.
class AtomTest : public ::testing::Test {
protected:
    ScatteringPowerAtom na_{"Na", "Na", 1.6f};
    ScatteringPowerAtom cl_{"Cl", "Cl", 1.2f};
};

} // namespace

TEST_F(AtomTest, NewAtomHasFullOccupancyAndItsFourParameters)
{
    ObservedAtom atom;
    // Copied by value before Init, which has to move the clock forward when it is given a power.
    const RefinableObjClock before = atom.GetScattererClock();
    atom.Init(0.1f, 0.2f, 0.3f, "Na1", &na_, 0.5f);
    EXPECT_TRUE(atom.GetScattererClock() > before);
    EXPECT_EQ(atom.GetOccupancy(), 0.5f);

    const Atom made(0.1f, 0.2f, 0.3f, "Na1", &na_);
    EXPECT_EQ(made.GetOccupancy(), 1.0f);
    EXPECT_EQ(made.GetX(), 0.1f);
    EXPECT_EQ(made.GetY(), 0.2f);
    EXPECT_EQ(made.GetZ(), 0.3f);
    EXPECT_FALSE(made.IsDummy());
    EXPECT_EQ(made.GetScatteringPower(), &na_);
    EXPECT_EQ(made.GetRadius(), na_.GetRadius());
    EXPECT_EQ(made.GetComponentCount(), 1);
    // Index 7 lies beyond the single component, and the label is still the atom's name.
    EXPECT_EQ(made.GetComponentLabel(7), "Na1");
    EXPECT_EQ(made.GetObjectType(), "Atom");
    EXPECT_GE(na_.GetClients().IndexOf(static_cast<const RefinableObj*>(&made)), 0);
    // An assertion that stops the test, because the checks below reach the parameters by position:
    // 0 to 2 for x, y, z and 3 for the occupancy.
    ASSERT_EQ(ParameterNames(made), (std::vector<std::string>{"x", "y", "z", "Na1occup"}));

    const RefParType* types[3] = {ParTypeTranslationX, ParTypeTranslationY, ParTypeTranslationZ};
    for (int i = 0; i < 3; ++i) {
        // The position is periodic rather than limited: HasLimits is false, although the stored
        // bounds still read 0 and 1.
        const RefinablePar& p = made.GetPar(i);
        EXPECT_EQ(p.GetType(), types[i]);
        EXPECT_FALSE(p.IsFixed());
        EXPECT_TRUE(p.IsUsed());
        EXPECT_FALSE(p.HasLimits());
        EXPECT_TRUE(p.IsPeriodic());
        EXPECT_EQ(p.GetPeriod(), 1.0f);
        EXPECT_EQ(p.GetMin(), 0.0f);
        EXPECT_EQ(p.GetMax(), 1.0f);
    }
    const RefinablePar& occupancy = made.GetPar(3);
    EXPECT_EQ(occupancy.GetType(), ParTypeOccupancy);
    EXPECT_TRUE(occupancy.IsFixed());
    EXPECT_TRUE(occupancy.HasLimits());
    EXPECT_EQ(occupancy.GetMin(), 0.01f);
    EXPECT_EQ(occupancy.GetMax(), 1.0f);
    EXPECT_EQ(occupancy.GetOptimStep(), 0.2f);
    EXPECT_EQ(occupancy.GetValue(), 1.0f);
}

TEST_F(AtomTest, RenamingKeepsTheOccupancyParameterName)
{
    Atom atom(0, 0, 0, "Na1", &na_);
    atom.SetName("Na2");
    EXPECT_EQ(atom.GetName(), "Na2");
    // The name was formed from "Na1" when the parameters were built. SetName does not rebuild
    // them, so code that looks the parameter up by name must keep using the old one.
    EXPECT_EQ(atom.GetPar(3).GetName(), "Na1occup");
}

TEST_F(AtomTest, DefaultAtomIsADummy)
{
    const Atom dummy;
    EXPECT_TRUE(dummy.IsDummy());
    EXPECT_EQ(dummy.GetScatteringPower(), nullptr);
    // Without a power there is no occupancy parameter, so index 3 does not exist here. The
    // occupancy itself still reads 1.
    EXPECT_EQ(ParameterNames(dummy), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(dummy.GetOccupancy(), 1.0f);
    EXPECT_EQ(dummy.GetRadius(), 0.5f);
    EXPECT_EQ(dummy.GetComponentCount(), 1);
    ASSERT_EQ(dummy.GetComponentList().GetComponentCount(), 1);
    EXPECT_EQ(dummy.GetComponentList()(0).power, nullptr);
}

TEST_F(AtomTest, InitWithoutPowerMakesADummyAndKeepsParametersAndClock)
{
    Atom atom(0.1f, 0.2f, 0.3f, "Na1", &na_);
    // The address and the clock are taken before Init to show that the null power leaves the
    // parameter objects alone. Had they been rebuilt, the occupancy parameter would be named after
    // "Ghost" instead of "Na1".
    const RefinablePar* x = &atom.GetPar(0);
    const RefinableObjClock clock = atom.GetScattererClock();
    atom.Init(0.4f, 0.5f, 0.6f, "Ghost", nullptr, 1.0f);
    EXPECT_TRUE(atom.IsDummy());
    // The occupancy passed in was 1; becoming a dummy overrides it with 0.
    EXPECT_EQ(atom.GetOccupancy(), 0.0f);
    EXPECT_EQ(atom.GetName(), "Ghost");
    EXPECT_EQ(atom.GetX(), 0.4f);
    EXPECT_EQ(atom.GetRadius(), 0.5f);
    EXPECT_EQ(ParameterNames(atom), (std::vector<std::string>{"x", "y", "z", "Na1occup"}));
    EXPECT_EQ(&atom.GetPar(0), x);
    EXPECT_FALSE(atom.GetScattererClock() > clock);
}

TEST_F(AtomTest, AnotherPowerRebuildsTheParameters)
{
    Atom atom(0.1f, 0.2f, 0.3f, "X1", &na_);
    atom.Init(atom.GetX(), atom.GetY(), atom.GetZ(), "X1", &cl_, 0.75f);
    EXPECT_EQ(atom.GetScatteringPower(), &cl_);
    EXPECT_EQ(atom.GetComponentList()(0).power, &cl_);
    EXPECT_EQ(atom.GetOccupancy(), 0.75f);
    // Exactly four shows that the old parameters were replaced. Appending the new set to the old
    // one would give more.
    EXPECT_EQ(atom.GetParameterCount(), 4);
    EXPECT_GE(cl_.GetClients().IndexOf(static_cast<const RefinableObj*>(&atom)), 0);
}

TEST_F(AtomTest, ComponentFollowsTheParametersOnEveryCall)
{
    ObservedAtom atom(0.1f, 0.2f, 0.3f, "Na1", &na_);
    atom.SetOccupancy(0.5f);
    RefinableObjClock before = atom.ComponentListClock();
    atom.SetX(0.25f);
    const ScatteringComponent& c = atom.GetComponentList()(0);
    EXPECT_EQ(c.x, 0.25f);
    EXPECT_EQ(c.y, 0.2f);
    EXPECT_EQ(c.z, 0.3f);
    EXPECT_EQ(c.occupancy, 0.5f);
    EXPECT_EQ(c.power, &na_);
    EXPECT_TRUE(atom.ComponentListClock() > before);

    // With x fixed, SetX(0.75f) does not reach the component, which stays at 0.25. The
    // component-list clock advances all the same, so a later clock does not prove that a value
    // changed.
    atom.GetPar(0).SetFixed(true);
    before = atom.ComponentListClock();
    atom.SetX(0.75f);
    EXPECT_EQ(atom.GetComponentList()(0).x, 0.25f);
    EXPECT_TRUE(atom.ComponentListClock() > before);
}

TEST_F(AtomTest, ComponentListNeverReallocates)
{
    Atom atom(0.1f, 0.2f, 0.3f, "Na1", &na_);
    const ScatteringComponentList& list = atom.GetComponentList();
    // Address and capacity are taken once and compared after each of the thousand calls. A list
    // that was emptied and grown again could move its storage and leave earlier references
    // dangling.
    const ScatteringComponent* storage = list.GetStorageForTest();
    const int capacity = list.GetCapacityForTest();
    for (int i = 0; i < 1000; ++i) {
        atom.SetX(static_cast<float>(i) / 1000);
        const ScatteringComponentList& again = atom.GetComponentList();
        ASSERT_EQ(&again(0), storage);
        ASSERT_EQ(again.GetCapacityForTest(), capacity);
    }
    EXPECT_EQ(capacity, 1);
}

TEST_F(AtomTest, PositionSharesOneGeneGroupAndTheOccupancyHasItsOwn)
{
    Atom atom(0.1f, 0.2f, 0.3f, "Na1", &na_);
    float foreign = 0;
    // Has the same type as the atom's x but is not one of its parameters. It must keep group 0,
    // which a match by type alone would not give.
    RefinablePar other("other", &foreign, 0, 1, ParTypeTranslationX, 0, false, false, true, false, 1, 1);
    RefinableObj list(true);
    // The list only borrows parameters that belong to the atom and to this function, so it must
    // not own them.
    list.SetOwnsParameters(false);
    for (long i = 0; i < 4; ++i) list.AddParameter(&atom.GetPar(i));
    list.AddParameter(&other);
    CrystVector<unsigned int> groups(5);
    groups.Fill(0);
    unsigned int next = 5;
    // Numbering starts at the counter passed in: x, y and z take 5, the occupancy takes 6, and the
    // counter comes back as 7, ready for the next object.
    atom.AssignGeneGroups(list, groups, next);
    EXPECT_EQ(groups(0), 5u);
    EXPECT_EQ(groups(1), 5u);
    EXPECT_EQ(groups(2), 5u);
    EXPECT_EQ(groups(3), 6u);
    EXPECT_EQ(groups(4), 0u);
    EXPECT_EQ(next, 7u);
}

TEST_F(AtomTest, RestraintCostTiesTheOccupancyToItsStartingValue)
{
    Atom atom(0.1f, 0.2f, 0.3f, "Na1", &na_);
    EXPECT_EQ(atom.GetRestraintCost(), 0.0f);
    atom.GetPar(3).SetValue(0.8f); // 0.2 below the reference, sigma 0.1
    // The deviation over sigma is 0.2 / 0.1 = 2, and its square is 4. The tolerance absorbs float
    // rounding.
    EXPECT_NEAR(atom.GetRestraintCost(), 4.0f, 1e-4f);
}

TEST_F(AtomTest, PrintLinesAreExact)
{
    const Atom atom(0.1f, 0.2f, 0.3f, "Na1", &na_);
    // Both texts are longer than their columns: the symbol "Fe3+x" is cut to four characters, and
    // the atom name below to sixteen, "AVeryLongAtomNam". Shorter texts are padded to the same
    // widths.
    ScatteringPowerAtom ion("Fe", "Fe3+x", 0.5f);
    const Atom longName(-0.5f, 1.25f, 0, "AVeryLongAtomName_cut", &ion);
    Atom dummy;
    dummy.SetName("D1");
    ConsoleCapture console;
    atom.Print();
    longName.Print();
    dummy.Print();
    EXPECT_EQ(console.Text(),
              "Atom (Na  ) :Na1              at :     0.1000     0.2000     0.3000 , Biso=    1.6000 "
              ", Popu=    1.0000 \n"
              "Atom (Fe3+) :AVeryLongAtomNam at :    -0.5000     1.2500     0.0000 , Biso=    0.5000 "
              ", Popu=    1.0000 \n"
              "Atom (----) :D1               at :     0.0000     0.0000     0.0000  DUMMY! \n");
}

TEST_F(AtomTest, CopiesReproduceTheAtom)
{
    Atom source(0.1f, 0.2f, 0.3f, "Na1", &na_);
    // Differs from the default of 1, so a copy that fell back to the default occupancy would be
    // noticed.
    source.SetOccupancy(0.6f);

    const Atom copy(source);
    ExpectSameAtom(copy, source);
    EXPECT_NE(&copy.GetPar(0), &source.GetPar(0));

    const std::unique_ptr<Atom> clone(source.Clone());
    ExpectSameAtom(*clone, source);

    // Starts with another position, name and power, so the assignment has to replace them all,
    // including the parameter name made from "Cl9".
    Atom assigned(0.9f, 0.9f, 0.9f, "Cl9", &cl_);
    assigned = source;
    ExpectSameAtom(assigned, source);
    // Self-assignment must not destroy the parameters or the power before they are read.
    assigned = assigned;
    ExpectSameAtom(assigned, source);
}

TEST_F(AtomTest, WindowComesFromTheStructureWindowFactory)
{
    // Declared outside the inner block so that it outlives the atom. The block ends before the
    // events are read, because the "destroy" entry is recorded only when the atom goes.
    TestWindows::ScopedStructureWindows windows;
    {
        Atom atom(0, 0, 0, "Na1", &na_);
        WindowPeer* window = atom.WXCreate(TestWindows::FakeParent());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(atom.WXGetPeer(), window);
    }
    EXPECT_EQ(TestWindows::Events(), (std::vector<std::string>{"create atom Na1", "destroy atom Na1"}));
}
