/*
 * Checks how a window list grows, closes the gap after a removal and answers bad requests. Each
 * test creates windows as children of a test frame, adds them to a separate list and compares the
 * entries, read back by index, with the expected order. The frame is declared first and so
 * outlives the list.
 */
#include "TestObjectWindow.h"

#include "gui/WXCrystObjBasicList.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using Tessera::WXCrystObjBasic;
using Tessera::WXCrystObjBasicList;

namespace {

std::vector<WXCrystObjBasic*> MakeWindows(wxWindow* parent, int n)
{
    std::vector<WXCrystObjBasic*> windows;
    for (int i = 0; i < n; ++i) windows.push_back(new TestObjectWindow(parent));
    return windows;
}

std::vector<WXCrystObjBasic*> Entries(const WXCrystObjBasicList& list)
{
    std::vector<WXCrystObjBasic*> entries;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) entries.push_back(list.Get(i));
    return entries;
}

} // namespace

TEST(WXCrystObjBasicList, GrowsBySixteenKeepingTheOrder)
{
    TestFrame frame;
    // One window more than the initial capacity of 32: the first 32 fit, and the last one raises
    // it to 48.
    const std::vector<WXCrystObjBasic*> windows = MakeWindows(frame.frame, 33);
    WXCrystObjBasicList list;
    EXPECT_EQ(list.GetCapacity(), 32u);
    for (int i = 0; i < 32; ++i) list.Add(windows[i]);
    EXPECT_EQ(list.GetCapacity(), 32u);
    list.Add(windows[32]);
    EXPECT_EQ(list.GetCapacity(), 48u);
    EXPECT_EQ(Entries(list), windows);
}

TEST(WXCrystObjBasicList, RemoveMovesTheLastEntryIntoTheGap)
{
    TestFrame frame;
    const std::vector<WXCrystObjBasic*> w = MakeWindows(frame.frame, 3);
    WXCrystObjBasicList list;
    for (WXCrystObjBasic* window : w) list.Add(window);
    list.Remove(w[0]);
    // The last window takes slot 0, so w0, w1, w2 becomes w2, w1.
    EXPECT_EQ(Entries(list), (std::vector<WXCrystObjBasic*>{w[2], w[1]}));
    list.Remove(w[1]);
    EXPECT_EQ(Entries(list), (std::vector<WXCrystObjBasic*>{w[2]}));
}

TEST(WXCrystObjBasicList, OutOfRangeAndUnknownWindowsAreReportedAndChangeNothing)
{
    TestFrame frame;
    const std::vector<WXCrystObjBasic*> w = MakeWindows(frame.frame, 3);
    WXCrystObjBasicList list;
    list.Add(w[0]);
    list.Add(w[1]);
    {
        ConsoleCapture console;
        // With two entries the valid indexes are 0 and 1.
        EXPECT_EQ(list.Get(2), nullptr);
        EXPECT_EQ(console.Text(), "WXCrystObjBasicList::Get(i): i out of range !\n");
    }
    ConsoleCapture console;
    list.Remove(w[2]);
    std::ostringstream expected;
    // The report lists addresses, which differ from run to run, so the expected text is built from
    // the windows themselves.
    expected << "Trying to remove a non-existing window...aborting\n"
             << "0:" << static_cast<const void*>(w[0]) << "\n"
             << "1:" << static_cast<const void*>(w[1]) << "\n";
    EXPECT_EQ(console.Text(), expected.str());
    EXPECT_EQ(Entries(list), (std::vector<WXCrystObjBasic*>{w[0], w[1]}));
}
