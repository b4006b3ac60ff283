#include "model/Scatterer.h"
#include "model/ScatteringComponent.h"
#include "model/ScatteringPower.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/TestPower.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

void ExpectRGB(const ScatteringPower& p, float red, float green, float blue)
{
    EXPECT_EQ(p.GetRGBColour()[0], red);
    EXPECT_EQ(p.GetRGBColour()[1], green);
    EXPECT_EQ(p.GetRGBColour()[2], blue);
}

// Splits the text at newlines and drops them. A last line without a newline still counts, and
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

TEST(ScatteringPower, RegistryNamesAreExact)
{
    EXPECT_EQ(ScattererRegistry().GetName(), "Global Scatterer Registry");
    EXPECT_EQ(ScatteringPowerRegistry().GetName(), "Global ScatteringPower Registry");
    EXPECT_EQ(ScatteringPowerAtomRegistry().GetName(), "Global ScatteringPowerAtom Registry");
}

TEST(ScatteringPower, StartsWithItsDefaultsAndTakesConsecutiveIds)
{
    const int liveBefore = ScatteringPowerCount;
    TestPower a, b, c;
    // The lowest free id is taken first, so neighbours in creation order get neighbouring ids as
    // long as no gap was left by an earlier power.
    EXPECT_EQ(b.GetGlobalId(), a.GetGlobalId() + 1);
    EXPECT_EQ(c.GetGlobalId(), b.GetGlobalId() + 1);
    EXPECT_EQ(ScatteringPowerCount, liveBefore + 3);
    EXPECT_EQ(&GetScatteringPower(b.GetGlobalId()), &b);
    EXPECT_EQ(ScatteringPowerTable[c.GetGlobalId()], &c);

    EXPECT_EQ(a.GetDynPopCorrIndex(), 0);
    EXPECT_EQ(a.GetBiso(), 1.0f);
    EXPECT_EQ(a.GetColourName(), "White");
    EXPECT_EQ(a.GetObjectType(), "ScatteringPower");
    a.SetName("Fe");
    // The qualified call picks the base version even if TestPower overrides it; that version
    // answers with the object's name.
    EXPECT_EQ(a.ScatteringPower::GetSymbol(), "Fe");
}

TEST(ScatteringPower, PowersAreRegisteredWhileTheyLive)
{
    auto power = std::make_unique<TestPower>();
    // Both addresses are taken while the power lives: reaching a virtual base
    // reads the object.
    const ScatteringPower* asPower = power.get();
    const RefinableObj* asObject = power.get();
    EXPECT_GE(ScatteringPowerRegistry().IndexOf(asPower), 0);
    EXPECT_GE(RefinableObjRegistry.IndexOf(asObject), 0);
    power.reset();
    // IndexOf gives -1 for an entry that is absent and a position from 0 upwards otherwise.
    EXPECT_EQ(ScatteringPowerRegistry().IndexOf(asPower), -1);
    EXPECT_EQ(RefinableObjRegistry.IndexOf(asObject), -1);
}

TEST(ScatteringPower, BisoChangesTickThePowerClock)
{
    TestPower p;
    RefinableObjClock before = p.GetPowerClock();
    p.SetBiso(2.0f);
    EXPECT_EQ(p.GetBiso(), 2.0f);
    EXPECT_TRUE(p.GetPowerClock() > before);

    // Taken afresh, so the tick from SetBiso cannot satisfy the next check.
    before = p.GetPowerClock();
    // The clock ticks when the reference is handed out, because a later write through a plain
    // float reference cannot be noticed. Code that keeps the reference and writes again gets no
    // further tick.
    float& biso = p.GetBisoRef();
    EXPECT_TRUE(p.GetPowerClock() > before);
    biso = 3.0f;
    EXPECT_EQ(p.GetBiso(), 3.0f);
}

TEST(ScatteringPower, ColourIsSetDirectlyOrLookedUpFromItsName)
{
    TestPower p;
    p.SetName("Fe");
    p.SetRGBColour(0.1f, 0.2f, 0.3f);
    ExpectRGB(p, 0.1f, 0.2f, 0.3f);
    // Setting the components directly leaves the name alone, so name and colour can differ until
    // the next look-up.
    EXPECT_EQ(p.GetColourName(), "White");

    ConsoleCapture console;
    p.SetColourNameForTest("Gold");
    p.LookUpRGBColour();
    ExpectRGB(p, 0.8f, 0.498039f, 0.196078f);
    EXPECT_EQ(console.Text(), "");
    // Names are case-sensitive: "gold" is not found, the colour falls back to white and a message
    // names the power.
    p.SetColourNameForTest("gold");
    p.LookUpRGBColour();
    ExpectRGB(p, 1, 1, 1);
    EXPECT_EQ(console.Text(), "Could not find colour:gold for ScatteringPower Fe\n");
}

TEST(ScatteringPower, AssignmentCopiesIndexBisoAndIsotropyOnly)
{
    TestPower source, target;
    source.SetDynPopCorrIndex(26);
    source.SetBiso(0.7f);
    source.SetName("Fe");
    target.SetName("O");
    // The cast selects the assignment operator of ScatteringPower instead of the one belonging to
    // TestPower.
    static_cast<ScatteringPower&>(target) = source;
    EXPECT_EQ(target.GetDynPopCorrIndex(), 26);
    EXPECT_EQ(target.GetBiso(), 0.7f);
    EXPECT_EQ(target.GetName(), "O");
    // The two were created one after the other, so this difference of 1 shows that the target kept
    // its own id. Copying the id would make two powers claim one table slot.
    EXPECT_EQ(target.GetGlobalId(), source.GetGlobalId() + 1);
}

TEST(ScatteringPower, AllItsParametersInAListShareOneNewGeneGroup)
{
    TestPower power;
    float extra = 0;
    power.AddParameter(RefinablePar("extra", &extra, 0, 1, ParTypeIsotropic, 0, false, false, true,
                                    false, 1, 1));
    float foreign[2] = {0, 0};
    RefinablePar foreign0("a", &foreign[0], 0, 1, ParTypeScatterer, 0, false, false, true, false, 1, 1);
    RefinablePar foreign1("b", &foreign[1], 0, 1, ParTypeScatterer, 0, false, false, true, false, 1, 1);

    RefinableObj list(true);
    // The parameters belong to the power or live on this stack frame, so the list must not take
    // ownership of them.
    list.SetOwnsParameters(false);
    // Foreign and own parameters alternate, and the own ones are in reverse order, so matching has
    // to go by parameter and not by position.
    list.AddParameter(&foreign0);
    list.AddParameter(&power.GetPar(1)); // extra
    list.AddParameter(&foreign1);
    list.AddParameter(&power.GetPar(0)); // Biso

    CrystVector<unsigned int> groups(4);
    groups.Fill(0);
    // Starting from 7 tells an assigned group apart from the zeros: both own parameters get 7, and
    // the counter moves on by one to 8, not by one per parameter.
    unsigned int next = 7;
    power.AssignGeneGroups(list, groups, next);
    EXPECT_EQ(next, 8u);
    EXPECT_EQ(groups(0), 0u);
    EXPECT_EQ(groups(1), 7u);
    EXPECT_EQ(groups(2), 0u);
    EXPECT_EQ(groups(3), 7u);

    RefinableObj unrelated(true);
    unrelated.SetOwnsParameters(false);
    unrelated.AddParameter(&foreign0);
    // With none of its parameters in the list the power must not use up a group number, so the
    // counter stays at 8.
    power.AssignGeneGroups(unrelated, groups, next);
    EXPECT_EQ(next, 8u);
}

TEST(ScatteringPower, RestraintCostSumsItsParameters)
{
    TestPower power;
    float extra = 0;
    power.AddParameter(RefinablePar("extra", &extra, 0, 1, ParTypeIsotropic, 0, false, false, true,
                                    false, 1, 1));
    for (long i = 0; i < 2; ++i) {
        power.GetPar(i).SetSigma(0.5f);
        // The reference values are the current ones, 1 for Biso and 0 for the extra parameter, so
        // the cost starts at zero.
        power.GetPar(i).SetRestrainedToReference(true);
    }
    EXPECT_EQ(power.GetRestraintCost(), 0.0f);
    power.SetBiso(2.0f); // 1 away from its reference: (1 / 0.5)^2
    // Writing the variable is enough, because the parameter was given its address. The costs 4 and
    // 0.25 add up to 4.25.
    extra = 0.25f;       // (0.25 / 0.5)^2
    EXPECT_FLOAT_EQ(power.GetRestraintCost(), 4.25f);
}

TEST(ScatteringPower, LookUpOfAMissingIdPrintsTheFlagsAndRaises)
{
    TestPower alive;
    auto destroyed = std::make_unique<TestPower>();
    const int freedId = destroyed->GetGlobalId();
    destroyed.reset();

    // Three ways to miss: a slot inside the table that is empty, the index just below the table
    // and the index just past its end.
    for (int id : {freedId, -1, 1000}) {
        SCOPED_TRACE(id);
        ConsoleCapture console;
        try {
            GetScatteringPower(id);
            ADD_FAILURE() << "no exception";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "GetScatteringPower(i):this Scattering power does not exist !!");
        }
        const std::vector<std::string> lines = Lines(console.Text());
        ASSERT_GT(lines.size(), 1001u);
        EXPECT_EQ(lines[0], std::to_string(id));
        for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(lines[i] == "0" || lines[i] == "1") << i;
        // The flag of an id sits one line further down than its number, since the first line is
        // taken by the id asked for.
        EXPECT_EQ(lines[1 + freedId], "0");
        EXPECT_EQ(lines[1 + alive.GetGlobalId()], "1");
        EXPECT_EQ(lines[1001], "Meridian ++ exception thrown!!");
    }

    // The freed id is the lowest free one again.
    TestPower next;
    EXPECT_EQ(next.GetGlobalId(), freedId);
}

TEST(ScatteringComponent, PrintShowsThePowerAddressIdAndName)
{
    TestPower power;
    power.SetName("Fe1");
    ScatteringComponentList list(1);
    ScatteringComponent& c = list(0);
    c.x = 0.5f;
    c.y = 0.25f;
    c.z = 0.125f;
    c.occupancy = 1;
    c.dynamicalCorrection = 0.5f;
    c.power = &power;
    std::ostringstream address;
    // How a pointer is printed depends on the standard library, so the expected text is made with
    // the same kind of stream output instead of being spelled out.
    address << static_cast<const void*>(&power);
    ConsoleCapture console;
    list.Print();
    EXPECT_EQ(console.Text(), "Number of Scattering components:1\n"
                              "0:0.5 0.25 0.125 1 0.5 " + address.str() + " " +
                                  std::to_string(power.GetGlobalId()) + " Fe1\n");
}
