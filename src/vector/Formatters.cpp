#include "vector/Formatters.h"

#include <algorithm>
#include <iomanip>

std::ostream& operator<<(std::ostream& os, const FormatFloat& f)
{
    // The one-argument setf adds these flags and clears none; they stay set.
    os.setf(std::ios::right | std::ios::fixed | std::ios::showpoint);
    os.precision(f.precision_);
    return os << std::setw(f.width_) << f.value_ << ' ';
}

FormatString::FormatString(const std::string& text, int width)
    : text_(text.substr(0, std::max(width, 0)))
{
    text_.resize(std::max(width, 0), ' ');
}

std::ostream& operator<<(std::ostream& os, const FormatString& f) { return os << f.text_; }
