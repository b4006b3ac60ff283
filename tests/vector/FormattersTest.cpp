/*
 * Checks the stream formatters by comparing complete output strings, with printf as the reference
 * for single floats. A formatted number carries one trailing space beyond its width, while a
 * formatted string has none. The vector formatters write one line per element, taking one value
 * from each vector, and the variant with indices puts three integer columns first.
 */
#include "vector/Formatters.h"

#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

std::string Written(const FormatFloat& f)
{
    std::ostringstream os;
    os << f;
    return os.str();
}

// Builds the expected text, trailing space included. At precision 0 the # flag keeps the decimal
// point, so 3.14159 in width 5 gives "   3. ". The longest number used here takes 20 characters,
// well within the buffer.
std::string Printf(float value, int width, int precision)
{
    char text[64];
    if (precision == 0)
        std::snprintf(text, sizeof text, "%#*.0f ", width, double(value));
    else
        std::snprintf(text, sizeof text, "%*.*f ", width, precision, double(value));
    return text;
}

}  // namespace

TEST(FormatFloat, MatchesPrintfFixedNotation)
{
    // 0.125, 0.375 and 2.5 are exact in binary, so they are true ties at 2 or 0 decimals. -3e-5
    // rounds to a zero that keeps its sign, and 1e6 outgrows the narrow fields, which must widen
    // rather than cut digits.
    const float values[] = {0, 3.14159f, -0.5f, 0.125f, -0.125f, 0.375f, 2.5f, 1e6f,
                            -123456.7f, 1e-7f, -3e-5f, 0.0001234f, 99.99995f};
    const int layouts[][2] = {{18, 12}, {10, 4}, {8, 5}, {6, 4}, {7, 4}, {6, 3}, {6, 2}, {5, 0}};
    for (const auto& layout : layouts)
        for (float value : values)
            EXPECT_EQ(Written(FormatFloat(value, layout[0], layout[1])), Printf(value, layout[0], layout[1]))
                << value << " at " << layout[0] << '/' << layout[1];
}

TEST(FormatFloat, ExamplesFromTheListings)
{
    EXPECT_EQ(Written(FormatFloat(3.14159f, 10, 4)), "    3.1416 ");
    EXPECT_EQ(Written(FormatFloat(-0.5f, 6, 3)), "-0.500 ");
}

TEST(FormatFloat, LeavesFixedAndItsPrecisionOnTheStream)
{
    std::ostringstream os;
    os << FormatFloat(1.0f, 18, 12);
    // Emptying the text leaves the format flags alone, so the next number shows what the formatter
    // left behind.
    os.str("");
    os << 0.5f;
    EXPECT_EQ(os.str(), "0.500000000000");
}

TEST(FormatString, PadsOrCutsToTheWidth)
{
    std::ostringstream os;
    // Text is left-aligned: short strings get blanks behind them, long ones lose their end, and an
    // empty one still fills its width.
    os << FormatString("abc", 6) << '|' << FormatString("abcdefghij", 6) << '|' << FormatString("", 2) << '|';
    EXPECT_EQ(os.str(), "abc   |abcdef|  |");
}

TEST(FormatVertVector, FiveColumnsOneLinePerElement)
{
    const CrystVector<float> a = VectorFromList({1, 2}), b = VectorFromList({-1, 0.25f}), c = VectorFromList({0, 0}), d = VectorFromList({3, 4}),
                             e = VectorFromList({5, 6});
    std::ostringstream os;
    os << FormatVertVector<float>(a, b, c, d, e, 6, 2);
    EXPECT_EQ(os.str(),
              "  1.00  -1.00   0.00   3.00   5.00 \n"
              "  2.00   0.25   0.00   4.00   6.00 \n");
}

TEST(FormatVertVectorHKLFloats, IndicesTruncateTowardZeroInANarrowerField)
{
    const CrystVector<float> h = VectorFromList({-2.0f, 1.9f}), k = VectorFromList({1.9f, std::nanf("")}), l = VectorFromList({-1.9f, 0}),
                             v = VectorFromList({0.5f, -1});
    std::ostringstream os;
    // An index field is as wide as the value field less the precision: 8 - 3 = 5 here, and 4 - 1 =
    // 3 in the next test. NaN as an index is written as 0.
    os << FormatVertVectorHKLFloats<float>(h, k, l, v, v, v, 8, 3);
    EXPECT_EQ(os.str(),
              "   -2     1    -1    0.500    0.500    0.500 \n"
              "    1     0     0   -1.000   -1.000   -1.000 \n");
}

TEST(FormatVertVectorHKLFloats, EveryColumnCountWritesAllColumns)
{
    const CrystVector<float> x = VectorFromList({1});
    const std::string index = "  1 ", value = " 1.0 ";
    // The first three vectors are indices, so 6, 8, 9 and 12 vectors leave 3, 5, 6 and 9 value
    // columns.
    const auto line = [&](int valueColumns) {
        std::string s = index + index + index;
        for (int i = 0; i < valueColumns; ++i) s += value;
        return s + "\n";
    };
    std::ostringstream os6, os8, os9, os12;
    os6 << FormatVertVectorHKLFloats<float>(x, x, x, x, x, x, 4, 1);
    os8 << FormatVertVectorHKLFloats<float>(x, x, x, x, x, x, x, x, 4, 1);
    os9 << FormatVertVectorHKLFloats<float>(x, x, x, x, x, x, x, x, x, 4, 1);
    os12 << FormatVertVectorHKLFloats<float>(x, x, x, x, x, x, x, x, x, x, x, x, 4, 1);
    EXPECT_EQ(os6.str(), line(3));
    EXPECT_EQ(os8.str(), line(5));
    EXPECT_EQ(os9.str(), line(6));
    EXPECT_EQ(os12.str(), line(9));
}
