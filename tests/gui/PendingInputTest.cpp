// The pending-input protocol through numeric fields: typed text reaches the
// model only when committed, once, and only on the GUI thread.
#include "TestObjectWindow.h"

#include "gui/PendingInput.h"
#include "gui/WXFieldPar.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>

#include <thread>

using Tessera::CommitPendingInput;
using Tessera::PendingInputField;
using Tessera::WXFieldPar;

namespace {

// Counts its commits; optionally commits the pending field from inside its own
// commit, as a rename that refreshes other fields would.
class CountingField : public WXFieldPar<float> {
public:
    using WXFieldPar<float>::WXFieldPar;
    void CommitInput() override
    {
        ++commits;
        if (commitPendingInside) CommitPendingInput();
        WXFieldPar<float>::CommitInput();
    }
    int commits = 0;
    bool commitPendingInside = false;
};

struct TwoFields {
    TwoFields()
    {
        a = frame.window->AddField(new CountingField(frame.window, "a:", -1, &valueA, 80));
        b = frame.window->AddField(new CountingField(frame.window, "b:", -1, &valueB, 80));
        frame.window->RefreshControls();
    }
    float valueA = 1;
    float valueB = 2;
    TestFrame frame;
    CountingField* a;
    CountingField* b;
};

} // namespace

TEST(PendingInput, ChangingAnotherFieldCommitsThePendingOneAndEnterCommitsIt)
{
    TwoFields f;
    CommitPendingInput(); // nothing pending: nothing happens
    GuiTest::EnterText(f.a, "3", false);
    GuiTest::EnterText(f.a, "3.5", false);
    EXPECT_EQ(PendingInputField, f.a);
    EXPECT_EQ(f.valueA, 1);
    GuiTest::EnterText(f.b, "4", false);
    EXPECT_EQ(f.valueA, 3.5f);
    EXPECT_EQ(PendingInputField, f.b);
    EXPECT_EQ(f.valueB, 2);
    GuiTest::EnterText(f.b, "4.5");
    EXPECT_EQ(f.valueB, 4.5f);
    EXPECT_EQ(PendingInputField, nullptr);
    EXPECT_EQ(f.a->commits, 1);
    EXPECT_EQ(f.b->commits, 1);
}

TEST(PendingInput, ACommitThatCommitsPendingInputCommitsOnce)
{
    TwoFields f;
    f.a->commitPendingInside = true;
    GuiTest::EnterText(f.a, "7");
    EXPECT_EQ(f.a->commits, 1);
    EXPECT_EQ(f.valueA, 7);
}

TEST(PendingInput, AnotherThreadCommitsNothing)
{
    TwoFields f;
    GuiTest::EnterText(f.a, "9", false);
    std::thread([] { CommitPendingInput(); }).join();
    EXPECT_EQ(f.a->commits, 0);
    EXPECT_EQ(PendingInputField, f.a);
    CommitPendingInput();
    EXPECT_EQ(f.valueA, 9);
}

TEST(PendingInput, RefreshWritesNeverMakeAFieldPending)
{
    TwoFields f;
    f.valueA = 5;
    f.a->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(f.a), "5.000000");
    EXPECT_EQ(PendingInputField, nullptr);
    f.a->RestorePrevious();
    EXPECT_EQ(GuiTest::FieldText(f.a), "1.000000");
    EXPECT_EQ(f.valueA, 1);
    EXPECT_EQ(PendingInputField, nullptr);
}

TEST(PendingInput, ADestroyedPendingFieldIsNeverCommitted)
{
    TwoFields f;
    GuiTest::EnterText(f.a, "8", false);
    ASSERT_EQ(PendingInputField, f.a);
    // The field goes with its frame: its text is dropped.
    f.frame.frame->Destroy();
    GuiTest::Pump();
    EXPECT_EQ(PendingInputField, nullptr);
    CommitPendingInput();
    EXPECT_EQ(f.valueA, 1);
}
