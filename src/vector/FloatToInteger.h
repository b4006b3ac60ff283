#pragma once
// The one float-to-integer conversion of the program. A plain cast of NaN or
// of a value outside the range of long is undefined behaviour.
#include <cmath>
#include <limits>

// Truncates toward zero (-2.7 -> -2, 3.99 -> 3); NaN gives 0 and values beyond
// the range of long give its smallest or largest value.
inline long TruncateToLong(float x)
{
    constexpr float upper = static_cast<float>(std::numeric_limits<long>::max());  // 2^63
    constexpr float lower = static_cast<float>(std::numeric_limits<long>::min());  // -2^63
    if (std::isnan(x)) return 0;
    if (x >= upper) return std::numeric_limits<long>::max();
    if (x <= lower) return std::numeric_limits<long>::min();
    return static_cast<long>(x);
}
