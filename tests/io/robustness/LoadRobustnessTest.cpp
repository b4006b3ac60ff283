// Damaged save files: every prefix of a valid file, byte mutations of it and
// hand-made cases must load to an end (a result, never a hang or a crash)
// through the program's own readers, and leave nothing registered once what
// they made is deleted. It runs in every build, also where no fuzzer can be
// built.
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "model/Crystal.h"

#include "ProgramLoad.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/ScopedSaveFunction.h"
#include "support/TagRoundTrip.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

bool NoEmergencySave() { return true; }

const std::string seedFile = std::string(ORRERY_TEST_DATA_DIR) + "/io/save-seed.xml";

class LoadRobustness : public ::testing::Test {
protected:
    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;  // the warnings of damaged input
    std::string seed_ = ReadFileText(CompactSessionFile());
};

void ExpectTagsRoundTrip(const std::string& text)
{
    std::string failure;
    EXPECT_TRUE(TagsRoundTrip(text, failure)) << failure;
}

std::string Mutated(std::string text)
{
    const int mutations = 1 + NextRandom() % 4;
    for (int m = 0; m < mutations && !text.empty(); ++m) {
        const std::size_t at = static_cast<std::size_t>(NextRandom()) * 32768u % text.size();
        const char byte = "<>/\"= \n\t0a?\0"[NextRandom() % 12];
        switch (NextRandom() % 3) {
        case 0: text[at] = byte; break;
        case 1: text.insert(at, 1, byte); break;
        default: text.erase(at, 1 + NextRandom() % 8); break;
        }
    }
    return text;
}

} // namespace

TEST_F(LoadRobustness, TheSeedLoads)
{
    long created = 0;
    const LoadResult whole = LoadIntoProgram(seed_, &created);
    EXPECT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(created, 4);
    ExpectTagsRoundTrip(seed_);
}

// The loops run in eighths, so that each part ends well within its time
// limit in a sanitizer build.
constexpr int Parts = 8;

// The range of part `part` of `count` items.
std::pair<std::size_t, std::size_t> PartRange(std::size_t count, int part)
{
    const std::size_t size = (count + Parts - 1) / Parts;
    return {std::min(count, size * part), std::min(count, size * (part + 1))};
}

void ExpectProperPrefixesFail(const std::string& text, int part)
{
    const auto [begin, end] = PartRange(text.size(), part);
    for (std::size_t size = begin; size < end; ++size) {
        EXPECT_FALSE(LoadIntoProgram(text.substr(0, size)).ok) << size;
    }
}

// Part `part` of 2000 fixed-seed mutations of the text.
void LoadMutations(const std::string& text, int part)
{
    SeedRandom(20261226 + part);
    for (int i = 0; i < 2000 / Parts; ++i) {
        const std::string mutated = Mutated(text);
        LoadIntoProgram(mutated);
        ExpectTagsRoundTrip(mutated);
    }
}

class LoadRobustnessParts : public LoadRobustness, public ::testing::WithParamInterface<int> {};

TEST_P(LoadRobustnessParts, EveryProperPrefixFails) { ExpectProperPrefixesFail(seed_, GetParam()); }

TEST_P(LoadRobustnessParts, MutatedFilesEnd) { LoadMutations(seed_, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Eighths, LoadRobustnessParts, ::testing::Range(0, Parts));

TEST_F(LoadRobustness, HandMadeDamageEnds)
{
    std::string manyAttributes = "<Crystal Name=\"PbSO4\"";
    for (int i = 0; i < 25; ++i) manyAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    const std::string longValue = "<Crystal Name=\"PbSO4\" Note=\"" + std::string(2 << 20, 'v') + "\"";
    // Damage whose outcome depends on how the tags fall apart only has to end.
    for (const std::string& text : {Edited(seed_, "Name=\"PbSO4\"", "Name=\"PbSO4"),
                                    Edited(seed_, "SpaceGroup=\"P n m a\">", "SpaceGroup=\"P n m a\"")}) {
        LoadIntoProgram(text);
        ExpectTagsRoundTrip(text);
    }
    struct Case {
        std::string text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {Edited(seed_, "<Crystal Name=\"PbSO4\"", manyAttributes), true},
        {Edited(seed_, ">0.1876<", ">nan<"), true},
        {Edited(seed_, ">0.1876<", ">-inf<"), true},
        {Edited(seed_, "Choice=\"1\"", "Choice=\"99\""), true},
        {Edited(seed_, "<Crystal Name=\"PbSO4\"", longValue), true},
        {Edited(seed_, "Name=\"Pb1\"", std::string("Name=\"Pb\0\"", 9)), true},
        {Edited(seed_, ">0.1876<", std::string(">0.1\0<", 6)), false},
    };
    for (const Case& c : cases) {
        const LoadResult result = LoadIntoProgram(c.text);
        EXPECT_EQ(result.ok, c.ok) << result.message;
        ExpectTagsRoundTrip(c.text);
    }
}

// The hand-made seed, with parts the readers do not know, read by the program.
class SaveSeedRobustness : public ::testing::Test {
protected:
    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;
    std::string seed_ = ReadFileText(seedFile);
    // The data set and the powder phase name their crystal "Cimetidine". This
    // one stands in while the file's own crystal is read without its name; a
    // crystal read with it is registered later and taken instead.
    Crystal cimetidine_{10.3f, 18.8f, 6.82f, 1.5707964f, 1.8570697f, 1.5707964f, "P 21/c", "Cimetidine"};
};

TEST_F(SaveSeedRobustness, TheSeedLoads)
{
    long created = 0;
    const LoadResult whole = LoadIntoProgram(seed_, &created);
    EXPECT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(created, 5);  // four top-level elements and the crystal nested in an unknown one
}

class SaveSeedRobustnessParts : public SaveSeedRobustness, public ::testing::WithParamInterface<int> {};

TEST_P(SaveSeedRobustnessParts, EveryProperPrefixFails) { ExpectProperPrefixesFail(seed_, GetParam()); }

TEST_P(SaveSeedRobustnessParts, MutatedFilesEnd) { LoadMutations(seed_, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Eighths, SaveSeedRobustnessParts, ::testing::Range(0, Parts));

TEST_F(SaveSeedRobustness, HandMadeDamageEnds)
{
    for (const std::string& text :
         {Edited(seed_, "Name=\"Cimetidine\"", "Name=\"Cimetidine"),
          Edited(seed_, "SpaceGroup=\"P 21/c\">", "SpaceGroup=\"P 21/c\""),
          Edited(seed_, "Choice=\"1\"", "Choice=\"99\""), Edited(seed_, ">0.125<", ">nan<"),
          Edited(seed_, ">0.125<", std::string(">0.1\0<", 6))}) {
        LoadIntoProgram(text);
    }
}
