/*
 * Checks how a parameter reads and changes a float that it does not own. The tests build one on a
 * local float, call a setter and then look at the float itself, so the link between the two is
 * tested as well. Changes are tracked through an attached clock, whose stamp stays zero until a
 * change ticks it. The window tests use doubles that log creation and destruction as strings,
 * which shows when a window is made and deleted.
 */
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"

#include "support/ConsoleCapture.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Tessera;

namespace {

// A parameter on [0, 1] (limited or not), periodic with period 1 or not, display scale 1.
RefinablePar UnitPar(float* value, bool limited, bool periodic, bool fixed = false)
{
    // The parameter keeps the pointer, so the caller's float must outlive it.
    return RefinablePar("x", value, 0, 1, ParTypeRoot, 0, limited, fixed, true, periodic, 1, 1);
}

int CountEvents(const std::string& event)
{
    const auto& events = TestWindows::Events();
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

} // namespace

TEST(RefinablePar, SetValueBoundsTheStoredValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool limited;
        bool periodic;
        float input;
        float expected;
    };
    const Case cases[] = {
        // Limited to [0, 1]: clamped, NaN becomes the maximum; also when periodic.
        {true, false, 1.5f, 1.0f},   {true, false, -0.2f, 0.0f}, {true, false, nan, 1.0f},
        {true, true, 1.5f, 1.0f},    {true, true, -0.2f, 0.0f},  {true, true, nan, 1.0f},
        // Periodic with period 1, unlimited: wrapped once.
        {false, true, 1.0f, 1.0f},   {false, true, 1.25f, 0.25f}, {false, true, 2.5f, 1.5f},
        {false, true, -0.25f, 0.75f}, {false, true, -1.5f, -0.5f},
        // Neither: stored as given.
        {false, false, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        float value = 0.5f;
        RefinablePar par = UnitPar(&value, c.limited, c.periodic);
        par.SetValue(c.input);
        EXPECT_EQ(value, c.expected) << "limited " << c.limited << " periodic " << c.periodic
                                     << " input " << c.input;
        EXPECT_EQ(par.GetValue(), value);
    }
}

// The fixed flag stops Shift and MoveTo before they touch the value or the clock. The two setters
// go through regardless, yet still obey the limits: 1.5 is stored as 1 and -3 as 0.
TEST(RefinablePar, FixedParameterIgnoresMovesButNotSetters)
{
    float value = 0.5f;
    RefinableObjClock clock;
    RefinablePar par = UnitPar(&value, true, false, true);
    par.AttachClock(clock);

    par.Shift(0.25f);
    par.MoveTo(0.75f);
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(clock.Stamp(), 0u);

    par.SetValue(1.5f);
    EXPECT_EQ(value, 1.0f);
    const RefinableObjClock afterSetValue = clock;
    EXPECT_TRUE(afterSetValue > RefinableObjClock());

    par.SetDisplayValue(-3);
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(clock > afterSetValue);
}

TEST(RefinablePar, DisplayScaleConvertsDegreesToStoredRadians)
{
    float angle = 0;
    // The scale is display units per stored unit: 90 / 57.29578 gives 1.5707964, and the maximum
    // 3.1415927 shows as 180. Float rounding calls for the tolerances below.
    RefinablePar par("alpha", &angle, 0, 3.1415927f, ParTypeCellAngle, 0, false, false, true,
                     false, 57.29578f, 0);
    par.SetDisplayValue(90);
    EXPECT_FLOAT_EQ(angle, 1.5707964f);
    EXPECT_NEAR(par.GetDisplayValue(), 90.0f, 1e-4f);
    EXPECT_NEAR(par.GetDisplayMax(), 180.0f, 1e-4f);
}

TEST(RefinablePar, WithoutAttachedClockNothingTicks)
{
    float value = 0.5f;
    RefinablePar par = UnitPar(&value, true, false);
    // The counter is global and other tests may raise it, so only the difference counts.
    // Construction comes before this reading and is not covered.
    const auto before = GlobalTickCounter.load();
    par.SetValue(0.25f);
    par.SetDisplayValue(0.5f);
    par.Shift(0.1f);
    par.MoveTo(0.2f);
    par.SetHasLimits(false);
    par.SetUsed(true);
    par.SetPeriodic(true, 1);
    par.SetDisplayMin(0);
    par.SetDisplayMax(1);
    par.SetRelativeLimits(-0.1f, 0.1f);
    par.SetDerivativeStep(0.001f);
    EXPECT_EQ(GlobalTickCounter.load(), before);
    EXPECT_FLOAT_EQ(value, 0.2f);
}

// The ticking setters do not compare old and new state, so even Shift(0) marks a change. Code that
// watches the clock will not notice SetFixed, SetOptimStep or SetName.
TEST(RefinablePar, SettersTickTheAttachedClockAsDocumented)
{
    struct Case {
        const char* what;
        std::function<void(RefinablePar&, RefinableObjClock&)> change;
        bool ticks;
    };
    // Each change is applied to a limited, used, non-periodic parameter on
    // [0, 1] with value 0.5; several leave the state as it was.
    const Case cases[] = {
        {"SetValue", [](RefinablePar& p, RefinableObjClock&) { p.SetValue(0.5f); }, true},
        {"SetDisplayValue", [](RefinablePar& p, RefinableObjClock&) { p.SetDisplayValue(0.5f); }, true},
        {"Shift", [](RefinablePar& p, RefinableObjClock&) { p.Shift(0); }, true},
        {"MoveTo", [](RefinablePar& p, RefinableObjClock&) { p.MoveTo(0.5f); }, true},
        {"SetHasLimits unchanged", [](RefinablePar& p, RefinableObjClock&) { p.SetHasLimits(true); }, true},
        {"SetUsed unchanged", [](RefinablePar& p, RefinableObjClock&) { p.SetUsed(true); }, true},
        {"SetPeriodic unchanged", [](RefinablePar& p, RefinableObjClock&) { p.SetPeriodic(false, 1); }, true},
        {"SetDisplayMin unchanged", [](RefinablePar& p, RefinableObjClock&) { p.SetDisplayMin(0); }, true},
        {"SetDisplayMax unchanged", [](RefinablePar& p, RefinableObjClock&) { p.SetDisplayMax(1); }, true},
        {"SetRelativeLimits", [](RefinablePar& p, RefinableObjClock&) { p.SetRelativeLimits(-0.5f, 0.5f); }, true},
        {"SetDerivativeStep unchanged", [](RefinablePar& p, RefinableObjClock&) { p.SetDerivativeStep(0.00001f); }, true},
        {"SetFixed", [](RefinablePar& p, RefinableObjClock&) { p.SetFixed(true); }, false},
        {"SetOptimStep", [](RefinablePar& p, RefinableObjClock&) { p.SetOptimStep(0.2f); }, false},
        {"SetName", [](RefinablePar& p, RefinableObjClock&) { p.SetName("y"); }, false},
        {"AttachClock", [](RefinablePar& p, RefinableObjClock& c) { p.AttachClock(c); }, false},
    };
    for (const Case& c : cases) {
        float value = 0.5f;
        // A new clock starts at stamp 0 and attaching does not tick it, so a non-zero stamp comes
        // from this row's change alone.
        RefinableObjClock clock;
        RefinablePar par = UnitPar(&value, true, false);
        par.AttachClock(clock);
        c.change(par, clock);
        EXPECT_EQ(clock.Stamp() != 0, c.ticks) << c.what;
    }
}

// Limits act when a value is set, not when they change. A value of 5 survives construction on [0,
// 1], switching the limits on and moving the maximum to 2.
TEST(RefinablePar, ConstructionAndLimitChangesDoNotBoundTheCurrentValue)
{
    float value = 5;
    RefinablePar limited = UnitPar(&value, true, false);
    EXPECT_EQ(value, 5.0f);

    RefinablePar par = UnitPar(&value, false, false);
    par.SetHasLimits(true);
    EXPECT_EQ(value, 5.0f);
    par.SetDisplayMax(2);
    EXPECT_EQ(value, 5.0f);
    // Writing the value back onto itself applies the limits: 5 is above the maximum 2 and becomes
    // 2.
    par.SetValue(value);
    EXPECT_EQ(value, 2.0f);

    // Relative limits are taken around the value and do not bound it either.
    value = 3;
    par.SetHasLimits(false);
    // Both offsets are added to the current value 3, which gives [3.5, 4] and leaves the value
    // below its own minimum.
    par.SetRelativeLimits(0.5f, 1.0f);
    EXPECT_TRUE(par.HasLimits());
    EXPECT_EQ(par.GetMin(), 3.5f);
    EXPECT_EQ(par.GetMax(), 4.0f);
    EXPECT_EQ(value, 3.0f);
}

// Mode 0 returns the step as it is. Mode 1 multiplies it by the value and keeps the sign, so -2
// gives about -0.00002; a value of 0 gives 0.00000001 instead of a zero step.
TEST(RefinablePar, DerivativeStepIsAbsoluteOrRelativeToTheValue)
{
    struct Case {
        int mode;
        float value;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 0.00001f},
        {0, -2, 0.00001f},
        {1, 0, 0.00000001f},
        {1, -2, 0.00001f * -2.0f},
        {1, 300, 0.00001f * 300.0f},
    };
    for (const Case& c : cases) {
        float value = c.value;
        RefinablePar par("x", &value, -10, 10, ParTypeRoot, c.mode, false, false, true, false, 1, 0);
        EXPECT_EQ(par.GetDerivativeStep(), c.expected) << "mode " << c.mode << " value " << c.value;
    }
}

TEST(RefinablePar, PrintWritesOneLineInTheStreamsCurrentFormat)
{
    float value = 0.5f;
    RefinablePar par = UnitPar(&value, true, false);
    ConsoleCapture console;
    // Resets flags, precision and fill to those of a new stream, since settings left by an earlier
    // test would change the printed numbers.
    std::cout.copyfmt(std::ios(nullptr));
    par.Print();
    EXPECT_EQ(console.Text(), "x : 0.5 Fixed:0 Periodic:0 Limited:1 Min:0 Max:1 Step:0.01\n");
}

TEST(RefinablePar, ReferenceCostMeasuresDistanceFromTheReferenceInSigmas)
{
    float value = 0.5f;
    RefinablePar par = UnitPar(&value, false, false);
    EXPECT_EQ(par.GetReferenceCost(), 0.0f);
    par.SetRestrainedToReference(true);
    par.SetValue(0.75f);
    EXPECT_FLOAT_EQ(par.GetReferenceCost(), 0.0625f); // sigma = max - min = 1
    par.SetSigma(0.5f);
    EXPECT_FLOAT_EQ(par.GetReferenceCost(), 0.25f);
    EXPECT_EQ(par.GetLimitCost(), 0.0f); // the limit penalty is never active
}

TEST(RefinablePar, WXCreateWithoutFactoryCreatesNothing)
{
    float value = 0.5f;
    RefinablePar par = UnitPar(&value, true, false);
    EXPECT_EQ(par.WXCreate(TestWindows::FakeParent()), nullptr);
    EXPECT_EQ(par.WXGetPeer(), nullptr);
}

TEST(RefinablePar, SecondWXCreateRaises)
{
    // Declared outside the block so that it outlives the parameter, which deletes its window when
    // destroyed.
    TestWindows::ScopedFieldDoubles doubles;
    float value = 0.5f;
    {
        RefinablePar par = UnitPar(&value, true, false);
        WindowPeer* window = par.WXCreate(TestWindows::FakeParent());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(par.WXGetPeer(), window);
        EXPECT_EQ(static_cast<TestWindows::FakeWindow*>(window)->Parent(), TestWindows::FakeParent());
        EXPECT_EQ(TestWindows::Events(), std::vector<std::string>{"create field x width 50"});

        // Constructing the exception prints a report, which the capture keeps out of the test
        // output.
        ConsoleCapture console;
        try {
            par.WXCreate(TestWindows::FakeParent());
            FAIL() << "no exception";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), "RefinablePar::WXCreate():x WXFieldRefPar already exists !");
        }
        EXPECT_EQ(par.WXGetPeer(), window);
    }
    EXPECT_EQ(TestWindows::Events(),
              (std::vector<std::string>{"create field x width 50", "destroy x"}));
}

// Copying and assigning take over the float pointer and the name but not the window, because two
// owners would delete it twice.
TEST(RefinablePar, CopiesHaveNoWindowAndTheWindowIsDeletedOnce)
{
    TestWindows::ScopedFieldDoubles doubles;
    float value = 0.5f;
    float otherValue = 0.25f;
    {
        RefinablePar par = UnitPar(&value, true, false);
        par.WXCreate(TestWindows::FakeParent());

        RefinablePar copy(par);
        EXPECT_EQ(copy.WXGetPeer(), nullptr);
        copy.SetValue(0.75f); // the copy drives the same float
        EXPECT_EQ(par.GetValue(), 0.75f);

        RefinablePar assigned("other", &otherValue, 0, 1, ParTypeRoot, 0, true, false, true, false, 1, 0);
        assigned.WXCreate(TestWindows::FakeParent());
        assigned = par;
        EXPECT_EQ(assigned.WXGetPeer(), nullptr);
        EXPECT_EQ(CountEvents("destroy other"), 1); // its own window went with the assignment
        EXPECT_EQ(assigned.GetName(), "x");
        EXPECT_NE(par.WXGetPeer(), nullptr);
    }
    // All three parameters were named x by the end of the block, but only par still had a window,
    // hence a single entry.
    EXPECT_EQ(CountEvents("destroy x"), 1);
    EXPECT_EQ(CountEvents("destroy other"), 1);
}

TEST(RefinablePar, WindowGoneFirstIsForgotten)
{
    TestWindows::ScopedFieldDoubles doubles;
    float value = 0.5f;
    RefinablePar par = UnitPar(&value, true, false);
    // Deleting the window from outside makes the parameter drop its pointer. If it were kept, the
    // next WXCreate would raise and the destructor would delete the window again.
    delete par.WXCreate(TestWindows::FakeParent());
    EXPECT_EQ(par.WXGetPeer(), nullptr);
    EXPECT_NE(par.WXCreate(TestWindows::FakeParent()), nullptr); // a new window may be made
}
