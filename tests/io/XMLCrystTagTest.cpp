/*
 * Checks the tag class that reads and writes single XML tags on a stream. Reading is tested
 * through the stream constructor and the extraction operator: the parsed parts, the position left
 * in the stream, and the result reported when the input ends early. Writing is tested by comparing
 * text, and some tests feed written text back to the reader. Warnings go to the console, so those
 * tests start capturing before the call that should warn.
 */
#include "io/XMLCrystTag.h"

#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Tessera::TagReadResult;
using Tessera::XMLCrystTag;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Copies the attributes in order, so a comparison also checks their sequence. The count is
// unsigned while the getters are given an int, hence the casts.
Attributes AttributesOf(const XMLCrystTag& tag)
{
    Attributes result;
    for (unsigned i = 0; i < tag.GetAttributeCount(); ++i) {
        result.emplace_back(tag.GetAttributeName(int(i)), tag.GetAttributeValue(int(i)));
    }
    return result;
}

std::string Written(const XMLCrystTag& tag)
{
    std::ostringstream out;
    out << tag;
    return out.str();
}

// An input with the values expected from it. The attributes are listed in the order in which they
// appear in the tag.
struct TagCase {
    std::string input;
    std::string name;
    bool isEnd;
    bool isEmpty;
    Attributes attributes;
};

} // namespace

TEST(XMLCrystTag, ReadsEachFormOfTag)
{
    const std::vector<TagCase> cases = {
        {"</Par>", "Par", true, false, {}},
        {"</ Par >", "Par", true, false, {}},
        {"< /Par>", "Par", true, false, {}},
        {"<//Par>", "Par", true, false, {}},
        {"<Option Name=\"a\" Choice=\"1\" ChoiceName=\"b\"/>", "Option", false, true,
         {{"Name", "a"}, {"Choice", "1"}, {"ChoiceName", "b"}}},
        {"<Option Name=\"a\" />", "Option", false, true, {{"Name", "a"}}},
        {"<Crystal>", "Crystal", false, false, {}},
        {"<<Crystal>", "Crystal", false, false, {}},
        {"<><Crystal>", "><Crystal", false, false, {}},
        {"<Par Name = \"x\">", "Par", false, false, {{"Name", "x"}}},
        {"<Par a=\"1\"b=\"2\">", "Par", false, false, {{"a", "1"}, {"b", "2"}}},
        {"<Par v=\"a>b\nc/d=e<f\">", "Par", false, false, {{"v", "a>b\nc/d=e<f"}}},
        {"<Par\tName=\"x\">", "Par\tName=\"x\"", false, false, {}},
        {"  12.5 \n  text <Crystal>", "Crystal", false, false, {}},
        {std::string("<Par v=\"a\0b\">", 13), "Par", false, false, {{"v", std::string("a\0b", 3)}}},
    };
    // Some cases fix lenient behaviour: a second < is skipped, a > right after < becomes part of
    // the name, and a tab does not end the name. The last input needs its length of 13 spelled
    // out, because a plain literal would stop at the null character inside the value.
    for (const TagCase& c : cases) {
        std::istringstream in(c.input);
        const XMLCrystTag tag(in);
        // The stream is still good although the tag ends the input, so the reader must stop at the
        // > without trying to read further.
        EXPECT_TRUE(in.good()) << c.input;
        EXPECT_EQ(tag.GetReadResult(), TagReadResult::Complete) << c.input;
        EXPECT_EQ(tag.GetName(), c.name) << c.input;
        EXPECT_EQ(tag.IsEndTag(), c.isEnd) << c.input;
        EXPECT_EQ(tag.IsEmptyTag(), c.isEmpty) << c.input;
        EXPECT_EQ(AttributesOf(tag), c.attributes) << c.input;
    }
}

TEST(XMLCrystTag, LeavesTheStreamJustAfterTheTag)
{
    // Mixes tags with a plain number extraction, the way a parameter is read. The number stops at
    // the <, which leaves the end tag whole for the next read.
    std::istringstream in("<Par Name=\"x\">0.25</Par>");
    const XMLCrystTag start(in);
    float value = 0;
    in >> value;
    EXPECT_FLOAT_EQ(value, 0.25f);
    const XMLCrystTag end(in);
    EXPECT_EQ(end.GetName(), "Par");
    EXPECT_TRUE(end.IsEndTag());
}

TEST(XMLCrystTag, WritesEachFormOfTag)
{
    XMLCrystTag par("Par");
    par.AppendAttribute("Refined", "1");
    par.AppendAttribute("Name", "x");
    EXPECT_EQ(Written(par), "<Par Refined=\"1\" Name=\"x\">");
    // The attributes are still stored in the tag, but an end tag is written without them.
    par.SetEndTag(true);
    EXPECT_EQ(Written(par), "</Par>");

    EXPECT_EQ(Written(XMLCrystTag("Crystal")), "<Crystal>");
    EXPECT_EQ(Written(XMLCrystTag("Option", false, true)), "<Option/>");
    // When both flags are set, the end tag wins and no closing slash is written.
    EXPECT_EQ(Written(XMLCrystTag("Both", true, true)), "</Both>");
}

TEST(XMLCrystTag, KeepsTwentyAttributesAndWarnsOnce)
{
    std::string input = "<Many";
    // Produces a0="0" up to a24="24", five more than a tag keeps, so a19 is the last one stored.
    for (int i = 0; i < 25; ++i) input += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    input += "><Next b=\"1\"/>";
    std::istringstream in(input);
    ConsoleCapture console;
    const XMLCrystTag many(in);
    // Reads correctly only if the five dropped attributes were still consumed from the stream.
    const XMLCrystTag next(in);
    ASSERT_EQ(many.GetAttributeCount(), 20u);
    EXPECT_EQ(many.GetAttributeName(19), "a19");
    EXPECT_EQ(many.GetAttributeValue(19), "19");
    EXPECT_EQ(console.Text(),
              "XMLCrystTag: tag <Many> has more than 20 attributes; the others are dropped\n");
    EXPECT_EQ(next.GetName(), "Next");
    EXPECT_EQ(AttributesOf(next), (Attributes{{"b", "1"}}));
    EXPECT_TRUE(next.IsEmptyTag());

    XMLCrystTag full("Full");
    // Repeated names are accepted and each one takes a place. The limit shows as a false return
    // value, and the count stays at 20.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(full.AppendAttribute("a", "v"));
    EXPECT_FALSE(full.AppendAttribute("a", "v"));
    EXPECT_EQ(full.GetAttributeCount(), 20u);
}

TEST(XMLCrystTag, WritesADoubleQuoteAsASingleQuote)
{
    XMLCrystTag tag("Crystal");
    tag.AppendAttribute("Name", "my \"best\"");
    ConsoleCapture console;
    // Writing gives the warning, so the capture has to start before this line. The value is
    // changed in the text because a double quote inside it would end the attribute early when read
    // back.
    std::istringstream in(Written(tag));
    EXPECT_NE(console.Text().find("double quote"), std::string::npos);
    const XMLCrystTag read(in);
    EXPECT_EQ(AttributesOf(read), (Attributes{{"Name", "my 'best'"}}));
}

TEST(XMLCrystTag, StopsWithoutATagWhenTheInputEndsOrHasFailed)
{
    const std::vector<std::pair<std::string, TagReadResult>> cases = {
        {"", TagReadResult::NoTag},
        {"  text without a tag\n", TagReadResult::NoTag},
        {"<", TagReadResult::Incomplete},
        {"</", TagReadResult::Incomplete},
        {"<Par", TagReadResult::Incomplete},
        {"<Par Na", TagReadResult::Incomplete},
        {"<Par Name=", TagReadResult::Incomplete},
        {"<Par Name=\"x", TagReadResult::Incomplete},
        {"<Par Name=\"x\"", TagReadResult::Incomplete},
        {"<Par/", TagReadResult::Incomplete},
    };
    for (const auto& [input, result] : cases) {
        std::istringstream in(input);
        // Starts with both flags set and one attribute, which makes it visible what a failed read
        // clears and what it leaves.
        XMLCrystTag tag("Before", true, true);
        tag.AppendAttribute("kept", "1");
        in >> tag;
        EXPECT_TRUE(!in) << input;
        EXPECT_EQ(tag.GetReadResult(), result) << input;
        // The skipws flag has to be set again after a read that fails, or later number extractions
        // from the stream would stop at blanks.
        EXPECT_TRUE(in.flags() & std::ios::skipws) << input;
        EXPECT_FALSE(tag.IsEndTag()) << input;
        EXPECT_FALSE(tag.IsEmptyTag()) << input;
        EXPECT_EQ(tag.GetAttributeName(0), "kept") << input;
        // The old name is checked only when no tag was begun; for an incomplete tag the test
        // leaves the name open.
        if (result == TagReadResult::NoTag) {
            EXPECT_EQ(tag.GetName(), "Before") << input;
        }
    }

    // A failed number extraction leaves eofbit clear: the reader must not wait.
    std::istringstream failed("abc <Par>");
    float value = 0;
    failed >> value;
    // Confirms the starting point: failbit is set without eofbit, so a loop that waits for the end
    // of input alone would not stop.
    ASSERT_TRUE(failed.fail() && !failed.eof());
    const XMLCrystTag tag(failed);
    EXPECT_TRUE(!failed);
    // The input does contain <Par>, but a stream that has already failed yields no tag.
    EXPECT_EQ(tag.GetReadResult(), TagReadResult::NoTag);
}
