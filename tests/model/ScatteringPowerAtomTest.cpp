/*
 * These tests build ScatteringPowerAtom objects from an element symbol and check what the tables
 * give them: atomic number, radius, colour, forward factors and the Biso parameter. Init serves
 * both first use and a later change of element, so several tests call it on a finished object and
 * compare the state before and after. Failure is checked for leftovers too: a refused symbol must
 * change no state and leave no registry entry. Console text counts as part of the behaviour, so a
 * ConsoleCapture is opened before the call whose output matters.
 */
#include "model/ElementTables.h"
#include "model/ScatteringPower.h"
#include "model/ScatteringPowerAtom.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/StructureWindowDoubles.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Everything that Init takes from the tables for the symbol.
struct PowerState {
    std::string symbol;
    int atomicNumber;
    float forwardXRay;
    float forwardNeutron;
    float radius;
    int dynPopCorrIndex;
    std::string colourName;
    float rgb[3];
    float biso;
};

// Takes a snapshot by value, so a later Init on the same power cannot alter it. The braces fill
// PowerState by position, so the order here must follow the order of its fields.
PowerState StateOf(const ScatteringPowerAtom& p)
{
    // GetRGBColour returns a pointer, hence the three components are copied out one by one instead
    // of keeping the pointer.
    const float* rgb = p.GetRGBColour();
    return {p.GetSymbol(), p.GetAtomicNumber(), p.GetForwardScatteringFactor(1),
            p.GetForwardScatteringFactor(0), p.GetRadius(), p.GetDynPopCorrIndex(),
            p.GetColourName(), {rgb[0], rgb[1], rgb[2]}, p.GetBiso()};
}

// Floats are compared exactly: both snapshots should hold the very same stored values, so even a
// tiny difference means that something was written.
void ExpectSameState(const PowerState& a, const PowerState& b)
{
    EXPECT_EQ(a.symbol, b.symbol);
    EXPECT_EQ(a.atomicNumber, b.atomicNumber);
    EXPECT_EQ(a.forwardXRay, b.forwardXRay);
    EXPECT_EQ(a.forwardNeutron, b.forwardNeutron);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.dynPopCorrIndex, b.dynPopCorrIndex);
    EXPECT_EQ(a.colourName, b.colourName);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.rgb[i], b.rgb[i]);
    EXPECT_EQ(a.biso, b.biso);
}

// Builds the expected text with the symbol in quotes; an empty symbol therefore ends the message
// with two adjacent quotes.
std::string UnknownSymbolMessage(const std::string& symbol)
{
    return "ScatteringPowerAtom::Init(): unknown element symbol \"" + symbol + "\"";
}

} // namespace

TEST(ScatteringPowerAtom, OxygenTakesItsElementDataAndOneFixedBisoParameter)
{
    // Opened before the constructor, because a missing neutron length is reported while the object
    // is being built.
    ConsoleCapture console;
    ScatteringPowerAtom o("O1", "O", 1.5f);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(o.GetName(), "O1");
    EXPECT_EQ(o.GetSymbol(), "O");
    EXPECT_EQ(o.GetObjectType(), "ScatteringPowerAtom");
    EXPECT_EQ(o.GetAtomicNumber(), 8);
    EXPECT_EQ(o.GetDynPopCorrIndex(), 8);
    EXPECT_EQ(o.GetColourName(), "Red");
    EXPECT_EQ(o.GetRGBColour()[0], 1.0f);
    EXPECT_EQ(o.GetRGBColour()[1], 0.0f);
    EXPECT_EQ(o.GetRGBColour()[2], 0.0f);
    EXPECT_EQ(o.GetRadius(), FindAtomRadius("O", false)->radius);
    EXPECT_EQ(o.GetBiso(), 1.5f);

    // Fatal, since GetPar(0) below needs a parameter to exist.
    ASSERT_EQ(o.GetParameterCount(), 1);
    const RefinablePar& biso = o.GetPar(0);
    EXPECT_EQ(biso.GetName(), "Biso");
    EXPECT_EQ(biso.GetValue(), 1.5f);
    EXPECT_EQ(biso.GetType(), ParTypeIsotropic);
    EXPECT_TRUE(biso.IsFixed());
    EXPECT_TRUE(biso.IsUsed());
    EXPECT_FALSE(biso.IsPeriodic());
    // The start value 1.5 lies inside the limits 0.1 to 5.0, so no clamping hides a wrong initial
    // value.
    EXPECT_TRUE(biso.HasLimits());
    EXPECT_EQ(biso.GetMin(), 0.1f);
    EXPECT_EQ(biso.GetMax(), 5.0f);
    EXPECT_EQ(biso.GetDerivativeStep(), 0.001f);
    EXPECT_EQ(biso.GetOptimStep(), 0.5f);
}

TEST(ScatteringPowerAtom, BisoParameterDrivesBisoAndTicksThePowerClock)
{
    ScatteringPowerAtom fe("Fe1", "Fe", 0.5f);
    // A copy of the clock, not a reference; otherwise the later comparison would set the clock
    // against itself.
    const RefinableObjClock before = fe.GetPowerClock();
    fe.GetPar(0).SetValue(2.5f);
    EXPECT_EQ(fe.GetBiso(), 2.5f);
    EXPECT_TRUE(fe.GetPowerClock() > before);
    // 7.0 is above the upper limit of 5.0, so the value stored is 5.0 and not the one passed in.
    fe.GetPar(0).SetValue(7.0f);
    EXPECT_EQ(fe.GetBiso(), 5.0f);

    // A new symbol keeps the same parameter on the same Biso.
    const RefinablePar* par = &fe.GetPar(0);
    fe.Init("Fe1", "Cu", 1.25f);
    ASSERT_EQ(fe.GetParameterCount(), 1);
    // The address must stay the same because other parameter lists may hold pointers to this
    // parameter; recreating it in Init would leave them dangling.
    EXPECT_EQ(&fe.GetPar(0), par);
    // No SetValue was called since Init, so reading 1.25 here shows that the parameter still
    // refers to the Biso that Init wrote.
    EXPECT_EQ(fe.GetPar(0).GetValue(), 1.25f);
    EXPECT_EQ(fe.GetAtomicNumber(), 29);
    EXPECT_EQ(fe.GetColourName(), "Copper");
}

TEST(ScatteringPowerAtom, InitTicksThePowerClockAndRenamesTheObject)
{
    ScatteringPowerAtom p("Si1", "Si", 0.3f);
    const RefinableObjClock before = p.GetPowerClock();
    p.Init("Ge1", "Ge", 0.4f);
    EXPECT_TRUE(p.GetPowerClock() > before);
    EXPECT_EQ(p.GetName(), "Ge1");
    // The sub-object registry carries the object's name inside its own, so renaming has to update
    // both.
    EXPECT_EQ(p.GetSubObjects().GetName(), "Registry for sub-objects of Ge1");
    EXPECT_EQ(p.GetAtomicNumber(), 32);
}

// The colour goes by element and not by the spelling of the symbol: the ion Fe3+ gets the colour
// of iron. H, Na and U expect White, which is also the colour of a power without an element.
TEST(ScatteringPowerAtom, DefaultColoursFollowTheAtomicNumber)
{
    const struct {
        const char* symbol;
        const char* colour;
    } cases[] = {{"C", "Gray50"},     {"N", "DarkGreen"},  {"S", "Yellow"},  {"Cl", "SeaGreen"},
                 {"Cr", "Gray20"},    {"Mn", "MediumWood"}, {"Fe3+", "Orange"}, {"Co", "Pink"},
                 {"Ni", "Green"},     {"Cu", "Copper"},    {"Zn", "Gray80"},  {"Se", "Flesh"},
                 {"Ag", "Silver"},    {"I", "OrangeRed"},  {"Nd", "CornflowerBlue"},
                 {"Er", "SkyBlue"},   {"Ta", "Blue"},      {"Ir", "ForestGreen"}, {"Au", "Gold"},
                 {"Hg", "VioletRed"}, {"H", "White"},      {"Na", "White"},   {"U", "White"}};
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        ScatteringPowerAtom p("p", c.symbol, 1.0f);
        EXPECT_EQ(p.GetColourName(), c.colour);
    }
    // A colour name missing from the colour table prints a message, so silence shows that these
    // names were found, and that no neutron length was missing.
    EXPECT_EQ(console.Text(), "");
}

TEST(ScatteringPowerAtom, ForwardFactorsComeFromTheTables)
{
    ScatteringPowerAtom fe("Fe1", "Fe", 1.0f);
    const FormFactor5GRow* row = FindFormFactor5G("Fe", false);
    // At zero scattering angle the exponentials are 1 and the five-Gaussian sum reduces to c plus
    // the a coefficients. The sum starts from c and adds them in row order, because float addition
    // depends on order and the check below is exact.
    float sum = row->c;
    for (float a : row->a) sum += a;
    EXPECT_EQ(fe.GetForwardScatteringFactor(1), sum);
    EXPECT_EQ(fe.GetForwardScatteringFactor(0), FindNeutronLength("Fe", false)->lengthReal);
}

// The argument selects the radiation: 0 is neutrons, 1 is X-rays and 2 is electrons, which raises.
TEST(ScatteringPowerAtom, ElectronForwardFactorRaisesTheExactText)
{
    ScatteringPowerAtom c("C1", "C", 1.0f);
    ConsoleCapture console;
    try {
        c.GetForwardScatteringFactor(2);
        // Without this line a call that returns normally would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ScatteringPowerAtom::GetForwardScatteringFactor(data): Scattering "
                               "factors not implemented for electrons yet !!!:");
    }
}

TEST(ScatteringPowerAtom, PrintPadsTheSymbolToFour)
{
    ScatteringPowerAtom fe("Fe1", "Fe", 0.75f);
    // The constructor has to accept this six-character symbol, so that Print has something to cut:
    // "O2-xyz" comes out as "O2-x", while "Fe" is filled up with two blanks.
    ScatteringPowerAtom ion("Ox", "O2-xyz", 1.0f);
    ConsoleCapture console;
    fe.Print();
    ion.Print();
    EXPECT_EQ(console.Text(), "ScatteringPowerAtom (Fe1,Fe  ) :    0.7500 \n"
                              "ScatteringPowerAtom (Ox,O2-x) :    1.0000 \n");
}

TEST(ScatteringPowerAtom, UnknownSymbolsRaiseAndChangeNothing)
{
    ScatteringPowerAtom fe("Fe1", "Fe", 0.75f);
    // The snapshot and the clock are taken once, ahead of the loop, so a change made by one
    // refused symbol also shows up in the rounds after it.
    const PowerState before = StateOf(fe);
    const RefinableObjClock clock = fe.GetPowerClock();
    // Es ... Lr have no form factor, neither have their ions.
    for (const char* symbol : {"Xx", "", "Es", "Lr", "Es3+", "Fm2+"}) {
        SCOPED_TRACE(symbol);
        // IsKnownSymbol has to agree with Init, so that a caller can ask first and avoid the
        // exception.
        EXPECT_FALSE(ScatteringPowerAtom::IsKnownSymbol(symbol));
        ConsoleCapture console;
        try {
            // The name and the Biso of 2.0 differ from the current "Fe1" and 0.75, so writing
            // either of them before the symbol is checked would be noticed.
            fe.Init("Renamed", symbol, 2.0f);
            ADD_FAILURE() << "no exception";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), UnknownSymbolMessage(symbol));
        }
        ExpectSameState(StateOf(fe), before);
        EXPECT_EQ(fe.GetName(), "Fe1");
        // The comparison is strict: an unchanged clock is not later than its own copy.
        EXPECT_FALSE(fe.GetPowerClock() > clock);
    }
    for (const char* symbol : {"Fe", "O2-", "Cl", "H"})
        EXPECT_TRUE(ScatteringPowerAtom::IsKnownSymbol(symbol)) << symbol;
}

TEST(ScatteringPowerAtom, FailedConstructionLeavesNoRegistryEntry)
{
    const long atoms = ScatteringPowerAtomRegistry().GetCount();
    const long powers = ScatteringPowerRegistry().GetCount();
    const long objects = RefinableObjRegistry.GetCount();
    const int live = ScatteringPowerCount;
    for (const char* symbol : {"Xx", ""}) {
        SCOPED_TRACE(symbol);
        ConsoleCapture console;
        try {
            // When a constructor throws, C++ destroys the base parts that were already built.
            // Their entries in the registries and the count of live powers have to go with them.
            auto p = std::make_unique<ScatteringPowerAtom>("bad", symbol, 1.0f);
            ADD_FAILURE() << "constructed";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), UnknownSymbolMessage(symbol));
        }
        EXPECT_EQ(ScatteringPowerAtomRegistry().GetCount(), atoms);
        EXPECT_EQ(ScatteringPowerRegistry().GetCount(), powers);
        EXPECT_EQ(RefinableObjRegistry.GetCount(), objects);
    }
    // Checked after both failed attempts, so a slot leaked by either one leaves the count too
    // high.
    EXPECT_EQ(ScatteringPowerCount, live);
}

TEST(ScatteringPowerAtom, ElementWithoutNeutronRowWarnsAndUsesZero)
{
    ConsoleCapture console;
    ScatteringPowerAtom np("Np1", "Np", 1.0f);
    EXPECT_EQ(console.Text(), "ScatteringPowerAtom::Init(): no neutron scattering length for Np, "
                              "using 0\n");
    EXPECT_EQ(np.GetAtomicNumber(), 93);
    EXPECT_EQ(np.GetForwardScatteringFactor(0), 0.0f);
    // The forward X-ray factor is close to the number of electrons, here 93. The tolerance allows
    // for fitted table coefficients.
    EXPECT_NEAR(np.GetForwardScatteringFactor(1), 93.0f, 0.1f);
}

TEST(ScatteringPowerAtom, DefaultPowerHasNoElementYet)
{
    const long atoms = ScatteringPowerAtomRegistry().GetCount();
    {
        ScatteringPowerAtom p;
        EXPECT_EQ(ScatteringPowerAtomRegistry().GetCount(), atoms + 1);
        EXPECT_EQ(p.GetSymbol(), "");
        EXPECT_EQ(p.GetAtomicNumber(), 0);
        EXPECT_EQ(p.GetForwardScatteringFactor(1), 0.0f);
        EXPECT_EQ(p.GetColourName(), "White");
        ASSERT_EQ(p.GetParameterCount(), 1);
        EXPECT_EQ(p.GetPar(0).GetName(), "Biso");
        EXPECT_EQ(p.GetPar(0).GetValue(), 1.0f);
        // Restrained to the value it was made with, sigma 0.2.
        EXPECT_EQ(p.GetRestraintCost(), 0.0f);
        p.GetPar(0).SetValue(1.2f);
        // Moving 0.2 away from the reference with sigma 0.2 costs (0.2 / 0.2)^2 = 1; the tolerance
        // covers the rounding of 1.2 in float.
        EXPECT_NEAR(p.GetRestraintCost(), 1.0f, 1e-4f);
    }
    EXPECT_EQ(ScatteringPowerAtomRegistry().GetCount(), atoms);
}

TEST(ScatteringPowerAtom, WindowComesFromTheStructureWindowFactory)
{
    // Declared outside the block so that it outlives the power and still records the destruction
    // of its window.
    TestWindows::ScopedStructureWindows windows;
    {
        ScatteringPowerAtom o("O1", "O", 1.0f);
        WindowPeer* window = o.WXCreate(TestWindows::FakeParent());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(o.WXGetPeer(), window);
    }
    // Destroying the power must also destroy its window, which gives the second event; the order
    // of the two is part of the check.
    EXPECT_EQ(TestWindows::Events(),
              (std::vector<std::string>{"create power O1", "destroy power O1"}));
}
