/*
 * Checks SpaceGroup and the symbol handling beneath it, first against a table of 530 reference
 * settings and then on hand-written cases. The table tests share one set of groups, built once
 * from the reference Hall symbols, and compare operations, numbers, positions and asymmetric
 * units. The later tests follow a symbol from typing to result: how it is kept, which axis and box
 * follow from it, which positions it generates, and how a refused symbol leads back to the
 * previous group. Recorders and captures collect the messages that building sends out.
 */
#include "model/SpaceGroup.h"

#include "SpaceGroupFixture.h"
#include "support/ConsoleCapture.h"
#include "support/MessageRecorder.h"

#include "refinable/TesseraException.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Tessera {
namespace {

using Testing::FullOperationSet;
using Testing::ReferenceSettings;

// Expands a Hall symbol into sorted rows, so that two symbols can be compared by what they
// generate. A failed expansion is reported here but does not stop the caller.
std::vector<Testing::OperationRow> OperationsOfHall(const std::string& hall)
{
    SymOpsRecord record;
    EXPECT_GT(SymmetryKit::ExpandHall(hall, record, true), 0) << hall;
    return FullOperationSet(record);
}

// The symbol that builds a reference setting from its Hall symbol. A few Hall
// symbols are also Hermann-Mauguin names of another setting ("P 2" is
// P 1 2 1, "A 2" and "I 2" likewise) and the table look-up comes first; those
// are built from their full Hermann-Mauguin symbol.
std::string BuildingSymbol(const Testing::ReferenceSetting& reference)
{
    SettingRecord named;
    // A table hit is harmless as long as it has the reference operations; the detour below is
    // needed just when the same text names a setting with different ones.
    if (SymmetryKit::FindTableSetting('A', reference.hall, named) > 0
        && OperationsOfHall(named.hall) != reference.operations) {
        SymOpsRecord record;
        // Goes from operations to setting, which avoids the ambiguous text: the Hall symbol is
        // expanded directly, and the setting found for the result supplies its full name.
        SymmetryKit::ExpandHall(reference.hall, record, true);
        SettingRecord identified;
        SymmetryKit::IdentifySetting(record, identified);
        return identified.hermannMauguin;
    }
    return reference.hall;
}

// The 530 reference settings, each built once per test process.
const std::vector<SpaceGroup>& AllSettings()
{
    static const std::vector<SpaceGroup> groups = [] {
        // Lives for the whole build, so it also takes the messages of the default P1 groups that
        // the vector creates first.
        MessageRecorder quiet;
        std::vector<SpaceGroup> built(ReferenceSettings().size());
        // Index i is the same in both tables, which lets the tests pair a group with its reference
        // by position. A failed build is reported without stopping the others.
        for (size_t i = 0; i < built.size(); ++i) EXPECT_TRUE(built[i].BuildFromSymbol(BuildingSymbol(ReferenceSettings()[i])));
        return built;
    }();
    return groups;
}

TEST(SpaceGroupSettings, EverySettingHasTheReferenceSymmetry)
{
    const auto& references = ReferenceSettings();
    // Fatal, because a short or empty table would let the loop below pass with little or nothing
    // tested.
    ASSERT_EQ(references.size(), 530u);
    int offOrigin = 0;
    for (size_t i = 0; i < references.size(); ++i) {
        const auto& ref = references[i];
        const SpaceGroup& group = AllSettings()[i];
        SCOPED_TRACE(ref.hall);
        const SymOpsRecord& ops = group.GetOperations();
        EXPECT_EQ(ops.translationCount, ref.translationCount);
        EXPECT_EQ(ops.inversionFlag, ref.inversionFlag);
        EXPECT_EQ(ops.operationCount, ref.operationCount);
        // Flag 2 marks a group with inversion, flag 1 one without.
        EXPECT_EQ(group.IsCentric(), ref.inversionFlag == 2);
        // A group without inversion also counts as centred at the origin, so false is left for
        // centric groups whose inversion centre lies elsewhere.
        EXPECT_EQ(group.IsCenterAtOrigin(), ref.originCentric || ref.inversionFlag == 1);
        EXPECT_EQ(FullOperationSet(ops), ref.operations);
        EXPECT_EQ(group.GetSymmetricCount(false, false), static_cast<int>(ref.operations.size()));
        EXPECT_EQ(group.GetUniqueAxis(), ref.uniqueAxis);
        // The setting found for the operations: same number and operations
        // (No. 68 has three settings that share the operations of a twin).
        EXPECT_EQ(group.GetNumber(), ref.number);
        // Compares operations and not Hall symbols, because different symbols can generate the
        // same set.
        EXPECT_EQ(OperationsOfHall(group.GetSettingInfo().hall), ref.operations);
        offOrigin += group.IsCenterAtOrigin() ? 0 : 1;
    }
    // Guards the loop against a build that puts the inversion centre at the origin throughout, or
    // a table that has lost its off-origin settings.
    EXPECT_EQ(offOrigin, 33);
}

// Goes straight through SymmetryKit, without SpaceGroup or the table look-up by name, so a failure
// here points at expansion or identification.
TEST(SpaceGroupSettings, TypedHallSymbolsAreIdentified)
{
    for (const auto& ref : ReferenceSettings()) {
        SymOpsRecord record;
        ASSERT_GT(SymmetryKit::ExpandHall(ref.hall, record, true), 0) << ref.hall;
        SettingRecord setting;
        SymmetryKit::IdentifySetting(record, setting);
        EXPECT_EQ(setting.number, ref.number) << ref.hall;
        EXPECT_EQ(OperationsOfHall(setting.hall), ref.operations) << ref.hall;
    }
}

// The order is lattice translations times inversion times operations. F m -3 m has 4 x 2 x 24 =
// 192; R -3 m has 3 x 2 x 6 = 36 on hexagonal axes but 2 x 6 = 12 on rhombohedral ones, where
// there is no centring.
TEST(SpaceGroupSettings, OrderOfNamedGroups)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"P-1", 2}, {"P 1 21/c 1", 4}, {"F m -3 m", 192}, {"I a -3 d", 96}, {"R -3 m:H", 36}, {"R -3 m:R", 12}};
    MessageRecorder quiet;
    for (const auto& [symbol, order] : cases) {
        SpaceGroup group;
        ASSERT_TRUE(group.BuildFromSymbol(symbol));
        EXPECT_EQ(group.GetSymmetricCount(false, false), order) << symbol;
        EXPECT_EQ(group.GetSymmetricPositions(0.1f, 0.2f, 0.3f, false, false, false).GetRowCount(), order);
    }
}

TEST(SpaceGroupSettings, BufferExpansionIsBitIdenticalToTheMatrix)
{
    // Room for the largest case, 192 positions of three coordinates; ExpandSymmetricPositions is
    // given no size, so the caller has to provide enough.
    std::vector<float> buffer(3 * 192);
    for (const SpaceGroup& group : AllSettings())
        for (bool noCenter : {false, true})
            for (bool noTranslations : {false, true}) {
                const CrystMatrix<float> m =
                    group.GetSymmetricPositions(0.123f, -0.456f, 0.789f, noCenter, noTranslations, false);
                const int rows = group.ExpandSymmetricPositions(0.123f, -0.456f, 0.789f, noCenter, noTranslations,
                                                                buffer.data());
                // Fatal, so that memcmp does not read beyond the matrix when the row counts
                // differ.
                ASSERT_EQ(rows, m.GetRowCount()) << group.GetSymbol();
                // Comparing bytes is stricter than comparing floats: 0 and -0 are equal as numbers
                // but differ here. Both routes therefore have to do the same arithmetic in the
                // same order.
                EXPECT_EQ(std::memcmp(buffer.data(), m.GetDataPointer(), sizeof(float) * 3 * rows), 0)
                    << group.GetSymbol();
            }
}

TEST(SpaceGroupSettings, AsymmetricUnitCoversTheCell)
{
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    SeedRandom(12345);
    for (const SpaceGroup& group : AllSettings()) {
        const AsymmetricUnit& box = group.GetAsymmetricUnit();
        int uncovered = 0;
        for (int n = 0; n < 2000; ++n) {
            const float x = NextRandom() / float(RandomMax);
            const float y = NextRandom() / float(RandomMax);
            const float z = NextRandom() / float(RandomMax);
            // The last flag brings the images into the cell. It matters here because the box test
            // below checks upper bounds alone, and a negative coordinate would pass it wrongly.
            const CrystMatrix<float> images = group.GetSymmetricPositions(x, y, z, false, false, true);
            bool inside = false;
            // One image inside the box is enough, so the search stops there. A point without such
            // an image shows that the box is too small.
            for (int i = 0; i < images.GetRowCount() && !inside; ++i)
                inside = images(i, 0) <= box.GetXMax() && images(i, 1) <= box.GetYMax()
                         && images(i, 2) <= box.GetZMax();
            uncovered += inside ? 0 : 1;
        }
        EXPECT_EQ(uncovered, 0) << group.GetSymbol();
    }
}

TEST(SpaceGroup, AsymmetricUnitBoxes)
{
    struct Case {
        const char* symbol;
        float x, y, z;
    };
    // The limits are written as float divisions, such as 2.f / 3, because they are compared
    // exactly below; a rounded decimal could miss by one bit.
    const std::vector<Case> cases = {
        {"P-1", 1, 1, 1.f / 2},           {"P 1 21/c 1", 1, 1, 1.f / 4},      {"P n m a", 1.f / 2, 1.f / 4, 1},
        {"P 42/m n m", 1, 1.f / 2, 1.f / 4}, {"F m -3 m", 1.f / 2, 1.f / 4, 1.f / 4}, {"F d -3 m:1", 1, 1.f / 8, 1.f / 8},
        {"I a -3 d", 1, 1.f / 8, 1.f / 8}, {"R -3 c:H", 1.f / 3, 1.f / 3, 1.f / 4}, {"P 63/m m c", 2.f / 3, 2.f / 3, 1.f / 4},
        {"P1", 1, 1, 1}};
    MessageRecorder quiet;
    for (const Case& c : cases) {
        SpaceGroup group;
        ASSERT_TRUE(group.BuildFromSymbol(c.symbol));
        const AsymmetricUnit& box = group.GetAsymmetricUnit();
        EXPECT_EQ(box.GetXMax(), c.x) << c.symbol;
        EXPECT_EQ(box.GetYMax(), c.y) << c.symbol;
        EXPECT_EQ(box.GetZMax(), c.z) << c.symbol;
    }
}

TEST(SpaceGroup, NewGroupIsP1)
{
    // Created before the group, since the constructor already sends messages.
    MessageRecorder hook;
    SpaceGroup group;
    EXPECT_EQ(hook.Messages(), (std::vector<std::string>{"Initializing spacegroup: P1", "Initializing spacegroup: P1... Done"}));
    EXPECT_EQ(group.GetSymbol(), "P1");
    EXPECT_EQ(group.GetNumber(), 1);
    EXPECT_EQ(group.GetOperations().operationCount, 1);
    EXPECT_EQ(group.GetTranslationCount(), 1);
    EXPECT_FALSE(group.IsCentric());
    EXPECT_TRUE(group.IsCenterAtOrigin());
    EXPECT_EQ(group.GetUniqueAxis(), 0);
    EXPECT_EQ(group.GetAsymmetricUnit().GetXMax(), 1);
    EXPECT_EQ(group.GetAsymmetricUnit().GetYMax(), 1);
    EXPECT_EQ(group.GetAsymmetricUnit().GetZMax(), 1);
    EXPECT_GT(group.GetChangeClock().Stamp(), 0u);
}

// Turns literal rows into a matrix with three columns, so expected positions can be written inline
// in the case tables.
CrystMatrix<float> Rows(std::initializer_list<std::array<float, 3>> rows)
{
    CrystMatrix<float> m(static_cast<int>(rows.size()), 3);
    int r = 0;
    for (const auto& row : rows) {
        for (int k = 0; k < 3; ++k) m(r, k) = row[k];
        ++r;
    }
    return m;
}

// The size checks are fatal to this helper but not to the calling test, which goes on with its
// next case. EXPECT_FLOAT_EQ allows for rounding in the last bits, as sums like 0.1 + 0.5 need.
void ExpectRows(const CrystMatrix<float>& actual, const CrystMatrix<float>& expected, const std::string& label)
{
    ASSERT_EQ(actual.GetRowCount(), expected.GetRowCount()) << label;
    ASSERT_EQ(actual.GetColumnCount(), 3) << label;
    for (int r = 0; r < expected.GetRowCount(); ++r)
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(actual(r, k), expected(r, k)) << label << " row " << r;
}

// Without noDuplicates, coordinates stay as computed and may be negative, and coinciding images
// are repeated. With it they are reduced into the cell first, so -0.1 becomes 0.9, and then equal
// ones are dropped: the origin in P-1 gives one row instead of two. For the point on the mirror,
// the eight images of C 1 2/m 1 shrink to four.
TEST(SpaceGroup, SymmetricPositions)
{
    struct Case {
        const char* symbol;
        float x, y, z;
        bool noCenter, noTranslations, noDuplicates;
        CrystMatrix<float> expected;
    };
    const std::vector<Case> cases = {
        {"P-1", 0, 0, 0, false, false, true, Rows({{0, 0, 0}})},
        {"P-1", 0, 0, 0, false, false, false, Rows({{0, 0, 0}, {0, 0, 0}})},
        {"P-1", 0.1f, 0.2f, 0.3f, false, false, false, Rows({{0.1f, 0.2f, 0.3f}, {-0.1f, -0.2f, -0.3f}})},
        {"P-1", 0.1f, 0.2f, 0.3f, false, false, true, Rows({{0.1f, 0.2f, 0.3f}, {0.9f, 0.8f, 0.7f}})},
        {"P-1", 0.1f, 0.2f, 0.3f, true, false, false, Rows({{0.1f, 0.2f, 0.3f}})},
        // Translations outside, operations inside, inverted block last.
        {"C 1 2/m 1", 0.1f, 0.2f, 0.3f, false, false, false,
         Rows({{0.1f, 0.2f, 0.3f}, {-0.1f, 0.2f, -0.3f}, {0.6f, 0.7f, 0.3f}, {0.4f, 0.7f, -0.3f},
               {-0.1f, -0.2f, -0.3f}, {0.1f, -0.2f, 0.3f}, {-0.6f, -0.7f, -0.3f}, {-0.4f, -0.7f, 0.3f}})},
        {"C 1 2/m 1", 0.1f, 0.2f, 0.3f, false, true, false,
         Rows({{0.1f, 0.2f, 0.3f}, {-0.1f, 0.2f, -0.3f}, {-0.1f, -0.2f, -0.3f}, {0.1f, -0.2f, 0.3f}})},
        {"C 1 2/m 1", 0.1f, 0.2f, 0.3f, true, false, false,
         Rows({{0.1f, 0.2f, 0.3f}, {-0.1f, 0.2f, -0.3f}, {0.6f, 0.7f, 0.3f}, {0.4f, 0.7f, -0.3f}})},
        {"C 1 2/m 1", 0.1f, 0.2f, 0.3f, true, true, false, Rows({{0.1f, 0.2f, 0.3f}, {-0.1f, 0.2f, -0.3f}})},
        // On the mirror, images coincide and are reduced into the cell.
        {"C 1 2/m 1", 0, 0.1f, 0, false, false, true,
         Rows({{0, 0.1f, 0}, {0.5f, 0.6f, 0}, {0, 0.9f, 0}, {0.5f, 0.4f, 0}})},
    };
    MessageRecorder quiet;
    for (const Case& c : cases) {
        SpaceGroup group;
        ASSERT_TRUE(group.BuildFromSymbol(c.symbol));
        const std::string label = std::string(c.symbol) + (c.noCenter ? " noCenter" : "")
                                  + (c.noTranslations ? " noTranslations" : "") + (c.noDuplicates ? " noDuplicates" : "");
        ExpectRows(group.GetSymmetricPositions(c.x, c.y, c.z, c.noCenter, c.noTranslations, c.noDuplicates),
                   c.expected, label);
        // GetSymmetricCount knows nothing of the position, so it matches the row count just when
        // coinciding images are kept.
        if (!c.noDuplicates) {
            EXPECT_EQ(group.GetSymmetricCount(c.noCenter, c.noTranslations), c.expected.GetRowCount()) << label;
        }
    }
}

TEST(SpaceGroup, TranslationVectorsAreInCellFractions)
{
    MessageRecorder quiet;
    SpaceGroup group;
    ASSERT_TRUE(group.BuildFromSymbol("R 3:H"));
    // Translations are held in twelfths and must come out divided: 8/12 is 2/3 and 4/12 is 1/3.
    // The zero vector is the first row and counts as a translation.
    ExpectRows(group.GetTranslationVectors(), Rows({{0, 0, 0}, {2.f / 3, 1.f / 3, 1.f / 3}, {1.f / 3, 2.f / 3, 2.f / 3}}),
               "R 3:H");
}

// The values 0, 1 and 2 stand for x, y and z. 0 is also the answer where no axis is special, as in
// P 21 21 21, so it does not by itself mean x. A bare "P 2" is read as P 1 2 1 and gives y.
TEST(SpaceGroup, UniqueAxisComesFromTheSetting)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"P 2y", 1}, {"P 1 2 1", 1}, {"P 2", 1}, {"P 1 1 2", 2}, {"P 2 1 1", 0}, {"P 2x", 0}, {"p 1 1 21/b", 2},
        {"P 21 21 21", 0}, {"-P 2 2ab (x,y,z+1/4)", 0}};
    MessageRecorder quiet;
    for (const auto& [symbol, axis] : cases) {
        SpaceGroup group;
        ASSERT_TRUE(group.BuildFromSymbol(symbol)) << symbol;
        EXPECT_EQ(group.GetUniqueAxis(), axis) << symbol;
    }
}

TEST(SpaceGroup, SymbolIsKeptAsTyped)
{
    MessageRecorder hook;
    SpaceGroup group;
    // Five ways to write one setting: a short name with blanks around it, a Schoenflies symbol,
    // the group number, the full name and the Hall symbol. The same group is reused, so a symbol
    // must also replace its predecessor cleanly.
    for (const std::string symbol : {" p 21/c ", "C2h^5", "14", "P 1 21/c 1", "-P 2ybc"}) {
        ASSERT_TRUE(group.SetSymbol(symbol));
        EXPECT_EQ(group.GetSymbol(), symbol);
        EXPECT_EQ(group.GetNumber(), 14) << symbol;
        EXPECT_EQ(group.GetSettingInfo().hall, "-P 2ybc") << symbol;
    }
    EXPECT_EQ(hook.Messages().back(), "Initializing spacegroup: -P 2ybc... Done");
}

TEST(SpaceGroup, HallSymbolsAreReadStrictly)
{
    MessageRecorder quiet;
    SpaceGroup p21c;
    ASSERT_TRUE(p21c.BuildFromSymbol("-P 2ybc"));
    EXPECT_EQ(p21c.GetNumber(), 14);

    SpaceGroup shifted;
    ASSERT_TRUE(shifted.BuildFromSymbol("-P 1 (x+1/12,y,z)"));
    // Number 0 means that no tabulated setting has these operations; the group is still built and
    // usable.
    EXPECT_EQ(shifted.GetNumber(), 0);
    EXPECT_TRUE(shifted.IsCentric());
    EXPECT_FALSE(shifted.IsCenterAtOrigin());
    const int32_t* shift = shifted.GetOperations().inversionTranslation;
    // In twelfths. An inversion centre displaced by 1/12 maps x to a constant minus x, and that
    // constant is twice the displacement, hence 2.
    EXPECT_EQ(std::vector<int>(shift, shift + 3), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(shifted.GetUniqueAxis(), 0);
    // The box search still runs for an untabulated group.
    EXPECT_EQ(shifted.GetAsymmetricUnit().GetZMax(), 1.f / 2);

    for (const char* rejected : {"P 1 1c", "P 4 (x+1/24,y,z)", "Q 1"}) {
        SpaceGroup group;
        ConsoleCapture console;
        EXPECT_FALSE(group.BuildFromSymbol(rejected)) << rejected;
        // The group was new, so the one it falls back to is the P1 of its constructor.
        EXPECT_EQ(group.GetSymbol(), "P1");
        EXPECT_EQ(console.Text(), "An Error occured ! Cannot build SpaceGroup Info :Cannot understand Spacegroup Symbol !");
    }
}

TEST(SpaceGroup, RejectedSymbolKeepsThePreviousGroup)
{
    MessageRecorder hook;
    SpaceGroup group;
    // Drops the two messages of the constructor, so that the list below starts with the refused
    // symbol.
    hook.Messages().clear();
    ConsoleCapture console;
    const RefinableObjClock before = group.GetChangeClock();
    EXPECT_FALSE(group.SetSymbol("BAD"));
    // The order shows the recovery: the new symbol is tried, the previous group is rebuilt from
    // its own symbol, and the refusal is reported last.
    EXPECT_EQ(hook.Messages(), (std::vector<std::string>{"Initializing spacegroup: BAD", "Initializing spacegroup: P1",
                                                         "Initializing spacegroup: P1... Done",
                                                         "Could not understand spacegroup symbol: BAD"}));
    EXPECT_EQ(console.Text(), "An Error occured ! Cannot build SpaceGroup Info :Cannot understand Spacegroup Symbol !");
    EXPECT_EQ(group.GetSymbol(), "P1");
    // The clock moves on even though the group ends up as it was, because the rebuild counts as a
    // change.
    EXPECT_TRUE(group.GetChangeClock() > before);

    // From another group, the rebuild restores that group and its exact symbol.
    ASSERT_TRUE(group.SetSymbol(" Fm3m"));
    EXPECT_FALSE(group.SetSymbol("Fm3q"));
    // The leading blank must survive, so the fallback has to use the symbol as typed and not a
    // tidied form.
    EXPECT_EQ(group.GetSymbol(), " Fm3m");
    EXPECT_EQ(group.GetNumber(), 225);
    EXPECT_EQ(group.GetSymmetricCount(false, false), 192);
}

TEST(SpaceGroup, HostileSymbolsFallBackWithoutThrowing)
{
    std::string longText(10000, 'x');
    // Bytes above 0x7F are negative where char is signed, which character classification and table
    // indexing have to cope with.
    std::string highBytes = "\xC3\x89 \xFF\x80\x7F";
    // Covers empty and blank text, unclosed brackets, impossible axes and numbers outside 1 to
    // 230, besides text that is very long or not ASCII.
    const std::vector<std::string> texts = {"", " ", "-", "P (", "P 1 (x,y", "(x,y,z)", "P 9", "-P 2 2 2 2 2 2",
                                            longText, highBytes, "-P 3 21", "P 6 4x", "1003", "0", "H 3"};
    MessageRecorder quiet;
    for (const std::string& text : texts) {
        SpaceGroup group;
        // Starts from P -1 and not from the default, so falling back to P1 instead of the previous
        // group would show as one position in place of two.
        ASSERT_TRUE(group.SetSymbol("P -1"));
        ConsoleCapture console;
        // Starts as true, so if SetSymbol throws and assigns nothing, the check for false fails as
        // well.
        bool built = true;
        // The label is cut to 40 characters to keep the 10000-character text out of the report.
        EXPECT_NO_THROW(built = group.SetSymbol(text)) << text.substr(0, 40);
        EXPECT_FALSE(built) << text.substr(0, 40);
        EXPECT_EQ(group.GetSymbol(), "P -1");
        EXPECT_EQ(group.GetSymmetricCount(false, false), 2);
    }
}

}  // namespace
}  // namespace Tessera
