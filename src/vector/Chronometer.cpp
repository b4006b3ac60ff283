/*
 * Measures elapsed time by reading two replaceable clocks at the start and again at each query,
 * then choosing which difference to report.
 */
#include "vector/Chronometer.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace {

std::int64_t SteadyMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}

std::int64_t CalendarSeconds() { return std::int64_t(std::time(nullptr)); }

}  // namespace

ChronometerClocks ChronometerClocks::System() { return {SteadyMilliseconds, CalendarSeconds}; }

Chronometer::Chronometer() : Chronometer(ChronometerClocks::System()) {}

// Timing begins here, so both clock functions must already be callable; an empty std::function
// would throw from Start().
Chronometer::Chronometer(ChronometerClocks clocks) : clocks_(std::move(clocks)) { Start(); }

void Chronometer::Start()
{
    startClock_ = clocks_.milliseconds();
    startTime_ = clocks_.calendarSeconds();
}

float Chronometer::GetElapsedSeconds()
{
    endClock_ = clocks_.milliseconds();
    endTime_ = clocks_.calendarSeconds();
    const std::int64_t seconds = endTime_ - startTime_;
    // The comparison is strict: 100 calendar seconds still give the millisecond difference, say
    // 100.4, while 101 give exactly 101.
    if (seconds > 100) return float(seconds);
    return float(double(endClock_ - startClock_) * 0.001);
}

void Chronometer::Print(std::ostream& os)
{
    const std::streamsize savedPrecision = os.precision();
    os.setf(std::ios::fixed);
    os.precision(2);
    os << "Elapsed time : " << GetElapsedSeconds() << " s." << std::endl;
    os.precision(savedPrecision);
    os.unsetf(std::ios::fixed);
}
