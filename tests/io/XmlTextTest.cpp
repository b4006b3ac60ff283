/*
 * Checks how numbers, number lists and child tags are turned into text and read back. Input comes
 * from string streams, so a test can also look at what a read leaves behind: the next character,
 * the next tag or the state of the stream. The stream readers show a failure both in their result
 * and by failing the stream, which stops later reads. Where a read has to fail, the output often
 * holds a value such as 7 or 9 beforehand, to show that it stays untouched.
 */
#include "io/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Tessera::ColumnKind;
using Tessera::ForEachChildTag;
using Tessera::NumberColumn;
using Tessera::NumberText;
using Tessera::ParseNumber;
using Tessera::ReadNumber;
using Tessera::ReadNumberRows;
using Tessera::RowsRead;
using Tessera::XMLCrystTag;

namespace {

// Same value, NaN equal to NaN (of either sign).
bool SameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

} // namespace

TEST(NumberText, UsesTheDefaultSixSignificantDigits)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Six significant digits, not six decimals: 1234567 has seven, so it is rounded and written as
    // 1.23457e+06.
    const std::vector<std::pair<float, std::string>> cases = {
        {10.f, "10"},           {0.5f, "0.5"},   {3.14159265f, "3.14159"}, {1e-6f, "1e-06"},
        {1234567.f, "1.23457e+06"}, {-0.25f, "-0.25"}, {inf, "inf"},        {-inf, "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(value), text);
    EXPECT_EQ(NumberText(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(NumberText(-std::numeric_limits<float>::quiet_NaN()), "-nan");
    EXPECT_EQ(NumberText(-42L), "-42");
}

TEST(ReadNumber, AcceptsNumbersAndNonFiniteValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<std::string, float>> cases = {
        {"0.25", 0.25f}, {" \n\t1e-06", 1e-6f}, {"inf", inf}, {"-inf", -inf}, {"nan", nan},
        {"-nan", nan},   {"+1", 1.f},           {"12<", 12.f}, {"-3 4", -3.f},
    };
    for (const auto& [input, expected] : cases) {
        std::istringstream in(input);
        float value = 0;
        EXPECT_TRUE(ReadNumber(in, value)) << input;
        EXPECT_TRUE(SameFloat(value, expected)) << input << " gave " << value;
    }
    std::istringstream beforeTag("12</Par>");
    float value = 0;
    ReadNumber(beforeTag, value);
    // The '<' has to stay in the stream, since a tag reader that follows needs it to start the end
    // tag.
    EXPECT_EQ(beforeTag.peek(), '<');
    std::istringstream negativeNan("-nan");
    ReadNumber(negativeNan, value);
    // SameFloat takes NaNs of either sign as equal, so the sign read from "-nan" needs its own
    // check.
    EXPECT_TRUE(std::signbit(value));

    long integer = 0;
    std::istringstream integers(" +7 -12<");
    EXPECT_TRUE(ReadNumber(integers, integer));
    EXPECT_EQ(integer, 7);
    EXPECT_TRUE(ReadNumber(integers, integer));
    EXPECT_EQ(integer, -12);
}

TEST(ReadNumber, FailsOnAnythingElse)
{
    // 1e39 is beyond the largest float, about 3.4e38, and so are the 65 ones, at about 1.1e64.
    // "1,5" and "1.5.2" start with a valid number, but the rest of the word makes them fail.
    const std::vector<std::string> inputs = {"1,5", "abc",   "1e39",  "",
                                             "   ", "<Par>", "+-1",   "1.5.2",
                                             std::string(65, '1')};
    for (const std::string& input : inputs) {
        std::istringstream in(input);
        float value = 7;
        EXPECT_TRUE(!ReadNumber(in, value)) << input;
        EXPECT_EQ(value, 7) << input;
    }
    std::istringstream fraction("1.5");
    long integer = 7;
    EXPECT_TRUE(!ReadNumber(fraction, integer));
    EXPECT_EQ(integer, 7);

    // A failed stream stays failed and is not read from.
    std::istringstream failed("abc 1");
    float value = 0;
    ReadNumber(failed, value);
    EXPECT_TRUE(!ReadNumber(failed, value));
}

TEST(ParseNumber, ParsesTheWholeTextBetweenBlanks)
{
    float value = 0;
    EXPECT_TRUE(ParseNumber("  0.5 ", value));
    EXPECT_FLOAT_EQ(value, 0.5f);
    // ReadNumber would accept such input, as it does "-3 4", and stop at the blank; ParseNumber
    // refuses text left after the number.
    EXPECT_FALSE(ParseNumber("0.5 x", value));
    EXPECT_FALSE(ParseNumber("", value));
    long integer = 0;
    EXPECT_TRUE(ParseNumber("+3", integer));
    EXPECT_EQ(integer, 3);
    EXPECT_FALSE(ParseNumber("3.0", integer));
    EXPECT_FALSE(ParseNumber("99999999999999999999", integer));
}

TEST(ReadNumberRows, ReadsRowsUpToTheClosingTag)
{
    const std::vector<ColumnKind> kinds = {ColumnKind::Integer, ColumnKind::Float};
    for (const char* input : {"1 0.5\n2 0.25\n</List>", "\t1\t0.5\n\n\n2\t0.25</List>"}) {
        std::istringstream in(input);
        std::vector<NumberColumn> columns;
        XMLCrystTag closing;
        // The limit 2 equals the number of rows, which still counts as complete. ASSERT ends the
        // test here on failure, before the columns are indexed.
        ASSERT_EQ(ReadNumberRows(in, kinds, columns, closing, 2), RowsRead::Complete) << input;
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[0].integers, (std::vector<long>{1, 2}));
        EXPECT_EQ(columns[1].floats, (std::vector<float>{0.5f, 0.25f}));
        EXPECT_EQ(closing.GetName(), "List");
        EXPECT_TRUE(closing.IsEndTag());
    }

    std::istringstream empty("\n  </List>");
    std::vector<NumberColumn> columns;
    XMLCrystTag closing;
    // A list without rows is complete even at limit 0, and still gives one empty column for each
    // kind, so both can be indexed below.
    ASSERT_EQ(ReadNumberRows(empty, kinds, columns, closing, 0), RowsRead::Complete);
    EXPECT_TRUE(columns[0].integers.empty());
    EXPECT_TRUE(columns[1].floats.empty());
}

TEST(ReadNumberRows, ReturnsNothingUnlessTheListEndsAtATag)
{
    const std::vector<ColumnKind> kinds = {ColumnKind::Float, ColumnKind::Float};
    // In turn: a row one value short, a word that is no number, no tag after the rows, a closing
    // tag cut off, and input that ends in the middle of a row.
    for (const char* input : {"1 2 3</List>", "1 x</List>", "1 2\n3 4", "1 2 3 4 </Li", "1.5 2 3"}) {
        std::istringstream in(input);
        std::vector<NumberColumn> columns(1);
        columns[0].floats = {9.f};
        XMLCrystTag closing;
        EXPECT_EQ(ReadNumberRows(in, kinds, columns, closing, 100), RowsRead::Failed) << input;
        EXPECT_TRUE(!in) << input;
        ASSERT_EQ(columns.size(), 1u) << input;
        EXPECT_EQ(columns[0].floats, std::vector<float>{9.f}) << input;
    }
}

TEST(ReadNumberRows, StopsAtTheFirstRowBeyondItsLimit)
{
    const std::vector<ColumnKind> kinds = {ColumnKind::Float};
    std::istringstream in("1\n2\n3\n</List>");
    std::vector<NumberColumn> columns(1);
    columns[0].floats = {9.f};
    XMLCrystTag closing;
    EXPECT_EQ(ReadNumberRows(in, kinds, columns, closing, 2), RowsRead::BeyondLimit);
    // Too many rows is not a read error: unlike after Failed, the stream stays usable.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(columns[0].floats, std::vector<float>{9.f});

    std::istringstream atLimit("1\n2\n3\n</List>");
    EXPECT_EQ(ReadNumberRows(atLimit, kinds, columns, closing, 3), RowsRead::Complete);
    EXPECT_EQ(columns[0].floats, (std::vector<float>{1, 2, 3}));
}

TEST(ForEachChildTag, VisitsChildrenUpToItsOwnEndTag)
{
    std::istringstream in("<A><B/><C x=\"1\"></C></A><After>");
    const XMLCrystTag start(in);
    std::vector<std::string> seen;
    // The visitor reads nothing from the stream, so the loop also hands it </C>. B is an empty tag
    // and has no end tag, and </A> ends the loop unseen.
    EXPECT_TRUE(ForEachChildTag(in, start, [&](const XMLCrystTag& child) {
        seen.push_back((child.IsEndTag() ? "/" : "") + child.GetName());
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "/C"}));
    EXPECT_EQ(XMLCrystTag(in).GetName(), "After");
}

TEST(ForEachChildTag, StopsAtAnEmptyStartTagOrTheEndOfInput)
{
    std::istringstream empty("<A x=\"1\"/><Next>");
    const XMLCrystTag emptyTag(empty);
    int children = 0;
    // An empty tag has no children, so nothing may be read; one tag too many would take <Next>,
    // which the check below expects to find.
    EXPECT_TRUE(ForEachChildTag(empty, emptyTag, [&](const XMLCrystTag&) { ++children; }));
    EXPECT_EQ(children, 0);
    EXPECT_EQ(XMLCrystTag(empty).GetName(), "Next");

    std::istringstream truncated("<A><B></B>");
    const XMLCrystTag start(truncated);
    EXPECT_FALSE(ForEachChildTag(truncated, start, [&](const XMLCrystTag&) { ++children; }));
    EXPECT_EQ(children, 2);

    // A child reader that fails the stream ends the loop at once.
    std::istringstream failing("<A><B>x</B><C></C></A>");
    const XMLCrystTag outer(failing);
    children = 0;
    EXPECT_FALSE(ForEachChildTag(failing, outer, [&](const XMLCrystTag&) {
        ++children;
        float value = 0;
        // Meets "x" and fails the stream, so </B> and <C> are not visited and the count stays 1.
        ReadNumber(failing, value);
    }));
    EXPECT_EQ(children, 1);
}

TEST(FirstNameAttribute, TakesTheFirstNameThatIsInTheList)
{
    // The order in the tag decides, not that of the list: "x" is not in it, then "V" comes before
    // "U". Case matters, and only attributes called Name count, so the third tag gives an empty
    // result.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<Par Name=\"x\" Name=\"V\" Name=\"U\">", "V"},
        {"<Par Name=\"U\">", "U"},
        {"<Par Min=\"U\" Name=\"u\">", ""},
        {"<Par>", ""},
    };
    for (const auto& [text, expected] : cases) {
        std::istringstream in(text);
        EXPECT_EQ(Tessera::FirstNameAttribute(XMLCrystTag(in), {"U", "V"}), expected) << text;
    }
}
