// The hand-over of display-list compiles from workers to the window thread,
// with plain threads and a fake window-thread loop.
#include "gui/structure/DisplayListHandover.h"
#include "support/FakeGuiLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Tessera;
using Ticket = DisplayListHandover::Ticket;

namespace {

// Runs `request` on a thread and returns how long it took and its result.
template <class Request>
std::pair<std::chrono::milliseconds, bool> TimedOnThread(Request request, const std::function<void()>& meanwhile)
{
    // The worker thread writes both variables and the caller reads them only after join(), so
    // neither needs to be atomic.
    bool result = true;
    std::chrono::steady_clock::duration took{};
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        result = request();
        took = std::chrono::steady_clock::now() - start;
    });
    // Runs on the calling thread while the request may still be blocked. It has to bring about the
    // end of that wait, or the join() after it never returns.
    meanwhile();
    worker.join();
    return {std::chrono::duration_cast<std::chrono::milliseconds>(took), result};
}

} // namespace

TEST(DisplayListHandover, EachWorkerReturnsOnlyAfterItsOwnTicketIsCompiled)
{
    constexpr int RequestsPerWorker = 200;
    // Two workers share each hand-over, so its tickets run from 1 to 2 * 200 = 400. Slot 0 stays
    // unused, which makes 401 slots.
    constexpr int MaxTickets = 2 * RequestsPerWorker + 1;
    std::array<DisplayListHandover, 2> handovers;
    // compiledFor[h][t]: the window thread compiled ticket t of hand-over h.
    // Written by the loop thread before MarkCompiled, read by the workers after.
    std::vector<std::vector<char>> compiledFor(2, std::vector<char>(MaxTickets, 0));
    // A request made while no view is open returns false, so both views are opened before any
    // worker starts.
    for (DisplayListHandover& handover : handovers) handover.SetViewOpen(true);
    std::atomic<int> failures{0};
    {
        FakeGuiLoop gui;
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w) {
            // Workers 0 and 2 use hand-over 0, workers 1 and 3 use hand-over 1. Each ticket
            // sequence is therefore contended, while the other hand-over runs beside it.
            workers.emplace_back([&, h = w % 2] {
                DisplayListHandover& handover = handovers[h];
                for (int i = 0; i < RequestsPerWorker; ++i) {
                    // Stays 0 if the post callback is never called, which the check below counts
                    // as a failure.
                    Ticket mine = 0;
                    const bool compiled = handover.RequestAndWait([&](Ticket ticket) {
                        mine = ticket;
                        gui.Post([&handover, &compiledFor, h, ticket] {
                            if (!handover.AcceptsCompile()) return;
                            // The flag goes in before MarkCompiled. In the reverse order a worker
                            // could wake and read its slot while it is still 0.
                            compiledFor[h][ticket] = 1;
                            handover.MarkCompiled(ticket);
                        });
                    });
                    if (!compiled || mine == 0 || !compiledFor[h][mine] || handover.CompiledTicket() < mine)
                        ++failures;
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
    }
    EXPECT_EQ(failures, 0);
    // 400 requests per hand-over with one ticket each leave 400 as the last compiled ticket.
    for (const DisplayListHandover& handover : handovers)
        EXPECT_EQ(handover.CompiledTicket(), Ticket(2 * RequestsPerWorker));
}

TEST(DisplayListHandover, ClosedViewOrClosingProgramEndsAWaitForACompileThatNeverComes)
{
    const std::function<void(DisplayListHandover&)> ends[] = {
        [](DisplayListHandover& handover) { handover.SetViewOpen(false); },
        [](DisplayListHandover&) { DisplayListHandover::SetClosing(); },
    };
    for (const auto& end : ends) {
        DisplayListHandover handover;
        handover.SetViewOpen(true);
        std::atomic<bool> posted{false};
        // The posted call is dropped, as an event of a window that goes.
        const auto [took, compiled] = TimedOnThread(
            [&] { return handover.RequestAndWait([&](Ticket) { posted = true; }); },
            [&] {
                while (!posted) std::this_thread::yield();
                // `posted` is set inside the callback, before the request has settled into its
                // wait. The pause lets the worker get there, so that `end` meets a blocked
                // request.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                end(handover);
            });
        EXPECT_FALSE(compiled);
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_FALSE(handover.AcceptsCompile());
        // The closing state is static, shared by all hand-overs, and would make later requests
        // fail if it stayed set.
        DisplayListHandover::ClearClosingForTest();
    }
}

TEST(DisplayListHandover, RequestWithNoViewOrAfterClosingPostsNothing)
{
    DisplayListHandover handover;
    int posts = 0;
    const auto post = [&](Ticket) { ++posts; };
    EXPECT_FALSE(handover.RequestAndWait(post)); // never opened
    handover.SetViewOpen(true);
    // The view is open here, so only the closing state can refuse the next request.
    DisplayListHandover::SetClosing();
    EXPECT_FALSE(handover.RequestAndWait(post));
    DisplayListHandover::ClearClosingForTest();
    handover.SetViewOpen(false);
    EXPECT_FALSE(handover.RequestAndWait(post));
    EXPECT_EQ(posts, 0);
}
