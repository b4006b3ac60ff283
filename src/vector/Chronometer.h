#pragma once
// Elapsed time of an optimization run, from two clocks: a millisecond process
// clock (monotonic, 64 bits, so it does not wrap) and calendar seconds. Both
// can be replaced, so tests can set the readings.
#include <cstdint>
#include <functional>
#include <ostream>

struct ChronometerClocks {
    std::function<std::int64_t()> milliseconds;
    std::function<std::int64_t()> calendarSeconds;

    // std::chrono::steady_clock in milliseconds and time() in seconds.
    static ChronometerClocks System();
};

class Chronometer {
public:
    Chronometer();  // starts at once, on the system clocks
    explicit Chronometer(ChronometerClocks clocks);

    void Start();
    // Over more than 100 calendar seconds, the whole calendar seconds;
    // otherwise the millisecond clock's difference.
    float GetElapsedSeconds();
    // "Elapsed time : " seconds with 2 decimals " s." and a line end; restores
    // the stream's precision and clears fixed afterwards.
    void Print(std::ostream& os);

private:
    ChronometerClocks clocks_;
    std::int64_t startClock_ = 0;
    std::int64_t endClock_ = 0;
    std::int64_t startTime_ = 0;
    std::int64_t endTime_ = 0;
};
