/*
 * Constructs library exceptions and checks that their save writes the registered objects to a
 * dated file, reports it on the console and survives writers or directories that fail.
 * SavingDoubles points that save at a test's own doubles through the shared savedDoubles pointer,
 * so the doubles are declared first and outlive it. Each test works in its own ScopedWorkDir,
 * takes the console text from ConsoleCapture, and then looks at the files or loads them back into
 * fresh doubles.
 */
#include "io/EmergencySave.h"

#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/DigitPattern.h"
#include "support/FileText.h"
#include "support/ScopedSaveFunction.h"
#include "support/ScopedWorkDir.h"
#include "support/TopObjectDouble.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Tessera;

namespace {

const std::string announcement = "Attempting to save Tessera++ environment to file:";
const std::string sorry = "Sorry, failed to save Tessera++ environment";

// The objects that the exception's save writes in these tests.
TopObjectDoubles* savedDoubles = nullptr;

// Runs from within the exception's constructor. It dereferences savedDoubles without a check, so
// it may be installed only while that pointer is set.
bool SaveDoubles()
{
    return EmergencySave(std::time(nullptr), savedDoubles->Saved()).ok;
}

// Makes the library exception save the given doubles while it lives.
class SavingDoubles {
public:
    // Only one of these may live at a time: the pointer is shared, and the destructor sets it to
    // null rather than back to an earlier value.
    explicit SavingDoubles(TopObjectDoubles& doubles) : hook_(&SaveDoubles) { savedDoubles = &doubles; }
    ~SavingDoubles() { savedDoubles = nullptr; }

private:
    ScopedSaveFunction hook_;
};

// Returns only lines that end in a newline, so "a\nb" gives just "a". A check on the number of
// lines therefore also proves that the last message was ended.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

long Count(const std::string& text, const std::string& part)
{
    long count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// 2026-12-26 01:25:00 UTC.
constexpr std::time_t fixedTime = 1798248300;
const std::string fixedName = "Tessera2026-12-26_01-25-00.xml";

} // namespace

TEST(EmergencySave, SavesEveryObjectIntoANewDatedFile)
{
    ScopedWorkDir dir;
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "a");
    new TopObjectDouble(doubles.crystals, "Crystal", "b");
    new TopObjectDouble(doubles.optimizers, "GlobalOptimObj", "c");
    ConsoleCapture console;
    {
        // Constructing the exception is enough to start the save; it is not thrown. The block ends
        // the redirection before the file is loaded back.
        SavingDoubles saving(doubles);
        TesseraException error("abc");
    }
    const std::vector<std::string> lines = Lines(console.Text());
    ASSERT_EQ(lines.size(), 3u) << console.Text();
    EXPECT_EQ(lines[0], "Meridian ++ exception thrown!!");
    EXPECT_EQ(lines[1], "  Message: abc");
    const std::vector<std::string> files = dir.FileNames();
    ASSERT_EQ(files.size(), 1u);
    // The name carries the current time, so only its shape can be checked.
    EXPECT_TRUE(MatchesDigitPattern(files[0], "Tessera####-##-##_##-##-##.xml")) << files[0];
    EXPECT_EQ(lines[2], announcement + files[0]);

    TopObjectDoubles loaded;
    const LoadResult result = LoadAllObjectsFromXML(files[0], loaded.Loaders());
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(loaded.crystals.GetCount(), 2);
    EXPECT_EQ(loaded.optimizers.GetCount(), 1);
    EXPECT_EQ(loaded.Count(), doubles.Count());
}

TEST(EmergencySave, NeverOverwritesAFile)
{
    ScopedWorkDir dir;
    WriteFileText(fixedName, "an earlier save");
    ConsoleCapture console;
    // The plain name is taken, so the save moves on to the suffix -1 and must announce the name it
    // really used.
    const SaveResult second = EmergencySave(fixedTime);
    EXPECT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.fileName, "Tessera2026-12-26_01-25-00-1.xml");
    EXPECT_EQ(console.Text(), announcement + second.fileName + "\n");
    EXPECT_EQ(ReadFileText(fixedName), "an earlier save");

    // Takes the suffixes 2 to 99. With the plain name and the -1 file just saved, all 100 names
    // are occupied, so the next call must fail and leave the count of files at 100.
    for (int suffix = 2; suffix <= 99; ++suffix) {
        WriteFileText("Tessera2026-12-26_01-25-00-" + std::to_string(suffix) + ".xml", "taken");
    }
    console.Clear();
    const SaveResult none = EmergencySave(fixedTime);
    EXPECT_FALSE(none.ok);
    // A failed direct call announces the plain name and prints no apology; that line appears only
    // when the failing save was started by an exception.
    EXPECT_EQ(console.Text(), announcement + fixedName + "\n");
    EXPECT_EQ(dir.FileNames().size(), 100u);
}

TEST(EmergencySave, KeepsTheOtherObjectsWhenAWriterRaises)
{
    ScopedWorkDir dir;
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "a");
    (new TopObjectDouble(doubles.crystals, "Crystal", "b"))->RaiseOnWrite(true);
    new TopObjectDouble(doubles.powderPatterns, "PowderPattern", "c");
    ConsoleCapture console;
    {
        SavingDoubles saving(doubles);
        TesseraException error("outer");
    }
    const std::string text = console.Text();
    const std::vector<std::string> lines = Lines(text);
    // The writer of b raises an exception during the save, and that inner exception must not start
    // a second save. The seven lines are two for the outer error, the announcement, two for the
    // inner error, the object left out, and the apology.
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_EQ(lines[1], "  Message: outer");
    EXPECT_EQ(lines[3], "Meridian ++ exception thrown!!");
    EXPECT_EQ(lines[4], "  Message: cannot write b");
    EXPECT_EQ(lines[5], "Not saved: Crystal \"b\": cannot write b");
    EXPECT_EQ(lines[6], sorry);

    const std::vector<std::string> files = dir.FileNames();
    ASSERT_EQ(files.size(), 1u);
    const std::string content = ReadFileText(files[0]);
    // The object that failed must not cut the file short: its last 10 characters are the root's
    // end tag, so the other two objects still load.
    EXPECT_EQ(content.substr(content.size() - 10), "</Tessera>");
    TopObjectDoubles loaded;
    EXPECT_TRUE(LoadAllObjectsFromXML(files[0], loaded.Loaders()).ok);
    EXPECT_EQ(loaded.crystals.GetCount(), 1);
    EXPECT_EQ(loaded.powderPatterns.GetCount(), 1);
}

TEST(EmergencySave, ReportsAWorkingDirectoryThatIsGone)
{
    ConsoleCapture console;
    {
        ScopedWorkDir dir;
        // With the working directory removed, no file can be created in it, so the exception's
        // save has to fail.
        std::filesystem::remove(std::filesystem::current_path());
        try {
            throw TesseraException("abc");
        } catch (const TesseraException& error) {
            EXPECT_EQ(error.Message(), "abc");
        }
    }
    const std::string text = console.Text();
    EXPECT_EQ(Count(text, announcement), 1) << text;
    EXPECT_EQ(Count(text, sorry + "\n"), 1) << text;
    // The flag must be down again after a failed save, so that the next exception saves normally,
    // into exactly one file.
    EXPECT_FALSE(EmergencySaveRunning);

    ScopedWorkDir again;
    console.Clear();
    TesseraException next("def");
    EXPECT_EQ(Count(console.Text(), sorry), 0) << console.Text();
    EXPECT_EQ(again.FileNames().size(), 1u);
}

TEST(EmergencySave, CopiesRegistriesThatAnotherThreadFills)
{
    ScopedWorkDir dir;
    TopObjectDoubles doubles;
    SavingDoubles saving(doubles);
    ConsoleCapture console;
    // Fills a registry on one thread while exceptions on this one save it, so the save must not
    // walk a list that is changing under it.
    std::thread adding([&] {
        for (int i = 0; i < 2000; ++i) new TopObjectDouble(doubles.optimizers, "GlobalOptimObj", "m");
    });
    for (int i = 0; i < 50; ++i) TesseraException error("while adding");
    adding.join();
    EXPECT_EQ(doubles.optimizers.GetCount(), 2000);
    // Fifty saves fit into the 100 names that one second offers, even if all of them fall into the
    // same second.
    EXPECT_EQ(Count(console.Text(), announcement), 50);
}
