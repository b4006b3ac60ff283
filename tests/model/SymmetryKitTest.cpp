/*
 * Runs the symmetry lookup and the Hall symbol expansion against reference tables supplied by the
 * fixture header. A name goes through FindTableSetting, which fills a SettingRecord, and the Hall
 * symbol found there is expanded again, so that lookup and expansion are checked together by their
 * operations. The remaining tests pin down defaults, the clearing of stale output, strict against
 * non-strict expansion, and refusal. Records are filled with wrong values beforehand wherever a
 * test must prove that a call overwrote them or left them alone.
 */
#include "model/SymmetryKit.h"

#include "SpaceGroupFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessera {
namespace {

using Testing::FullOperationSet;
using Testing::ReferenceNames;
using Testing::ReferenceSettings;

// Expands in strict mode from a fresh P1 record. A failure is reported with EXPECT because the
// ASSERT macros need a function returning void.
std::vector<Testing::OperationRow> OperationsOfHall(const std::string& hall)
{
    SymOpsRecord record;
    SymmetryKit::ResetToP1(record);
    EXPECT_GT(SymmetryKit::ExpandHall(hall, record, true), 0) << hall;
    return FullOperationSet(record);
}

TEST(SymmetryKit, EveryNameFormGivesTheReferenceSetting)
{
    const auto& settings = ReferenceSettings();
    // A short or empty name list would let the loop pass without testing much.
    ASSERT_GT(ReferenceNames().size(), 2800u);
    for (const auto& name : ReferenceNames()) {
        SettingRecord setting;
        // 99 is no value the lookup should leave behind: a refused name must bring it to 0.
        setting.number = 99;
        const int found = SymmetryKit::FindTableSetting('A', name.form, setting);
        // A negative index marks a name that must be refused; the result may then be 0 or
        // negative.
        if (name.settingIndex < 0) {
            EXPECT_LE(found, 0) << '"' << name.form << '"';
            EXPECT_EQ(setting.number, 0) << '"' << name.form << '"';
            EXPECT_TRUE(setting.hall.empty());
            continue;
        }
        ASSERT_GT(found, 0) << '"' << name.form << '"';
        const auto& expected = settings[name.settingIndex];
        EXPECT_EQ(setting.number, expected.number) << '"' << name.form << '"';
        // Comparing operations instead of Hall texts accepts a different symbol for the same set.
        EXPECT_EQ(OperationsOfHall(setting.hall), expected.operations) << '"' << name.form << '"';
    }
}

TEST(SymmetryKit, SchoenfliesSymbolsOfAllNumbersMatchTheReference)
{
    int checked = 0;
    for (const auto& s : ReferenceSettings()) {
        SettingRecord setting;
        ASSERT_GT(SymmetryKit::FindTableSetting('A', std::to_string(s.number), setting), 0);
        EXPECT_EQ(setting.schoenflies, s.schoenflies) << s.number;
        ++checked;
    }
    // Settings are counted, not space group numbers: the 230 numbers recur among the 530 settings.
    EXPECT_EQ(checked, 530);
}

TEST(SymmetryKit, LookUpTrimsBlanksAndFillsTheSetting)
{
    SettingRecord setting;
    ASSERT_GT(SymmetryKit::FindTableSetting('A', " 14 ", setting), 0);
    EXPECT_EQ(setting.number, 14);
    EXPECT_EQ(setting.hermannMauguin, "P 1 21/c 1");
    EXPECT_EQ(setting.hall, "-P 2ybc");
    EXPECT_EQ(setting.extension, "b1");
    EXPECT_EQ(setting.qualifier, 0);
    EXPECT_EQ(setting.schoenflies, "C2h^5");

    ASSERT_GT(SymmetryKit::FindTableSetting('A', "Fd-3m", setting), 0);
    EXPECT_EQ(setting.qualifier, '1');  // origin choice 1 when none is named
    ASSERT_GT(SymmetryKit::FindTableSetting('A', "R -3 m", setting), 0);
    EXPECT_EQ(setting.qualifier, 'H');  // hexagonal axes when none are named
    ASSERT_GT(SymmetryKit::FindTableSetting('A', "R -3 m:R", setting), 0);
    EXPECT_EQ(setting.qualifier, 'R');
    EXPECT_EQ(setting.hall, "-P 3* 2");

    EXPECT_EQ(SymmetryKit::FindTableSetting('B', "P 1", setting), 0);
}

TEST(SymmetryKit, IdentifySettingResetsForAnUntabulatedGroup)
{
    SymOpsRecord record;
    // Moving the origin by 1/12 turns the inversion -x into -x+1/6 or -x-1/6, so its centre fits
    // no tabulated setting.
    ASSERT_GT(SymmetryKit::ExpandHall("-P 1 (x+1/12,y,z)", record, true), 0);
    SettingRecord setting;
    setting.number = 5;
    setting.hall = "old";
    SymmetryKit::IdentifySetting(record, setting);
    EXPECT_EQ(setting.number, 0);
    EXPECT_TRUE(setting.hall.empty());
    EXPECT_TRUE(setting.hermannMauguin.empty());
    EXPECT_EQ(setting.qualifier, 0);
}

TEST(SymmetryKit, NonStrictExpansionKeepsAPureTranslation)
{
    SymOpsRecord record;
    // The second generator is an identity rotation with a shift of c/2. Strict mode refuses it;
    // otherwise it stays as the second operation beside the identity.
    EXPECT_EQ(SymmetryKit::ExpandHall("P 1 1c", record, true), 0);
    ASSERT_GT(SymmetryKit::ExpandHall("P 1 1c", record, false), 0);
    EXPECT_EQ(record.operationCount, 2);
}

// Texts that must be refused by both entries without crashing or throwing.
TEST(SymmetryKit, HostileTextsAreRefused)
{
    // Bytes above 0x7F are negative where char is signed.
    std::string highBytes = "P \xC3\xA9 \xFF\x80";
    std::string longText(10000, '2');
    longText[0] = 'P';
    longText[1] = ' ';
    std::string longChange = "P 1 (" + std::string(9990, 'x') + ")";
    // The explicit length 9 keeps the embedded NUL and the junk behind it; without it the string
    // would end as a valid "P 1". The change (x+y,-x+y,z) has determinant 2, so it does not
    // preserve the cell volume.
    const std::vector<std::string> texts = {
        "", " ", "-", "P (", "P 1 (x,y", "(x,y,z)", "P 9", "-P 2 2 2 2 2 2", longText, longChange,
        highBytes, std::string("P 1\0 junk", 9), "Q 1", "H 3", "-P 3 21", "P 3 21'", "-P 2 11", "P 3 3x",
        "P 6 4x", "P 1 (x/24,y/24,z/24)", "P 1 (99999999999999999999*x,y,z)", "P 1 (2*x,y,z)",
        "P 1 (x+y,-x+y,z)", "P 1 (0 0 1)junk", "P 2 2 (x,y,z) (x,y,z)", "P 4 (x+1/24,y,z)"};
    for (const std::string& text : texts) {
        SymOpsRecord record;
        SymmetryKit::ResetToP1(record);
        record.operations[0].translation[0] = 7;  // untouched on rejection
        EXPECT_EQ(SymmetryKit::ExpandHall(text, record, true), 0) << text.substr(0, 40);
        EXPECT_EQ(record.operationCount, 1);
        EXPECT_EQ(record.operations[0].translation[0], 7);
        SettingRecord setting;
        EXPECT_EQ(SymmetryKit::FindTableSetting('A', text, setting), 0) << text.substr(0, 40);
    }
}

}  // namespace
}  // namespace Tessera
