/*
 * Converts between field text and numbers through the C library.
 */
#include "gui/FieldText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Tessera {

float ParseFieldFloat(const std::string& text)
{
    // Read as a double so that "1e39", finite here but beyond a float, meets the range test and
    // gives 0.
    const double value = std::strtod(text.c_str(), nullptr);
    // Beyond the float range the conversion would be undefined (or infinite).
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0;
    return static_cast<float>(value);
}

long ParseFieldLong(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

std::string FormatFieldValue(float value)
{
    // Wide enough for "%f": the largest float needs 39 digits, a sign, a point, six decimals and
    // the terminator, 48 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string FormatFieldValue(long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

} // namespace Tessera
