/*
 * Saves objects to XML in a scratch directory and compares the bytes on disk, the leftover files
 * and the returned SaveResult. Tests that need objects fill the registries of a TopObjectDoubles
 * and pass them through Saved(); the others call the save with its default registries. File names
 * are mostly relative, so a ScopedWorkDir has to exist before a test touches its first file.
 * Expected texts are assembled from Element and compared with what AfterDate leaves, because the
 * date in the root changes from run to run. Failure cases also check that the previous file and
 * the directory listing are as before.
 */
#include "io/SaveFile.h"

#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/ScopedSaveFunction.h"
#include "support/ScopedWorkDir.h"
#include "support/TopObjectDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace Tessera;

namespace {

// Library errors raised by the doubles make no emergency file in these tests.
bool NoEmergencySave() { return true; }

// One parameter and one option as a double writes them, indentation and newline included. The
// tests set no value before saving, so 0.25 is what a new double holds.
const std::string parLine = "    <Par Refined=\"1\" Limited=\"1\" Min=\"0\" Max=\"1\" Name=\"x\">0.25</Par>\n";
const std::string optionLine =
    "    <Option Name=\"Use Dynamical Occupancy Correction\" Choice=\"0\" ChoiceName=\"No\"/>\n";

// Gives the text expected for one saved double: the opening tag, the two fixed lines and the
// closing tag. It ends in a newline, so calls can be joined with + in the order expected in the
// file.
std::string Element(const std::string& element, const std::string& name)
{
    return "  <" + element + " Name=\"" + name + "\">\n" + parLine + optionLine + "  </" + element + ">\n";
}

// The text after the root's date attribute, which is checked on its own.
std::string AfterDate(const std::string& content)
{
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    const std::string start = "<Tessera Date=\"";
    EXPECT_EQ(content.rfind(start, 0), 0u) << content;
    const std::size_t end = content.find('"', start.size());
    EXPECT_TRUE(IsSaveFileDate(content.substr(start.size(), end - start.size()))) << content;
    // The returned text still begins with the quote that closes the date, which is why the
    // expected texts start with a quote and a closing bracket.
    return content.substr(end);
}

} // namespace

TEST(SaveAllObjectsToXML, WritesOnlyTheRootWhenThereIsNothingToSave)
{
    ScopedWorkDir dir;
    const SaveResult result = SaveAllObjectsToXML("all.xml");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.fileName, "all.xml");
    // The root keeps separate opening and closing tags even when empty, and no newline follows the
    // closing one.
    EXPECT_EQ(AfterDate(ReadFileText("all.xml")), "\">\n</Tessera>");
    // A listing with just the target shows that the save left no temporary file beside it.
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"all.xml"});
}

TEST(SaveAllObjectsToXML, WritesEveryRegistryInOrder)
{
    ScopedWorkDir dir;
    TopObjectDoubles doubles;
    // Created out of file order; the file still lists the registries in order.
    new TopObjectDouble(doubles.optimizers, "GlobalOptimObj", "run");
    // The two crystals are created with a pattern between them; within one registry the file keeps
    // creation order, so "first" still comes directly before "second".
    new TopObjectDouble(doubles.crystals, "Crystal", "first");
    new TopObjectDouble(doubles.powderPatterns, "PowderPattern", "pattern");
    new TopObjectDouble(doubles.crystals, "Crystal", "second");
    new TopObjectDouble(doubles.singleCrystalData, "DiffractionDataSingleCrystal", "data");

    const SaveResult result = SaveAllObjectsToXML("all.xml", SaveMode::ReplaceAtomically, doubles.Saved());
    ASSERT_TRUE(result.ok) << result.message;
    const std::string content = ReadFileText("all.xml");
    EXPECT_EQ(AfterDate(content), "\">\n" + Element("Crystal", "first") + Element("Crystal", "second") +
                                      Element("DiffractionDataSingleCrystal", "data") +
                                      Element("PowderPattern", "pattern") +
                                      Element("GlobalOptimObj", "run") + "</Tessera>");
    // Runs the external xmllint, which must be installed; it exits with 0 only for well-formed
    // XML.
    EXPECT_EQ(std::system("xmllint --noout all.xml"), 0) << content;

    // Loading the file adds one new object per element, with the values saved.
    doubles.crystals.Get(0)->Value() = 0.75f;
    const LoadResult loaded = LoadAllObjectsFromXML("all.xml", doubles.Loaders());
    EXPECT_TRUE(loaded.ok) << loaded.message;
    // Two crystals, one data set, one pattern and one optimizer make five. Loading adds to the
    // registries instead of replacing their contents, so the crystals go from 2 to 4 and the
    // loaded "first" sits at index 2.
    EXPECT_EQ(loaded.created, 5);
    ASSERT_EQ(doubles.crystals.GetCount(), 4);
    EXPECT_EQ(doubles.crystals.Get(2)->GetName(), "first");
    // The live "first" was set to 0.75 after the save, so 0.25 here can only have come from the
    // file.
    EXPECT_EQ(doubles.crystals.Get(2)->Value(), 0.25f);
    EXPECT_EQ(doubles.optimizers.GetCount(), 2);
}

TEST(SaveAllObjectsToXML, LeavesTheOldFileWhenAWriterFails)
{
    ScopedWorkDir dir;
    // Has to be in place before the save: an emergency file written on the double's error would
    // appear in the directory listing checked at the end.
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    ConsoleCapture console;
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "good");
    (new TopObjectDouble(doubles.powderPatterns, "PowderPattern", "bad"))->RaiseOnWrite(true);
    WriteFileText("all.xml", "the last good save\n");

    const SaveResult result = SaveAllObjectsToXML("all.xml", SaveMode::ReplaceAtomically, doubles.Saved());
    EXPECT_FALSE(result.ok);
    // A skipped object is reported as its class followed by its name in quotes.
    EXPECT_EQ(result.skipped, std::vector<std::string>{"PowderPattern \"bad\""});
    EXPECT_NE(result.message.find("all.xml"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("PowderPattern \"bad\": cannot write bad"), std::string::npos) << result.message;
    // One failing object stops the whole replacement: the crystal "good" could be written, yet the
    // old contents stay instead of a file that lacks the pattern.
    EXPECT_EQ(ReadFileText("all.xml"), "the last good save\n");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"all.xml"});
}

TEST(SaveAllObjectsToXML, FailsWithoutTouchingAnythingWhereItCannotWrite)
{
    ScopedWorkDir dir;
    std::filesystem::create_directory("folder");
    // Two ways to fail: the parent directory does not exist, or the target is itself a directory.
    const std::vector<std::string> targets = {"missing/all.xml", "folder"};
    for (const std::string& target : targets) {
        const SaveResult result = SaveAllObjectsToXML(target);
        EXPECT_FALSE(result.ok) << target;
        EXPECT_EQ(result.fileName, target);
        EXPECT_NE(result.message.find(target), std::string::npos) << result.message;
    }
    // The save must not create the missing parent, nor leave a temporary file inside or beside the
    // existing folder.
    EXPECT_FALSE(std::filesystem::exists("missing"));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
    EXPECT_TRUE(dir.FileNames().empty());

    // The emergency save writes in place and so reports a full disk.
    const SaveResult full = SaveAllObjectsToXML("/dev/full", SaveMode::Emergency);
    // On Linux /dev/full can be opened, but writing to it fails with "no space left", so the error
    // shows up only once data is written or flushed.
    EXPECT_FALSE(full.ok);
    EXPECT_NE(full.message.find("/dev/full"), std::string::npos) << full.message;
}

TEST(SaveAllObjectsToXML, KeepsThePermissionsOfTheFileItReplaces)
{
    ScopedWorkDir dir;
    WriteFileText("all.xml", "old");
    // Mode 0600 differs from what a new file usually gets, for example 0644 under umask 022, so
    // finding it after the save shows that it was carried over to the replacement.
    std::filesystem::permissions("all.xml", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(SaveAllObjectsToXML("all.xml").ok);
    EXPECT_EQ(std::filesystem::status("all.xml").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SaveAllObjectsToXML, InEmergencyModeLeavesOutOnlyTheObjectThatFails)
{
    ScopedWorkDir dir;
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "a");
    (new TopObjectDouble(doubles.crystals, "Crystal", "b"))->RaiseOnWrite(true);
    new TopObjectDouble(doubles.optimizers, "GlobalOptimObj", "c");
    ConsoleCapture console;
    const SaveResult result = SaveAllObjectsToXML("all.xml", SaveMode::Emergency, doubles.Saved());
    // The result is not ok although a file was written: in this mode ok also tells whether all
    // objects made it into the file.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"Crystal \"b\""});
    EXPECT_NE(console.Text().find("Not saved: Crystal \"b\": cannot write b\n"), std::string::npos)
        << console.Text();
    // Crystal "b" must leave no trace, not even an opening tag, or the rest of the file would not
    // be usable XML.
    EXPECT_EQ(AfterDate(ReadFileText("all.xml")),
              "\">\n" + Element("Crystal", "a") + Element("GlobalOptimObj", "c") + "</Tessera>");
}

// A save under a file-size limit of 64 bytes: the write into the temporary
// file fails, also as root.
SaveResult SaveUnderFileSizeLimit(const std::string& fileName, const std::vector<SavedRegistry>& registries)
{
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit returns
    // an error instead, which is the path to be tested.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit small = previousLimit;
    // Only the soft limit is lowered; an unprivileged process could not raise the hard one again.
    // 64 bytes are too few for even one element, as parLine alone takes 69.
    small.rlim_cur = 64;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult result = SaveAllObjectsToXML(fileName, SaveMode::ReplaceAtomically, registries);
    // Limit and signal handler belong to the whole process, so both are put back before the caller
    // reads or writes other files.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}

// Every file below the current directory whose name holds ".tmp-".
std::vector<std::string> TemporaryFiles()
{
    // The search is recursive because a temporary file may lie in the directory of a link's target
    // and not beside the link. Callers compare the result with an empty list, so the iteration
    // order does not matter.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(entry.path());
    }
    return names;
}

TEST(SaveAllObjectsToXML, RemovesItsTemporaryFileWhenWritingItFails)
{
    ScopedWorkDir dir;
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "a");
    WriteFileText("all.xml", "old");
    const SaveResult result = SaveUnderFileSizeLimit("all.xml", doubles.Saved());

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("all.xml"), std::string::npos) << result.message;
    // The failure comes before the replacement, so the old three bytes are still there.
    EXPECT_EQ(ReadFileText("all.xml"), "old");
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"all.xml"});
}

TEST(SaveAllObjectsToXML, ThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    namespace fs = std::filesystem;
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
        std::string target;                                       // the file at the end
        bool targetExists;
    };
    // A relative link is resolved from the directory that holds it. In the chain, link.xml leads
    // to sub/middle.xml, whose "target.xml" therefore means sub/target.xml and not a file at the
    // top.
    const std::vector<Case> cases = {
        {"a link to a file beside it", {{"link.xml", "target.xml"}}, "target.xml", true},
        {"a relative link into a subdirectory", {{"link.xml", "sub/target.xml"}}, "sub/target.xml", true},
        {"a chain of two links", {{"link.xml", "sub/middle.xml"}, {"sub/middle.xml", "target.xml"}},
         "sub/target.xml", true},
        {"a dangling link", {{"link.xml", "sub/new.xml"}}, "sub/new.xml", false},
    };
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "a");
    for (const Case& c : cases) {
        // A new directory for each case keeps the links of one from meeting those of the next; the
        // doubles are only read and can be shared.
        ScopedWorkDir dir;
        fs::create_directory("sub");
        // create_symlink takes the text to point to first and the link second. That text need not
        // name an existing file, so links can be made before their target.
        for (const auto& [link, pointsTo] : c.links) fs::create_symlink(pointsTo, link);
        if (c.targetExists) {
            WriteFileText(c.target, "old");
            fs::permissions(c.target, fs::perms::owner_read | fs::perms::owner_write);
        }
        const SaveResult result = SaveAllObjectsToXML("link.xml", SaveMode::ReplaceAtomically, doubles.Saved());
        ASSERT_TRUE(result.ok) << c.label << ": " << result.message;
        // The result reports the name the caller gave, not the resolved path.
        EXPECT_EQ(result.fileName, "link.xml") << c.label;
        for (const auto& [link, pointsTo] : c.links) {
            // Renaming a temporary file onto link.xml itself would turn the link into a regular
            // file and leave the target old; this check and the content check below cover both
            // halves.
            EXPECT_TRUE(fs::is_symlink(link)) << c.label;
            EXPECT_EQ(fs::read_symlink(link), pointsTo) << c.label;
        }
        EXPECT_EQ(AfterDate(ReadFileText(c.target)), "\">\n" + Element("Crystal", "a") + "</Tessera>") << c.label;
        if (c.targetExists) {
            EXPECT_EQ(fs::status(c.target).permissions(), fs::perms::owner_read | fs::perms::owner_write) << c.label;
        }
        EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{}) << c.label;
    }
}

TEST(SaveAllObjectsToXML, ThroughALinkThatFailsChangesNothing)
{
    namespace fs = std::filesystem;
    ScopedWorkDir dir;
    TopObjectDoubles doubles;
    new TopObjectDouble(doubles.crystals, "Crystal", "a");

    // The two links point at each other, so resolving either one never reaches a file.
    fs::create_symlink("b.xml", "a.xml");
    fs::create_symlink("a.xml", "b.xml");
    const SaveResult loop = SaveAllObjectsToXML("a.xml", SaveMode::ReplaceAtomically, doubles.Saved());
    EXPECT_FALSE(loop.ok);
    EXPECT_NE(loop.message.find("too many levels of symbolic links"), std::string::npos) << loop.message;
    long entries = 0;
    for (const auto& entry : fs::directory_iterator(".")) {
        // is_symlink looks at the entry itself without following it; with the count of 2 below, it
        // shows that both links survived and nothing was added.
        EXPECT_TRUE(entry.is_symlink()) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 2);

    fs::create_symlink("target.xml", "link.xml");
    WriteFileText("target.xml", "old");
    // The second failure happens after the link has been resolved, while writing, so target, link
    // and directory are all checked again.
    const SaveResult full = SaveUnderFileSizeLimit("link.xml", doubles.Saved());
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(fs::read_symlink("link.xml"), "target.xml");
    EXPECT_EQ(ReadFileText("target.xml"), "old");
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
}
