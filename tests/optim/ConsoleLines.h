#pragma once
// Line-by-line views of a captured console transcript. Regular expressions
// are matched against single lines only, which stay short.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline long CountMatchingLines(const std::vector<std::string>& lines, const std::string& pattern)
{
    const std::regex re(pattern);
    long count = 0;
    for (const std::string& line : lines) count += std::regex_match(line, re) ? 1 : 0;
    return count;
}

// Index of the first line that matches, or -1.
inline long FindLine(const std::vector<std::string>& lines, const std::string& pattern, long from = 0)
{
    const std::regex re(pattern);
    for (long i = from; i < long(lines.size()); ++i)
        if (std::regex_match(lines[i], re)) return i;
    return -1;
}
