#pragma once
// Line-by-line views of a captured console transcript, and a small pattern
// language for lines whose numbers vary: "{S}" stands for one or more
// non-blank characters, "{D}" for one or more digits, "{#}" for exactly one
// digit, "{*}" for anything (also nothing); every other character stands for
// itself.
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool MatchesLinePattern(std::string_view text, std::string_view pattern)
{
    if (pattern.empty()) return text.empty();
    if (pattern.size() >= 3 && pattern[0] == '{' && pattern[2] == '}') {
        const char kind = pattern[1];
        const std::string_view rest = pattern.substr(3);
        if (kind == '#')
            return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) != 0
                   && MatchesLinePattern(text.substr(1), rest);
        if (kind == '*') {
            for (std::size_t n = 0; n <= text.size(); ++n)
                if (MatchesLinePattern(text.substr(n), rest)) return true;
            return false;
        }
        const auto fits = [kind](char c) {
            const auto u = static_cast<unsigned char>(c);
            return kind == 'D' ? std::isdigit(u) != 0 : std::isspace(u) == 0;
        };
        for (std::size_t n = 1; n <= text.size() && fits(text[n - 1]); ++n)
            if (MatchesLinePattern(text.substr(n), rest)) return true;
        return false;
    }
    return !text.empty() && text[0] == pattern[0]
           && MatchesLinePattern(text.substr(1), pattern.substr(1));
}

inline long CountMatchingLines(const std::vector<std::string>& lines, std::string_view pattern)
{
    long count = 0;
    for (const std::string& line : lines)
        count += MatchesLinePattern(line, pattern) ? 1 : 0;
    return count;
}

// Index of the first line from `from` on that matches, or -1.
inline long FindLine(const std::vector<std::string>& lines, std::string_view pattern, long from = 0)
{
    for (long i = from; i < long(lines.size()); ++i)
        if (MatchesLinePattern(lines[i], pattern)) return i;
    return -1;
}
