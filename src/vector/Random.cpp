/*
 * Steps a 32-bit generator kept per thread and turns the local clock into seeds.
 */
#include "vector/Random.h"

#include <cstdint>
#include <ctime>

namespace {

thread_local std::uint32_t state = 1;

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);  // localtime would share one buffer between threads
    return local;
}

}  // namespace

int NextRandom()
{
    // Unsigned overflow wraps modulo 2^32 as the generator needs. State 1 becomes 1103527590, and
    // the draw is 1103527590 / 65536 = 16838.
    state = state * 1103515245u + 12345u;
    return int((state / 65536u) % 32768u);
}

void SeedRandom(unsigned seed) { state = seed; }

unsigned LocalMinutesSecondsSeed()
{
    const std::tm local = LocalTimeNow();
    return unsigned(local.tm_min * 60 + local.tm_sec);
}

unsigned LocalSecondsSinceMidnight()
{
    const std::tm local = LocalTimeNow();
    return unsigned(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}
