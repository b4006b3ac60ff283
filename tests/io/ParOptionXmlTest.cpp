/*
 * Writes single Par and Option elements, reads them back, and checks the exact text, the warnings
 * and the state of the stream. ParOwner supplies the float behind the parameter "x" together with
 * a No/Yes option, and the helpers pass elements through string streams. The last two tests switch
 * the global locale to a decimal comma and expect the same file text and values. They must put the
 * old locale back before they end, since it is shared by the whole process.
 */
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"

#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

const std::string optionName = "Use Dynamical Occupancy Correction";
const std::string choiceNames[] = {"No", "Yes"};

// One parameter "x" limited to [0, 1] and one No/Yes option, as a model object holds them.
struct ParOwner {
    // The parameter is given the address of this float, so reading an element through x shows up
    // here.
    float value = 0.25f;
    RefinablePar x{"x", &value, 0, 1, ParTypeRoot, 0, true, false, true, false, 1, 1};
    RefObjOpt option;
    // Init receives the addresses of strings at namespace level, which outlive every owner.
    ParOwner() { option.Init(2, &optionName, choiceNames); }
};

std::string Written(const RefinablePar& par, int indent)
{
    std::ostringstream out;
    par.WriteXML(out, indent);
    return out.str();
}

// Reads the Par element in text into the parameter; returns the stream state.
bool ReadPar(RefinablePar& par, const std::string& text)
{
    std::istringstream in(text);
    // Takes the start tag off the stream; ReadXML gets it as an argument and continues with the
    // text behind it.
    const XMLCrystTag start(in);
    par.ReadXML(in, start);
    return bool(in);
}

// An option is an empty element: all it holds is in the attributes of the tag read here.
void ReadOption(RefObjOpt& option, const std::string& text)
{
    std::istringstream in(text);
    const XMLCrystTag tag(in);
    option.ReadXML(in, tag);
}

// A relative tolerance that suits six written digits: 1234567 is written as 1.23457e+06, which is
// 3 off where about 12 is allowed. Two equal infinities do not pass, because their difference is
// NaN, so callers with such values compare for equality first.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b));
}

// A numeric punctuation with a decimal comma, as a toolkit's locale might set.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits. A stream under this locale prints 1234.5 as 1.234,5, so both marks
    // would show up in a file.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(ParXml, WritesTheElementOnOneLine)
{
    ParOwner owner;
    EXPECT_EQ(Written(owner.x, 1),
              "  <Par Refined=\"1\" Limited=\"1\" Min=\"0\" Max=\"1\" Name=\"x\">0.25</Par>");
    // Refined is the opposite of fixed, so fixing the parameter writes 0. Min and Max are written
    // even when Limited is 0.
    owner.x.SetFixed(true);
    owner.x.SetHasLimits(false);
    std::ostringstream named;
    // This overload writes the given name in place of the parameter's own "x".
    owner.x.WriteXML(named, "y", 0);
    EXPECT_EQ(named.str(), "<Par Refined=\"0\" Limited=\"0\" Min=\"0\" Max=\"1\" Name=\"y\">0.25</Par>");

    float angle = std::numbers::pi_v<float> / 2;
    const float degrees = 180 / std::numbers::pi_v<float>;
    // The file holds display units, while the float is in radians: pi/2 times 180/pi gives 90, and
    // the upper limit of 2 pi becomes 360.
    RefinablePar phi("Phi", &angle, 0, 2 * std::numbers::pi_v<float>, ParTypeRoot, 0, false, false,
                     true, true, degrees, 2 * std::numbers::pi_v<float>);
    EXPECT_EQ(Written(phi, 0), "<Par Refined=\"1\" Limited=\"0\" Min=\"0\" Max=\"360\" Name=\"Phi\">90</Par>");
}

TEST(ParXml, ReadsAttributesInOrderThenTheValue)
{
    // The value is applied after the attributes and fitted to them: 1.5 within [0, 1] becomes 1,
    // and 0.2 with Min 0.5 becomes 0.5. When an attribute comes twice the later one wins, so Min
    // ends at 0.6 and lifts 0.55 to 0.6. A flag may have blanks around it, and the 7 counts as
    // set.
    struct Case {
        std::string element;
        float value;
        bool fixed;
        bool limited;
        float min;
        float max;
        bool periodic;
    };
    // The owner starts at 0.25, free and limited to [0, 1], not periodic.
    const std::vector<Case> cases = {
        {"<Par>0.5</Par>", 0.5f, false, true, 0, 1, false},
        {"<Par Refined=\"0\" Limited=\"0\" Min=\"-2\" Max=\"3\" Name=\"x\">2.5</Par>", 2.5f, true,
         false, -2, 3, false},
        {"<Par Limited=\"1\" Min=\"0\" Max=\"1\">1.5</Par>", 1, false, true, 0, 1, false},
        {"<Par Limited=\"0\" Periodic=\"1\">1.25</Par>", 0.25f, false, false, 0, 1, true},
        {"<Par Refined=\" 1 \" Limited=\"7\" Min=\"+0.5\">0.2</Par>", 0.5f, false, true, 0.5f, 1, false},
        {"<Par Min=\"0.5\" Max=\"0.75\" Min=\"0.6\">\n  0.55\n</Par>", 0.6f, false, true, 0.6f, 0.75f, false},
    };
    for (const Case& c : cases) {
        ParOwner owner;
        // Leaves an old period of 7 behind, so that the check for 1 below shows that reading set
        // the period. With 7, the value 1.25 would not wrap to 0.25.
        owner.x.SetPeriodic(false, 7);
        ASSERT_TRUE(ReadPar(owner.x, c.element)) << c.element;
        EXPECT_TRUE(Near(owner.value, c.value)) << c.element << " gave " << owner.value;
        EXPECT_EQ(owner.x.IsFixed(), c.fixed) << c.element;
        EXPECT_EQ(owner.x.HasLimits(), c.limited) << c.element;
        EXPECT_TRUE(Near(owner.x.GetMin(), c.min)) << c.element;
        EXPECT_TRUE(Near(owner.x.GetMax(), c.max)) << c.element;
        EXPECT_EQ(owner.x.IsPeriodic(), c.periodic) << c.element;
        if (c.periodic) {
            EXPECT_EQ(owner.x.GetPeriod(), 1) << c.element;
        }
    }
}

TEST(ParXml, WarnsAboutAttributesThatDoNotParse)
{
    ParOwner owner;
    ConsoleCapture console;
    // The unreadable attributes are skipped one by one: Min and Refined keep their old state,
    // while Max between them and the value behind them still take effect.
    ASSERT_TRUE(ReadPar(owner.x, "<Par Min=\"abc\" Max=\"0.75\" Refined=\"yes\" Name=\"x\">0.5</Par>"));
    EXPECT_EQ(console.Text(),
              "RefinablePar::ReadXML(): parameter x: cannot read Min=\"abc\"; ignored\n"
              "RefinablePar::ReadXML(): parameter x: cannot read Refined=\"yes\"; ignored\n");
    EXPECT_EQ(owner.x.GetMin(), 0);
    EXPECT_EQ(owner.x.GetMax(), 0.75f);
    EXPECT_FALSE(owner.x.IsFixed());
    EXPECT_EQ(owner.value, 0.5f);
}

TEST(ParXml, RoundTripsLimitsAndNonFiniteValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const float value : {0.125f, 1e-6f, 1234567.f, -3.5f, inf, -inf,
                              std::numeric_limits<float>::quiet_NaN()}) {
        ParOwner written;
        // Without this the limits [0, 1] would clip values such as -3.5. The reading owner starts
        // limited too, so Limited has to be applied before the value.
        written.x.SetHasLimits(false);
        written.x.SetDisplayMin(-7.5f);
        written.value = value;
        ParOwner read;
        ASSERT_TRUE(ReadPar(read.x, Written(written.x, 0))) << value;
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(read.value));
        } else {
            // Equality is tested first for the sake of the infinities, which Near rejects. NaN
            // equals nothing, not even itself, and has its own branch above.
            EXPECT_TRUE(value == read.value || Near(read.value, value)) << value << " gave " << read.value;
        }
        EXPECT_FALSE(read.x.HasLimits());
        EXPECT_EQ(read.x.GetMin(), -7.5f);
        EXPECT_EQ(read.x.GetMax(), 1);
    }
}

TEST(ParXml, FailsTheStreamOnAValueThatIsNoNumber)
{
    // The text is no number, is absent, or the input ends. Each time the stream must fail and the
    // parameter must keep its 0.25.
    for (const char* element : {"<Par Name=\"x\">abc</Par><Next>", "<Par Name=\"x\"></Par>", "<Par Name=\"x\">"}) {
        ParOwner owner;
        EXPECT_FALSE(ReadPar(owner.x, element)) << element;
        EXPECT_EQ(owner.value, 0.25f) << element;
    }
}

TEST(ParXml, DropsAnotherTagAfterTheValueWithAWarning)
{
    ParOwner owner;
    std::istringstream in("<Par Name=\"x\">0.5<Option Name=\"a\"/></Par>");
    const XMLCrystTag start(in);
    ConsoleCapture console;
    owner.x.ReadXML(in, start);
    EXPECT_EQ(console.Text(), "RefinablePar::ReadXML(): parameter x: expected </Par>, found <Option>; dropped\n");
    EXPECT_EQ(owner.value, 0.5f);
    // Only one tag is consumed in place of the expected end tag, so the real one is still on the
    // stream for the caller.
    const XMLCrystTag next(in);
    EXPECT_EQ(next.GetName(), "Par");
    EXPECT_TRUE(next.IsEndTag());
}

TEST(OptionXml, WritesNameChoiceAndChoiceName)
{
    ParOwner owner;
    owner.option.SetChoice(1);
    std::ostringstream out;
    owner.option.WriteXML(out, 2);
    // Level 2 gives four blanks, and no newline follows the element; whoever writes the
    // surrounding element adds it.
    EXPECT_EQ(out.str(), "    <Option Name=\"Use Dynamical Occupancy Correction\" Choice=\"1\" ChoiceName=\"Yes\"/>");
}

TEST(OptionXml, ReadsOnlyAChoiceThatExists)
{
    ParOwner owner;
    owner.option.SetChoice(1);
    // The number and the name contradict each other here, and the number decides.
    ReadOption(owner.option, "<Option Name=\"Use Dynamical Occupancy Correction\" Choice=\"0\" ChoiceName=\"Yes\"/>");
    EXPECT_EQ(owner.option.GetChoice(), 0);

    for (const char* choice : {"99", "-1", "x", ""}) {
        // Starts from 1, because 0 is also what a reader falling back to the first choice would
        // give.
        owner.option.SetChoice(1);
        ConsoleCapture console;
        ReadOption(owner.option, std::string("<Option Choice=\"") + choice + "\"/>");
        EXPECT_EQ(owner.option.GetChoice(), 1) << choice;
        EXPECT_EQ(console.Text(), "RefObjOpt::ReadXML(): option Use Dynamical Occupancy Correction: ignoring Choice=\"" +
                                      std::string(choice) + "\"; keeping \"Yes\"\n");
    }
}

TEST(SaveFileText, IsTheSameUnderALocaleWithADecimalComma)
{
    ParOwner owner;
    owner.value = 1234.5f;
    // The value was set directly, past the limit of 1. Raising the maximum keeps 1234.5 from being
    // clipped when it is read back, and both numbers are long enough to show a thousands mark.
    owner.x.SetDisplayMax(2000.25f);
    const std::string classic = Written(owner.x, 1);

    // The locale takes over the facet and deletes it. Streams take the global locale when they are
    // constructed, so those built from here on use the comma. Until it is restored, nothing may
    // leave the test early; results are therefore kept in variables and checked afterwards.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    std::ostringstream probe;
    probe << 0.5f;
    EXPECT_EQ(probe.str(), "0,5");  // the locale is in force
    const std::string underComma = Written(owner.x, 1);
    ParOwner read;
    const bool readOk = ReadPar(read.x, classic);
    float parsed = 0;
    const bool parsedOk = ParseNumber("0.75", parsed);
    std::locale::global(previous);

    EXPECT_EQ(underComma, classic);
    EXPECT_TRUE(readOk);
    EXPECT_EQ(read.value, 1234.5f);
    EXPECT_EQ(read.x.GetMax(), 2000.25f);
    EXPECT_TRUE(parsedOk);
    EXPECT_EQ(parsed, 0.75f);
}

TEST(SaveFileText, SavesAndLoadsTheSameFileUnderALocaleWithADecimalComma)
{
    ScopedWorkDir dir;
    ParOwner owner;
    owner.value = 0.5f;
    // An element writer that puts numbers on its stream directly, as lists do.
    const std::vector<SavedRegistry> registries = {[&owner] {
        return std::vector<SavedObject>{{"Crystal \"c\"", [&owner](std::ostream& os) {
                                             // Left to the global locale, these would come out as
                                             // 1.234,5 and 12.345, so the saver has to give its
                                             // stream a locale of its own.
                                             os << "  <Crystal Name=\"c\">" << 1234.5f << ' ' << 12345L << '\n';
                                             owner.x.WriteXML(os, 2);
                                             os << "\n  </Crystal>\n";
                                         }}};
    }};
    // Everything after the date, which differs between two saves.
    const auto body = [] {
        const std::string text = ReadFileText("all.xml");
        // The first match is the end of the root's start tag. If it were absent, substr would
        // throw and the test would fail.
        return text.substr(text.find("\">\n"));
    };
    ASSERT_TRUE(SaveAllObjectsToXML("all.xml", SaveMode::ReplaceAtomically, registries).ok);
    const std::string classic = body();

    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const bool savedOk = SaveAllObjectsToXML("all.xml", SaveMode::ReplaceAtomically, registries).ok;
    const std::string underComma = body();
    ParOwner read;
    const std::vector<ElementLoader> loaders = {{"Crystal", [&read] {
                                                    return LoadedObject{
                                                        [&read](std::istream& is, const XMLCrystTag&) {
                                                            float number = 0;
                                                            long integer = 0;
                                                            // Reads in the order of the writer above: the two
                                                            // numbers, then the Par element. The crystal's end
                                                            // tag is left on the stream, where the loader passes
                                                            // over it.
                                                            ReadNumber(is, number);
                                                            ReadNumber(is, integer);
                                                            const XMLCrystTag par(is);
                                                            read.x.ReadXML(is, par);
                                                            EXPECT_EQ(number, 1234.5f);
                                                            EXPECT_EQ(integer, 12345);
                                                        },
                                                        [] {}};
                                                }}};
    const LoadResult loaded = LoadAllObjectsFromXML("all.xml", loaders);
    std::locale::global(previous);

    EXPECT_TRUE(savedOk);
    EXPECT_EQ(underComma, classic);
    // Checks the first save on its own as well, since two equally wrong files would also compare
    // as equal.
    EXPECT_NE(classic.find(">1234.5 12345\n"), std::string::npos) << classic;
    EXPECT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loaded.created, 1);
    EXPECT_EQ(read.value, 0.5f);
}
