#pragma once
// Matches text against a pattern of the same length in which '#' stands for
// any decimal digit and every other character for itself, e.g. dates and
// times in file names ("Tessera####-##-##_##-##-##.xml").
#include <cctype>
#include <string_view>

inline bool MatchesDigitPattern(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == '#' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}
