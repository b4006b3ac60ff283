#pragma once
// Whole-file helpers for tests that write and read save files.
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

inline std::string ReadFileText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileText(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// A save-file date: "2026-12-26T01:25:00" followed by a time-zone name of letters.
inline bool IsSaveFileDate(std::string_view date)
{
    const std::string_view pattern = "####-##-##T##:##:##";
    if (date.size() <= pattern.size()) return false;
    for (std::size_t i = 0; i < date.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(date[i]);
        const bool ok = i >= pattern.size() ? std::isalpha(c) != 0
                        : pattern[i] == '#' ? std::isdigit(c) != 0
                                            : date[i] == pattern[i];
        if (!ok) return false;
    }
    return true;
}
