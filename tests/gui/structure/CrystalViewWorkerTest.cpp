// A worker thread that changes the model and refreshes the crystal's display
// while the window thread runs its loop: each refresh waits for its own
// compile, a closed view ends the wait, and paints never replay a list that
// is being compiled.
#include "CrystalView.h"

#include "gui/WXCrystMainFrame.h"
#include "gui/structure/DisplayListHandover.h"
#include "optim/MonteCarloObj.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Tessera;
using namespace Testing;

namespace {

// Waits without running the window thread's loop.
bool WaitWithoutPumping(const std::atomic<bool>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(CrystalViewWorker, EachRefreshReturnsAfterItsCompileAndTheLastPlaceIsShown)
{
    constexpr int Refreshes = 50;
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    cube.SetColourAndUpdate(canvas, 1, 0, 0);
    const std::shared_ptr<DisplayListHandover> handover = cube.window->GetDisplayListHandover();
    std::atomic<bool> done{false};
    std::atomic<int> returnedEarly{0};
    std::thread worker([&] {
        for (int i = 1; i <= Refreshes; ++i) {
            cube.atom->SetX(0.5f + 0.006f * i);
            cube.shown.crystal->RefreshDisplay();
            if (handover->CompiledTicket() < DisplayListHandover::Ticket(i)) ++returnedEarly;
        }
        done = true;
    });
    const bool finished = GuiTest::WaitFor([&] { return done.load(); }, 60000);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(returnedEarly, 0);
    EXPECT_GE(handover->CompiledTicket(), DisplayListHandover::Ticket(Refreshes));
    EXPECT_TRUE(CrystalDisplayListReady);

    GuiTest::Pump(20);
    const wxImage lastCompiled = canvas->CaptureFrame();
    GuiTest::SendCommand(canvas, wxEVT_MENU, ID_GLCANVAS_UPDATE);
    const wxImage recompiled = canvas->CaptureFrame();
    ASSERT_TRUE(lastCompiled.IsOk());
    EXPECT_TRUE(std::equal(lastCompiled.GetData(), lastCompiled.GetData() + 3 * 480 * 480, recompiled.GetData()));
    EXPECT_GT(Centroid(lastCompiled, IsReddish).x, 240 + 20) << "the atom moved 3 A along a";
}

TEST(CrystalViewWorker, ClosingTheViewEndsAWaitAndLaterRefreshesReturnAtOnce)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    const std::shared_ptr<DisplayListHandover> handover = cube.window->GetDisplayListHandover();
    std::atomic<bool> firstReturned{false}, goOn{false}, secondReturned{false};
    std::thread worker([&] {
        cube.shown.crystal->RefreshDisplay();
        firstReturned = true;
        while (!goOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cube.atom->SetX(0.7f);
        cube.shown.crystal->RefreshDisplay();
        secondReturned = true;
    });
    // The loop does not run, so the worker waits for a compile that is queued.
    while (handover->RequestedTicket() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(WaitWithoutPumping(firstReturned, std::chrono::milliseconds(50)));
    delete canvas->GetParent();
    EXPECT_TRUE(WaitWithoutPumping(firstReturned, std::chrono::seconds(1)));
    goOn = true;
    EXPECT_TRUE(WaitWithoutPumping(secondReturned, std::chrono::seconds(5)));
    // So that a failure does not hang the test.
    if (!secondReturned) DisplayListHandover::SetClosing();
    worker.join();
    DisplayListHandover::ClearClosingForTest();
    EXPECT_EQ(handover->RequestedTicket(), 1u) << "no view: nothing posted";
    EXPECT_EQ(handover->CompiledTicket(), 0u);
    GuiTest::Pump(20); // the queued call finds no view
    EXPECT_EQ(handover->CompiledTicket(), 0u);
}

TEST(CrystalViewWorker, WithNoViewARefreshReturnsAtOnceAndPostsNothing)
{
    ViewedCube cube;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        cube.shown.crystal->RefreshDisplay();
        returned = true;
    });
    EXPECT_TRUE(WaitWithoutPumping(returned, std::chrono::seconds(5)));
    worker.join();
    EXPECT_EQ(cube.window->GetDisplayListHandover()->RequestedTicket(), 0u);
    GuiTest::Pump(10);
}

TEST(CrystalViewWorker, PaintWhileTheListIsLockedDrawsNothingAndALaterPaintDraws)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(GuiTest::WaitFor([&] { return canvas->GetFramesShown() > 0; }));
    cube.window->LockDisplayList();
    const int shown = canvas->GetFramesShown();
    canvas->Refresh(false);
    GuiTest::Pump(100);
    EXPECT_EQ(canvas->GetFramesShown(), shown);
    EXPECT_FALSE(canvas->CaptureFrame().IsOk());
    cube.window->UnlockDisplayList();
    EXPECT_TRUE(GuiTest::WaitFor([&] { return canvas->GetFramesShown() > shown; }));
}

TEST(CrystalViewWorker, ClosingTheMainWindowDuringARunEndsAWaitForTheView)
{
    Tessera::MonteCarloObj optimizer("run");
    ASSERT_TRUE(optimizer.ClaimRun()); // a run in progress, as far as the window can tell
    wxWeakRef<WXCrystMainFrame> frame;
    {
        ScriptedPrompts about;
        about.ExpectMessage("Orrery: Skyloom v1.2\n\nSolves crystal structures from diffraction data by "
                            "global optimization in direct space.",
                            "About Orrery", wxOK);
        frame = new WXCrystMainFrame("Orrery", wxPoint(0, 0), wxSize(600, 400));
    }
    auto* crystal = new Crystal;
    auto* window = WindowOf<WXCrystal>(*crystal);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Open3DView(*window), nullptr);
    const std::shared_ptr<DisplayListHandover> handover = window->GetDisplayListHandover();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        crystal->RefreshDisplay();
        returned = true;
    });
    while (handover->RequestedTicket() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    frame->Close(false); // vetoed while the run goes on
    EXPECT_TRUE(WaitWithoutPumping(returned, std::chrono::seconds(1)));
    if (!returned) handover->SetViewOpen(false); // so that a failure does not hang the test
    worker.join();
    EXPECT_TRUE(DisplayListHandover::IsClosing());
    EXPECT_EQ(handover->CompiledTicket(), 0u);
    GuiTest::Pump(20); // the queued compile is not run: the worker may be moving the model again
    EXPECT_EQ(handover->CompiledTicket(), 0u);
    delete crystal;
    optimizer.ReleaseRun();
    EXPECT_TRUE(GuiTest::WaitFor([&] { return !frame; }));
    DisplayListHandover::ClearClosingForTest();
}
