// A worker's request for a display-list compile on the window thread: round
// trips through the hand-over (ticket, posted call, empty compile, wake)
// against a bare mutex and condition-variable ping-pong between two threads.
// Prints the median round trip of each and their ratio.
//
//   handover_bench [round trips]     (default 10000)
#include "gui/structure/DisplayListHandover.h"
#include "support/FakeGuiLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using Tessera::DisplayListHandover;

namespace {

// Reorders the caller's vector, which must not be empty. nth_element puts only the middle element
// in its sorted place, which is cheaper than a full sort. For an even count this is the upper of
// the two middle values: with 10000 times, index 5000.
double MedianMicroseconds(std::vector<Clock::duration>& times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return std::chrono::duration<double, std::micro>(times[times.size() / 2]).count();
}

std::vector<Clock::duration> HandoverRoundTrips(int count)
{
    DisplayListHandover handover;
    handover.SetViewOpen(true);
    // Declared after the hand-over and therefore destroyed before it, because the posted calls
    // hold a reference to the hand-over.
    FakeGuiLoop gui;
    std::vector<Clock::duration> times(count);
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        handover.RequestAndWait([&](DisplayListHandover::Ticket ticket) {
            // The ticket is captured by value, as the posted call may run after this lambda has
            // returned and its parameter is gone.
            gui.Post([&handover, ticket] {
                if (handover.AcceptsCompile()) handover.MarkCompiled(ticket);
            });
        });
        times[i] = Clock::now() - start;
    }
    return times;
}

// One mutex and one condition variable serve both directions. Round 1 sets asked to 1, the other
// thread replies with answered = 1 and then waits for asked == 2, so the counters tell each side
// whose turn it is.
std::vector<Clock::duration> BarePingPong(int count)
{
    std::mutex mutex;
    std::condition_variable changed;
    int asked = 0, answered = 0;
    std::thread answering([&] {
        for (int i = 1; i <= count; ++i) {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate is tested before sleeping, so a request made before this thread got
            // here is not missed, and a spurious wake-up does no harm.
            changed.wait(lock, [&] { return asked == i; });
            answered = i;
            changed.notify_all();
        }
    });
    std::vector<Clock::duration> times(count);
    for (int i = 1; i <= count; ++i) {
        // The clock starts before the lock is taken, so waiting for the mutex counts as part of
        // the round trip.
        const auto start = Clock::now();
        std::unique_lock<std::mutex> lock(mutex);
        asked = i;
        changed.notify_all();
        // Waiting releases the mutex, without which the other thread could not answer.
        changed.wait(lock, [&] { return answered == i; });
        times[i - 1] = Clock::now() - start;
    }
    // Both sides run exactly `count` rounds, so the thread ends by itself; it must be joined
    // before the mutex and counters it refers to go out of scope.
    answering.join();
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number; the lower bound of 1 keeps the vectors from
    // being empty, as the median needs.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    std::vector<Clock::duration> handover = HandoverRoundTrips(count);
    std::vector<Clock::duration> bare = BarePingPong(count);
    const double handoverMedian = MedianMicroseconds(handover);
    const double bareMedian = MedianMicroseconds(bare);
    std::printf("round trips: %d\n", count);
    std::printf("hand-over median: %.2f us\n", handoverMedian);
    std::printf("bare ping-pong median: %.2f us\n", bareMedian);
    std::printf("ratio: %.2f (target <= 3, and a median under 1000 us)\n", handoverMedian / bareMedian);
    return 0;
}
