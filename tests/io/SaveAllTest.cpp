#include "io/SaveAll.h"

#include "support/DigitPattern.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using Tessera::SaveAllObjectsToXML;

TEST(SaveAllObjectsToXML, WritesTheDatedRootElement)
{
    ScopedWorkDir dir;
    ASSERT_TRUE(SaveAllObjectsToXML("all.xml"));
    std::ifstream in("all.xml");
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The zone is UTC, whichever way the C library spells it; no line end after the end tag.
    EXPECT_TRUE(MatchesDigitPattern(content, "<Tessera Date=\"####-##-##T##:##:##GMT\">\n</Tessera>")
                || MatchesDigitPattern(content, "<Tessera Date=\"####-##-##T##:##:##UTC\">\n</Tessera>"))
        << content;
}

TEST(SaveAllObjectsToXML, ReportsAFileItCouldNotWrite)
{
    EXPECT_FALSE(SaveAllObjectsToXML("/dev/full"));
    EXPECT_FALSE(SaveAllObjectsToXML("no-such-directory/all.xml"));
}
