/*
 * Checks that constructing the library's exception, even without throwing it, prints a report and
 * runs the current save function. The tests swap that function for ones that count, fail, raise or
 * block, and read the outcome from the captured console, the working directory and a call counter.
 * A shared flag, EmergencySaveRunning, keeps a second error from starting another save, and must
 * be false again after each one. Plain integer errors and the user message hook, which do not
 * save, are tested at the end.
 */
#include "refinable/TesseraException.h"

#include "io/EmergencySave.h"
#include "support/ConsoleCapture.h"
#include "support/DigitPattern.h"
#include "support/ScopedSaveFunction.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>

using namespace Tessera;

namespace {

const std::string fileNamePattern = "Tessera####-##-##_##-##-##.xml";
// Has no trailing space, because the file name follows the colon directly.
const std::string announcement = "Attempting to save Tessera++ environment to file:";

// The console lines, without their line ends; the text must end with one.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines are kept. For "a\nb\n" the loop ends with start at 4, the size of the text; a
    // last piece without a line end is left out and fails the check below.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text does not end with a line end";
    return lines;
}

// The file name announced in an "Attempting to save" line, or "" when the line is not one.
std::string AnnouncedFile(const std::string& line)
{
    if (line.rfind(announcement, 0) != 0) return "";
    const std::string name = line.substr(announcement.size());
    return MatchesDigitPattern(name, fileNamePattern) ? name : "";
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Atomic because the worker and the test thread may both reach a save function. It is shared
// between tests, so each one that reads it sets it to 0 first.
std::atomic<int> saveCalls{0};

bool CountingSave()
{
    ++saveCalls;
    return true;
}

} // namespace

TEST(TesseraException, ReportsTheMessageAndSavesEverything)
{
    // The real save function runs here and writes into the current directory, so the test moves to
    // one of its own first.
    ScopedWorkDir dir;
    ConsoleCapture console;
    const TesseraException error("abc");
    EXPECT_EQ(error.Message(), "abc");
    EXPECT_STREQ(error.what(), "abc");

    const std::vector<std::string> lines = Lines(console.Text());
    ASSERT_EQ(lines.size(), 3u) << console.Text();
    EXPECT_EQ(lines[0], "Meridian ++ exception thrown!!");
    EXPECT_EQ(lines[1], "  Message: abc");
    const std::string announced = AnnouncedFile(lines[2]);
    EXPECT_NE(announced, "") << lines[2];
    const std::vector<std::string> files = dir.FileNames();
    ASSERT_EQ(files, std::vector<std::string>{announced});
    const std::string content = ReadFile(files[0]);
    EXPECT_EQ(content.rfind("<Tessera Date=\"", 0), 0u) << content;
    // The closing tag has 10 characters; with a shorter file the unsigned subtraction below would
    // wrap round.
    ASSERT_GE(content.size(), 10u);
    EXPECT_EQ(content.substr(content.size() - 10), "</Tessera>");
    EXPECT_FALSE(EmergencySaveRunning);
}

TEST(TesseraException, CopyReportsAndSavesNothing)
{
    saveCalls = 0;
    ScopedSaveFunction counting(&CountingSave);
    ConsoleCapture console;
    const TesseraException original("abc");
    // Drops the original's report, so that text found later can only come from the copy.
    console.Clear();
    const TesseraException copy(original);
    EXPECT_EQ(copy.Message(), "abc");
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(saveCalls, 1);
}

namespace {

// Writes the file, then runs into a library error as an object's save might.
bool SaveThenRaise()
{
    EmergencySave(std::time(nullptr));
    // The flag is still set at this point, so this error prints its two lines without saving. Its
    // throw then makes the outer save count as failed.
    throw TesseraException("inner");
}

} // namespace

TEST(TesseraException, ErrorDuringTheSaveStartsNoSecondSave)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    {
        // The block restores the former save function before the counting one is installed below.
        ScopedSaveFunction raising(&SaveThenRaise);
        TesseraException outer("outer");
    }
    const std::vector<std::string> lines = Lines(console.Text());
    ASSERT_EQ(lines.size(), 6u) << console.Text();
    EXPECT_EQ(lines[0], "Meridian ++ exception thrown!!");
    EXPECT_EQ(lines[1], "  Message: outer");
    EXPECT_NE(AnnouncedFile(lines[2]), "") << lines[2];
    EXPECT_EQ(lines[3], "Meridian ++ exception thrown!!");
    EXPECT_EQ(lines[4], "  Message: inner");
    EXPECT_EQ(lines[5], "Sorry, failed to save Tessera++ environment");
    EXPECT_EQ(dir.FileNames().size(), 1u);
    EXPECT_FALSE(EmergencySaveRunning);

    // The flag was cleared: the next error saves again.
    saveCalls = 0;
    ScopedSaveFunction counting(&CountingSave);
    TesseraException later("later");
    EXPECT_EQ(saveCalls, 1);
}

TEST(TesseraException, FailedSaveIsReported)
{
    // The constructor has to catch anything, even a thrown int. The last two lambdas name their
    // return type because a body that only throws would be deduced as void and not convert to the
    // function pointer.
    const EmergencySaveFunction failures[] = {
        [] { return false; },
        []() -> bool { throw std::runtime_error("disk gone"); },
        []() -> bool { throw 0; },
    };
    for (const EmergencySaveFunction failure : failures) {
        ScopedSaveFunction failing(failure);
        ConsoleCapture console;
        TesseraException error("abc");
        const std::string text = console.Text();
        const std::string sorry = "Sorry, failed to save Tessera++ environment\n";
        ASSERT_GE(text.size(), sorry.size());
        EXPECT_EQ(text.substr(text.size() - sorry.size()), sorry);
        EXPECT_EQ(text.find(sorry), text.size() - sorry.size()); // once
        EXPECT_FALSE(EmergencySaveRunning);
    }
}

namespace {

// A save function is a plain function without arguments, so it reaches the test's local promise
// and future through these pointers. They are valid until the worker is joined.
std::promise<void>* saveEntered = nullptr;
std::shared_future<void>* saveMayFinish = nullptr;

bool BlockingSave()
{
    ++saveCalls;
    saveEntered->set_value();
    saveMayFinish->wait();
    return true;
}

} // namespace

TEST(TesseraException, OnlyOneThreadSavesAtATime)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> mayFinish = release.get_future().share();
    saveEntered = &entered;
    saveMayFinish = &mayFinish;
    saveCalls = 0;
    ScopedSaveFunction blocking(&BlockingSave);
    ConsoleCapture console;

    std::thread worker([] { TesseraException error("worker"); });
    // Waits until the worker is inside its save. Otherwise the error below could start the save
    // itself and block this thread for good, as the release comes only afterwards.
    entered.get_future().wait();
    {
        TesseraException error("gui"); // while the worker's save is still running
    }
    release.set_value();
    worker.join();

    EXPECT_EQ(saveCalls, 1);
    EXPECT_NE(console.Text().find("  Message: gui\n"), std::string::npos);
    EXPECT_FALSE(EmergencySaveRunning);
}

TEST(TesseraException, PlainIntegerErrorPrintsItsLineAndSavesNothing)
{
    saveCalls = 0;
    ScopedSaveFunction counting(&CountingSave);
    ConsoleCapture console;
    try {
        RaisePlainIntegerError("RefinableObj::GetCostFunctionValue(): no cost functions !");
        FAIL() << "no error";
    } catch (int value) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(console.Text(), "RefinableObj::GetCostFunctionValue(): no cost functions !\n");
    EXPECT_EQ(saveCalls, 0);
}

TEST(UserMessage, DefaultHookWritesTheMessageOnStandardOutput)
{
    // Holds only while any test that replaces the hook also restores it.
    EXPECT_EQ(UserMessageHook, &PrintUserMessage);
    ConsoleCapture console;
    UserMessageHook("Imported 12 background points");
    EXPECT_EQ(console.Text(), "Imported 12 background points\n");
}
