/*
 * Tests the chronometer on two clocks that the test sets by hand, so elapsed times are exact and
 * nothing has to wait. Covered are the choice between the clocks when printing, restarting, the
 * stream's state after printing, and the default clocks.
 */
#include "vector/Formatters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

struct FakeClocks {
    std::int64_t milliseconds = 0;
    std::int64_t seconds = 0;

    // The lambdas read the fields through this, so the object must outlive the chronometer and
    // stay in place; changing a field is how time passes.
    ChronometerClocks Clocks()
    {
        return {[this] { return milliseconds; }, [this] { return seconds; }};
    }
};

}  // namespace

// At 100 s the milliseconds still decide (100.25), while at 150 s the seconds clock does, so the
// switch lies between the two.
TEST(Chronometer, CalendarSecondsOverLongRunsMillisecondsOtherwise)
{
    const struct {
        std::int64_t milliseconds, seconds;
        const char* line;
    } cases[] = {
        {150000, 150, "Elapsed time : 150.00 s.\n"},
        {3000, 150, "Elapsed time : 150.00 s.\n"},  // the millisecond clock is ignored
        {99500, 99, "Elapsed time : 99.50 s.\n"},
        {100250, 100, "Elapsed time : 100.25 s.\n"},
        {12345, 12, "Elapsed time : 12.35 s.\n"},
    };
    for (const auto& c : cases) {
        // The nonzero start values show that only differences count.
        FakeClocks fake{1000000, 1700000000};
        Chronometer chronometer(fake.Clocks());
        fake.milliseconds += c.milliseconds;
        fake.seconds += c.seconds;
        std::ostringstream os;
        chronometer.Print(os);
        EXPECT_EQ(os.str(), c.line);
    }
}

TEST(Chronometer, StartResetsTheOrigin)
{
    FakeClocks fake;
    Chronometer chronometer(fake.Clocks());
    fake.milliseconds = 5000;
    fake.seconds = 5;
    chronometer.Start();
    fake.milliseconds = 7500;
    fake.seconds = 7;
    EXPECT_FLOAT_EQ(chronometer.GetElapsedSeconds(), 2.5f);
}

TEST(Chronometer, PrintRestoresThePrecisionAndClearsFixedOnly)
{
    FakeClocks fake;
    Chronometer chronometer(fake.Clocks());
    std::ostringstream os;
    // This leaves fixed notation and precision 12 on the stream; Print sets its own precision and
    // must bring 12 back.
    os << FormatFloat(0, 18, 12);
    chronometer.Print(os);
    os.str("");
    os << 1.0f;  // showpoint stays: 12 significant digits
    EXPECT_EQ(os.str(), "1.00000000000");
}

TEST(Chronometer, SystemClocksMeasureNonNegativeTime)
{
    Chronometer chronometer;
    const float elapsed = chronometer.GetElapsedSeconds();
    EXPECT_GE(elapsed, 0.0f);
    EXPECT_LT(elapsed, 100.0f);
}
