#include "io/SaveAll.h"

#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

using Tessera::SaveAllObjectsToXML;

TEST(SaveAllObjectsToXML, WritesTheDatedRootElement)
{
    ScopedWorkDir dir;
    ASSERT_TRUE(SaveAllObjectsToXML("all.xml"));
    std::ifstream in("all.xml");
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_match(
        content, std::regex("<Tessera Date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                            "[A-Z]+\">\n</Tessera>")))
        << content;
}

TEST(SaveAllObjectsToXML, ReportsAFileItCouldNotWrite)
{
    EXPECT_FALSE(SaveAllObjectsToXML("/dev/full"));
    EXPECT_FALSE(SaveAllObjectsToXML("no-such-directory/all.xml"));
}
