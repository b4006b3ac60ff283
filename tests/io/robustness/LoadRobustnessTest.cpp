// Damaged save files: every prefix of a valid file, byte mutations of it and
// hand-made cases must load to an end (a result, never a hang or a crash).
// It runs in every build, also where no fuzzer can be built.
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "model/Crystal.h"

#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedSaveFunction.h"
#include "support/TagRoundTrip.h"
#include "support/TopObjectDouble.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

bool NoEmergencySave() { return true; }

const std::string seedFile = std::string(ORRERY_TEST_DATA_DIR) + "/io/save-seed.xml";

// Loads the text into fresh registries (emptied again afterwards).
LoadResult Load(const std::string& text, long* created = nullptr)
{
    TopObjectDoubles doubles;
    std::istringstream in(text);
    const LoadResult result = LoadObjectsFromStream(in, doubles.Loaders());
    EXPECT_EQ(result.created, doubles.Count());
    if (created != nullptr) *created = doubles.Count();
    return result;
}

// Loads the text with the program's own element table, deleting what it made.
LoadResult LoadIntoProgram(const std::string& text, long* created = nullptr)
{
    NewTopLevelObjects made;
    std::istringstream in(text);
    const LoadResult result = LoadObjectsFromStream(in);
    EXPECT_EQ(result.created, made.Count());
    if (created != nullptr) *created = made.Count();
    return result;
}

class LoadRobustness : public ::testing::Test {
protected:
    ScopedSaveFunction noEmergencySave_{&NoEmergencySave};
    ConsoleCapture console_;  // the warnings of damaged input
    std::string seed_ = ReadFileText(seedFile);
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

// The seed with one edit: the first occurrence of `from` replaced by `to`.
std::string Edited(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

TEST_F(LoadRobustness, TheSeedLoadsAndEveryProperPrefixFails)
{
    ASSERT_GT(seed_.size(), 2000u) << seedFile;
    long created = 0;
    const LoadResult whole = Load(seed_, &created);
    EXPECT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(created, 5);  // four top-level elements and the crystal nested in an unknown one
    for (std::size_t size = 0; size < seed_.size(); ++size) {
        EXPECT_FALSE(Load(seed_.substr(0, size)).ok) << size;
    }
}

TEST_F(LoadRobustness, MutatedFilesEnd)
{
    SeedRandom(20261226);
    for (int i = 0; i < 2000; ++i) {
        const std::string text = Mutated(seed_);
        Load(text);
        ExpectTagsRoundTrip(text);
    }
    ExpectTagsRoundTrip(seed_);
}

TEST_F(LoadRobustness, HandMadeDamageEnds)
{
    std::string manyAttributes = "<Crystal Name=\"many\"";
    for (int i = 0; i < 25; ++i) manyAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    const std::string longValue = "<Crystal Name=\"" + std::string(2 << 20, 'v') + "\"";
    // Damage whose outcome depends on how the tags fall apart only has to end.
    for (const std::string& text : {Edited(seed_, "Name=\"Cimetidine\"", "Name=\"Cimetidine"),
                                    Edited(seed_, "SpaceGroup=\"P 21/c\">", "SpaceGroup=\"P 21/c\"")}) {
        Load(text);
        ExpectTagsRoundTrip(text);
    }
    struct Case {
        std::string text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {Edited(seed_, "<Crystal Name=\"Cimetidine\"", manyAttributes), true},
        {Edited(seed_, ">0.125<", ">nan<"), true},
        {Edited(seed_, ">0.125<", ">-inf<"), true},
        {Edited(seed_, "Choice=\"1\"", "Choice=\"99\""), true},
        {Edited(seed_, "<Crystal Name=\"Cimetidine\"", longValue), true},
        {Edited(seed_, "Name=\"Cimetidine\"", std::string("Name=\"Cime\0tidine\"", 18)), true},
        {Edited(seed_, ">0.125<", std::string(">0.1\0<", 6)), false},
    };
    for (const Case& c : cases) {
        const LoadResult result = Load(c.text);
        EXPECT_EQ(result.ok, c.ok) << result.message;
        ExpectTagsRoundTrip(c.text);
    }
}

TEST_F(LoadRobustness, TheProgramsOwnReadersEndOnTheSameDamage)
{
    // The data set and the powder phase name their crystal "Cimetidine". This
    // one stands in while the file's own crystal is read without its name; a
    // crystal read with it is registered later and taken instead.
    Crystal cimetidine(10.3f, 18.8f, 6.82f, 1.5707964f, 1.8570697f, 1.5707964f, "P 21/c", "Cimetidine");
    long created = 0;
    const LoadResult whole = LoadIntoProgram(seed_, &created);
    EXPECT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(created, 5);
    for (std::size_t size = 0; size < seed_.size(); ++size) {
        EXPECT_FALSE(LoadIntoProgram(seed_.substr(0, size)).ok) << size;
    }
    SeedRandom(20261226);
    for (int i = 0; i < 2000; ++i) LoadIntoProgram(Mutated(seed_));
    for (const std::string& text :
         {Edited(seed_, "Name=\"Cimetidine\"", "Name=\"Cimetidine"),
          Edited(seed_, "SpaceGroup=\"P 21/c\">", "SpaceGroup=\"P 21/c\""),
          Edited(seed_, "Choice=\"1\"", "Choice=\"99\""), Edited(seed_, ">0.125<", ">nan<"),
          Edited(seed_, ">0.125<", std::string(">0.1\0<", 6))}) {
        LoadIntoProgram(text);
    }
}
