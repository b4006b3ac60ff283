/*
 * Writes numbers and text as fixed-width columns, and counts as plain digits.
 */
#include "vector/Formatters.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

std::ostream& operator<<(std::ostream& os, const FormatFloat& f)
{
    // The one-argument setf adds these flags and clears none; they stay set.
    os.setf(std::ios::right | std::ios::fixed | std::ios::showpoint);
    os.precision(f.precision_);
    // setw applies only to the value, so the blank adds one character to the column.
    return os << std::setw(f.width_) << f.value_ << ' ';
}

std::string CountText(double count)
{
    // NaN fails both comparisons and is streamed instead, so the cast only sees values that fit
    // long long.
    if (count >= -1e18 && count <= 1e18) return std::to_string(static_cast<long long>(count));
    std::ostringstream text;
    text << count;
    return text.str();
}

FormatString::FormatString(const std::string& text, int width)
    : text_(text.substr(0, std::max(width, 0)))
{
    text_.resize(std::max(width, 0), ' ');
}

std::ostream& operator<<(std::ostream& os, const FormatString& f) { return os << f.text_; }
