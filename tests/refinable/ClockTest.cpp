/*
 * Checks clocks that order events by stamps drawn from one counter shared by the whole process. A
 * tick advances the counter and stores the new value in the clock, a reset puts the clock back to
 * 0, and comparisons order clocks by these stamps. Because the counter carries over between tests,
 * most checks compare clocks with each other and not with fixed values.
 */
#include "refinable/RefinableObjClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

using Tessera::RefinableObjClock;

TEST(RefinableObjClock, NewClocksAreEqualAndOlderThanATickedOne)
{
    RefinableObjClock first, second, ticked;
    ticked.Tick();
    // Neither older nor newer is how two clocks count as equal.
    EXPECT_FALSE(first < second);
    EXPECT_FALSE(first > second);
    EXPECT_TRUE(first < ticked);
    EXPECT_TRUE(ticked > first);
    EXPECT_FALSE(ticked < first);
}

TEST(RefinableObjClock, ClocksOfDifferentOwnersAreOrderedByTickTime)
{
    struct Owner {
        RefinableObjClock clock;
    } lattice, contents;
    contents.clock.Tick();
    lattice.clock.Tick();
    EXPECT_TRUE(contents.clock < lattice.clock);
    EXPECT_TRUE(lattice.clock > contents.clock);
    contents.clock.Tick();
    EXPECT_TRUE(contents.clock > lattice.clock);
}

TEST(RefinableObjClock, CopyTakenBetweenTwoTicksIsOlder)
{
    RefinableObjClock clock;
    clock.Tick();
    const RefinableObjClock copy = clock;
    EXPECT_FALSE(copy < clock);
    EXPECT_FALSE(copy > clock);
    clock.Tick();
    EXPECT_TRUE(copy < clock);
}

TEST(RefinableObjClock, ResetClockIsOlderThanOneTickedBeforeTheReset)
{
    RefinableObjClock earlier, clock;
    clock.Tick();
    earlier.Tick();
    clock.Tick();
    clock.Reset();
    // The reset clock had the latest tick, but stamp 0 lies below that of every ticked clock.
    EXPECT_TRUE(clock < earlier);
    EXPECT_EQ(clock.Stamp(), 0u);
}

TEST(RefinableObjClock, StampCarriesIntoTheHighWord)
{
    // The counter cannot be moved back, so the boundary can be crossed only once in a process.
    if (Tessera::GlobalTickCounter.load() >= 0xFFFFFFFEu) {
        GTEST_SKIP() << "counter already past the 32-bit boundary in this process";
    }
    RefinableObjClock earlier;
    earlier.Tick();
    // The next two ticks give 0xFFFFFFFF and 0x100000000. With only 32 bits the second would
    // become 0 and look older than every ticked clock.
    Tessera::MoveGlobalTickCounterForwardTo(0xFFFFFFFEu);
    RefinableObjClock lowWordFull, wrapped;
    lowWordFull.Tick();
    wrapped.Tick();
    EXPECT_EQ(lowWordFull.Stamp(), 0xFFFFFFFFu);
    EXPECT_EQ(wrapped.Stamp(), 0x100000000u);
    EXPECT_TRUE(wrapped > lowWordFull);
    EXPECT_TRUE(wrapped > earlier);
    EXPECT_TRUE(lowWordFull < wrapped);

    // The counter only moves forward.
    Tessera::MoveGlobalTickCounterForwardTo(5);
    EXPECT_GE(Tessera::GlobalTickCounter.load(), 0x100000000u);
}

TEST(RefinableObjClock, TicksOnSeveralThreadsNeverShareAStamp)
{
    constexpr int threadCount = 4;
    constexpr int ticksPerThread = 100000;
    std::vector<std::vector<std::uint64_t>> stamps(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop changes it. Each thread writes only to its own
        // inner vector, and the outer one never grows, so no lock is needed.
        threads.emplace_back([&stamps, t] {
            RefinableObjClock clock;
            stamps[t].reserve(ticksPerThread);
            for (int i = 0; i < ticksPerThread; ++i) {
                clock.Tick();
                stamps[t].push_back(clock.Stamp());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::vector<std::uint64_t> all;
    for (const auto& own : stamps) all.insert(all.end(), own.begin(), own.end());
    std::sort(all.begin(), all.end());
    // unique drops only adjacent duplicates, hence the sort. All 4 x 100000 = 400000 stamps must
    // remain.
    EXPECT_EQ(std::unique(all.begin(), all.end()) - all.begin(), threadCount * ticksPerThread);
    // The smallest stamp comes first; 0 is kept for clocks that were reset.
    EXPECT_NE(all.front(), 0u);
}
