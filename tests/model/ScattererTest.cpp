/*
 * Exercises the behaviour a scatterer has through its base class: starting values, setters, colour
 * look-up, registration, copying and its window. The coordinate test runs one body over the kAxes
 * table, which ties each setter to its getter and its place in the parameter list. Clock snapshots
 * taken before a call show whether the call counted as a change, and a ConsoleCapture holds what
 * was printed. The window tests install their factory before asking for a window and then read the
 * events it noted.
 */
#include "model/Crystal.h"
#include "model/Scatterer.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/ConsoleCapture.h"
#include "support/StructureWindowDoubles.h"
#include "support/TestScatterer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// The member pointers let one loop drive x, y and z. parameterIndex is the position handed to
// GetPar, so it must follow the order in which the scatterer holds its parameters.
struct Axis {
    const char* name;
    void (Scatterer::*set)(float);
    float (Scatterer::*get)() const;
    long parameterIndex;
};

const Axis kAxes[] = {
    {"x", &Scatterer::SetX, &Scatterer::GetX, 0},
    {"y", &Scatterer::SetY, &Scatterer::GetY, 1},
    {"z", &Scatterer::SetZ, &Scatterer::GetZ, 2},
};
// Comes after x, y and z at 0 to 2. If the order changed, the occupancy test would fix some other
// parameter and could pass without proving anything.
const long kOccupancyIndex = 3;

void ExpectRGB(const Scatterer& s, float red, float green, float blue)
{
    EXPECT_EQ(s.GetRGBColour()[0], red);
    EXPECT_EQ(s.GetRGBColour()[1], green);
    EXPECT_EQ(s.GetRGBColour()[2], blue);
}

// Both addresses of one scatterer, taken while it lives: reaching a virtual
// base reads the object, so it cannot be done after destruction.
struct Addresses {
    explicit Addresses(Scatterer* s) : asScatterer(s), asObject(s) {}
    const Scatterer* asScatterer;
    const RefinableObj* asObject;
};

bool IsRegistered(const Addresses& a)
{
    return ScattererRegistry().IndexOf(a.asScatterer) >= 0 && RefinableObjRegistry.IndexOf(a.asObject) >= 0;
}

// Not the negation of IsRegistered, which is already false when one registry has dropped the
// object. After destruction both must have done so, hence the "or".
bool IsInEitherRegistry(const Addresses& a)
{
    return ScattererRegistry().IndexOf(a.asScatterer) >= 0 || RefinableObjRegistry.IndexOf(a.asObject) >= 0;
}

} // namespace

TEST(Scatterer, StartsAtTheOriginWithFullOccupancyInWhite)
{
    // Installed before the scatterer is built, so the final check for empty output covers
    // construction too.
    ConsoleCapture console;
    TestScatterer s;
    EXPECT_EQ(s.GetX(), 0.0f);
    EXPECT_EQ(s.GetY(), 0.0f);
    EXPECT_EQ(s.GetZ(), 0.0f);
    EXPECT_EQ(s.GetOccupancy(), 1.0f);
    EXPECT_EQ(s.GetColourName(), "White");
    ExpectRGB(s, 1, 1, 1);
    EXPECT_EQ(s.GetObjectType(), "Scatterer");
    EXPECT_EQ(console.Text(), "");
}

TEST(Scatterer, CoordinateSettersMoveOnlyFreeParametersAndTickTheClock)
{
    for (const Axis& axis : kAxes) {
        SCOPED_TRACE(axis.name);
        TestScatterer s;
        s.GetPar(axis.parameterIndex).SetFixed(true);
        // Taken after SetFixed, so that only the setter call can make the clock newer than this.
        const RefinableObjClock beforeFixed = s.GetScattererClock();
        (s.*axis.set)(0.3f);
        EXPECT_EQ((s.*axis.get)(), 0.0f);
        EXPECT_FALSE(s.GetScattererClock() > beforeFixed);

        s.GetPar(axis.parameterIndex).SetFixed(false);
        (s.*axis.set)(0.3f);
        EXPECT_EQ((s.*axis.get)(), 0.3f);
        EXPECT_TRUE(s.GetScattererClock() > beforeFixed);
        // The parameter's period applies.
        (s.*axis.set)(1.25f);
        // A period of 1 takes 1.25 to 0.25. Both are exact in binary, so plain equality works.
        EXPECT_EQ((s.*axis.get)(), 0.25f);
    }
}

TEST(Scatterer, CoordinateWithoutParameterIsReportedAndLeftAlone)
{
    TestScatterer s;
    // The setter goes through the parameter list. With that list empty it prints a message and
    // returns without throwing, leaving the coordinate and the clock as they were.
    s.ClearParameterList();
    const RefinableObjClock before = s.GetScattererClock();
    ConsoleCapture console;
    s.SetX(0.5f);
    EXPECT_EQ(s.GetX(), 0.0f);
    EXPECT_FALSE(s.GetScattererClock() > before);
    // rfind with position 0 can match only at the start, so this is a prefix test and whatever
    // follows the colon is left open.
    EXPECT_EQ(console.Text().rfind("RefinableObj::GetPar(*f):Cannot find parameter :", 0), 0u)
        << console.Text();
}

// The coordinate setters respect a fixed parameter, this one does not. A caller that wants a fixed
// occupancy kept has to check for that itself.
TEST(Scatterer, SetOccupancyStoresDirectlyEvenWhenItsParameterIsFixed)
{
    TestScatterer s;
    s.GetPar(kOccupancyIndex).SetFixed(true);
    const RefinableObjClock before = s.GetScattererClock();
    s.SetOccupancy(0.4f);
    EXPECT_EQ(s.GetOccupancy(), 0.4f);
    EXPECT_TRUE(s.GetScattererClock() > before);
    // Not bounded by the parameter's limits either.
    s.SetOccupancy(1.5f);
    EXPECT_EQ(s.GetOccupancy(), 1.5f);
}

TEST(Scatterer, ColourLookUpIsExactAndAMissGivesWhite)
{
    TestScatterer s;
    s.SetName("Cu1");
    ConsoleCapture console;
    s.SetColourNameForTest("Red");
    ExpectRGB(s, 1, 0, 0);
    EXPECT_EQ(console.Text(), "");
    // The fallback colour is the same as that of "White", so the RGB values alone can't tell a hit
    // from a miss. The console message does.
    s.SetColourNameForTest("white");
    ExpectRGB(s, 1, 1, 1);
    EXPECT_EQ(console.Text(), "Could not find colour:white for scaterrer Cu1\n");
}

TEST(Scatterer, ScatterersAndTheirCopiesAreRegisteredWhileTheyLive)
{
    ConsoleCapture console; // the space-group messages of the crystal
    // Declared before the scatterers that name it as their owner, so it is destroyed after them.
    Crystal crystal;

    auto original = std::make_unique<TestScatterer>();
    const Addresses originalAddresses(original.get());
    EXPECT_TRUE(IsRegistered(originalAddresses));
    original->SetName("O1");
    original->SetX(0.125f);
    original->SetOccupancy(0.5f);
    original->SetOwnerCrystal(crystal);
    original->SetComponentList(ScatteringComponentList(1));

    auto copy = std::make_unique<TestScatterer>(*original);
    const Addresses copyAddresses(copy.get());
    EXPECT_TRUE(IsRegistered(copyAddresses));
    EXPECT_EQ(copy->GetName(), "O1");
    EXPECT_EQ(copy->GetX(), 0.125f);
    EXPECT_EQ(copy->GetOccupancy(), 0.5f);
    EXPECT_EQ(copy->GetColourName(), "White");
    EXPECT_EQ(&copy->GetOwnerCrystal(), &crystal);
    // The copy's clock starts at stamp 0 even though the original was given a component list
    // before it was copied.
    EXPECT_EQ(copy->GetComponentListClock().Stamp(), 0u);

    // Both objects are called O1. Destroying the copy first shows that its own entries go and
    // those of its namesake stay.
    copy.reset();
    EXPECT_FALSE(IsInEitherRegistry(copyAddresses));
    EXPECT_TRUE(IsRegistered(originalAddresses));
    original.reset();
    EXPECT_FALSE(IsInEitherRegistry(originalAddresses));
}

TEST(Scatterer, WindowComesFromTheInstalledFactoryAndDiesWithTheScatterer)
{
    {
        TestScatterer s;
        EXPECT_EQ(s.WXCreate(TestWindows::FakeParent()), nullptr);
        EXPECT_EQ(s.WXGetPeer(), nullptr);
    }
    TestWindows::ScopedStructureWindows windows;
    auto s = std::make_unique<TestScatterer>();
    s->SetName("Cu1");
    WindowPeer* window = s->WXCreate(TestWindows::FakeParent());
    // An assertion rather than an expectation, because the window is dereferenced below.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(s->WXGetPeer(), window);
    EXPECT_EQ(static_cast<TestWindows::FakeWindow*>(window)->Parent(), TestWindows::FakeParent());
    EXPECT_EQ(TestWindows::Events(), std::vector<std::string>{"create scatterer Cu1"});
    s.reset();
    EXPECT_EQ(TestWindows::Events(),
              (std::vector<std::string>{"create scatterer Cu1", "destroy scatterer Cu1"}));
}

TEST(Scatterer, ForgetsAWindowThatIsDestroyedFirst)
{
    TestWindows::ScopedStructureWindows windows;
    TestScatterer s;
    // The scatterer normally destroys its window. When the window goes first, the scatterer must
    // drop its pointer, or its destructor would reach a dead object at the end of the test.
    delete s.WXCreate(TestWindows::FakeParent());
    EXPECT_EQ(s.WXGetPeer(), nullptr);
}
