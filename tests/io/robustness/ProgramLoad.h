#pragma once
// Damaging a save file and loading it through the program's own element
// readers, as the robustness tests do it: everything the text made is deleted
// again, and nothing it made may stay registered.
#include "io/SaveFile.h"

#include "support/NewTopLevelObjects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

inline std::string CompactSessionFile() { return std::string(ORRERY_TEST_DATA_DIR) + "/io/session-compact.xml"; }

inline Tessera::LoadResult LoadIntoProgram(const std::string& text, long* created = nullptr)
{
    NewTopLevelObjects made;
    std::istringstream in(text);
    const Tessera::LoadResult result = Tessera::LoadObjectsFromStream(in);
    EXPECT_EQ(result.created, made.Count());
    if (created != nullptr) *created = made.Count();
    EXPECT_TRUE(made.DeleteAllAndCheck());
    return result;
}

// The text with one edit: the first occurrence of `from` replaced by `to`.
inline std::string Edited(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
