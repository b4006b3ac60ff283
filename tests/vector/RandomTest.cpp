/*
 * Pins the generator's exact sequence, its range and the separation of its state between threads.
 * Draw collects consecutive values from the calling thread's generator, so the order of seeding
 * and drawing within each thread decides every expected result.
 */
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(NextRandom());
    return values;
}

const std::vector<int> initialSequence = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};

}  // namespace

TEST(Random, ANewThreadStartsFromTheFixedInitialState)
{
    SeedRandom(99);  // this thread's state must not leak into the new one
    std::vector<int> drawn;
    // The join must come before drawn is read, as the thread writes it by reference.
    std::thread([&] { drawn = Draw(10); }).join();
    EXPECT_EQ(drawn, initialSequence);
}

TEST(Random, SeedingOneThreadLeavesAnotherUnchanged)
{
    // Seed 1 gives the same sequence as an unseeded thread; the 3 draws here and 7 after the other
    // thread make up its ten values.
    SeedRandom(1);
    std::vector<int> first = Draw(3);
    std::thread([] {
        SeedRandom(424242);
        Draw(5);
    }).join();
    std::vector<int> rest = Draw(7);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, initialSequence);

    SeedRandom(77);
    const std::vector<int> seeded = Draw(5);
    SeedRandom(77);
    EXPECT_EQ(Draw(5), seeded);
}

TEST(Random, DrawsLieBetweenZeroAndRandomMax)
{
    // The fixed seed makes it repeatable that both end values turn up within the 100000 draws.
    SeedRandom(3);
    int low = RandomMax, high = 0;
    for (int i = 0; i < 100000; ++i) {
        const int r = NextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RandomMax);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, RandomMax);
}

TEST(Random, LocalTimeSeedsLieInTheirRanges)
{
    EXPECT_LE(LocalMinutesSecondsSeed(), 3600u);  // tm_sec may be 60
    EXPECT_LE(LocalSecondsSinceMidnight(), 86400u);
}
