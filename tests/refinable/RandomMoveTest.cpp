/*
 * Checks RandomizeConfiguration and RandomMove by replaying the random generator. Draws seeds it
 * and records the numbers; the test seeds it again with the same value, runs the move and compares
 * the parameters with results worked out from the record. One more draw afterwards shows whether
 * the move consumed exactly the expected amount. The tree tests add the done flags, which keep a
 * shared sub-object from moving twice and must be cleared before the next trial.
 */
#include "refinable/RefinableObj.h"

#include "refinable/ToyObjects.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tessera;

namespace {

// The next n draws of the calling thread's generator after SeedRandom(seed).
std::vector<float> Draws(unsigned seed, int n)
{
    // The generator is left n draws further on, so callers seed again before running the code they
    // compare with.
    SeedRandom(seed);
    std::vector<float> r;
    for (int i = 0; i < n; ++i) r.push_back(NextRandom() / 32767.0f);
    return r;
}

std::vector<float> Values(const RefinableObj& obj)
{
    std::vector<float> values;
    for (long i = 0; i < obj.GetParameterCount(); ++i) values.push_back(obj.GetPar(i).GetValue());
    return values;
}

// The value RandomMove gives a parameter with this value and step for draw r.
float Moved(float value, float step, float r, float amplitude)
{
    // The draw is centred, so r = 0.5 leaves the value alone and r from 0 to 1 spans step *
    // amplitude either way. With step 0.01, amplitude 0.5 and r = 1, 0.5 becomes 0.505. Tests
    // compare the results exactly, so even the order of these float operations matters.
    return value + (r - 0.5f) * (2 * step) * amplitude;
}

} // namespace

TEST(RandomizeConfiguration, MovesLimitedAndPeriodicParametersOnly)
{
    Toy sub; // outlives obj, whose destructor leaves sub's clients
    Toy obj;
    RefinablePar& limited = obj.Add("limited", 3, ParTypeRoot, 2, 4, true);
    RefinablePar& periodic = obj.Add("periodic", 0.5f);
    periodic.SetPeriodic(true, 1);
    RefinablePar& plain = obj.Add("plain", 7);
    // Starts at 0, outside its limits of 10 and 11, so the very first trial has to bring it
    // inside.
    RefinablePar& subLimited = sub.Add("sub", 0, ParTypeRoot, 10, 11, true);
    obj.AddSub(sub);

    for (int trial = 0; trial < 20; ++trial) {
        obj.RandomizeConfiguration();
        EXPECT_FALSE(RefinableObj::NeedRandomSeed);
        EXPECT_GE(limited.GetValue(), 2);
        EXPECT_LE(limited.GetValue(), 4);
        EXPECT_GE(periodic.GetValue(), 0);
        EXPECT_LE(periodic.GetValue(), 1);
        EXPECT_EQ(plain.GetValue(), 7);
        EXPECT_GE(subLimited.GetValue(), 10);
        EXPECT_LE(subLimited.GetValue(), 11);
    }
    // No test line built a free list, so RandomizeConfiguration did. plain is counted because it
    // is free, although it was not randomized, and sub keeps a count of its own.
    EXPECT_EQ(obj.GetFreeParameterCount(), 3);
    EXPECT_EQ(sub.GetFreeParameterCount(), 1);
}

TEST(RandomizeConfiguration, DrawsInFreeListOrderWithoutReseeding)
{
    Toy sub;
    Toy obj;
    obj.Add("a", 0, ParTypeRoot, 0, 1, true);
    obj.Add("fixed", 0, ParTypeRoot, 0, 1, true).SetFixed(true);
    obj.Add("plain", 0.5f); // draws nothing
    obj.Add("b", 0, ParTypeRoot, 0, 1, true);
    obj.Add("periodic", 0).SetPeriodic(true, 2);
    sub.Add("c", 0, ParTypeRoot, 0, 1, true);
    obj.AddSub(sub);
    // This call uses up any first-time seeding, which would otherwise override the seed set below.
    obj.RandomizeConfiguration(); // the first call of the process seeds, later ones never

    const std::vector<float> r = Draws(1, 5);
    EXPECT_EQ(r[0], 16838 / 32767.0f);
    EXPECT_EQ(r[1], 5758 / 32767.0f);
    SeedRandom(1);
    obj.RandomizeConfiguration();
    // a takes r[0], b takes r[1] and periodic takes r[2] times its period of 2. The fixed and the
    // plain parameter consume nothing, so the draws after them do not shift.
    EXPECT_EQ(Values(obj), (std::vector<float>{r[0], 0, 0.5f, r[1], r[2] * 2}));
    EXPECT_EQ(sub.GetPar(0).GetValue(), r[3]);
    EXPECT_EQ(NextRandom() / 32767.0f, r[4]);
}

TEST(RandomMove, DrawsOneNumberPerFreeParameterInOrder)
{
    Toy obj;
    obj.Add("a", 0.5f);
    obj.Add("b", 0.5f, ParTypeRoot, 0, 2);
    obj.Add("c", 0.5f, ParTypeRoot, 0, 4);
    obj.BuildFreeParameterList();
    obj.GetPar(1).SetFixed(true); // fixed after the build: draws but does not move

    const std::vector<float> r = Draws(7, 4);
    SeedRandom(7);
    obj.RandomMove(0.5f);
    // b used up r[1] without moving, so c continues with r[2]. The step follows the range: 0.04 is
    // a hundredth of c's range of 4.
    EXPECT_EQ(Values(obj), (std::vector<float>{Moved(0.5f, 0.01f, r[0], 0.5f), 0.5f,
                                               Moved(0.5f, 0.04f, r[2], 0.5f)}));
    EXPECT_EQ(NextRandom() / 32767.0f, r[3]);
}

TEST(RandomMove, SharedSubObjectMovesOncePerTrial)
{
    ToyTree tree;
    tree.BuildFreeParameterLists();
    const std::vector<float> startD = Values(tree.d);
    // One draw per free parameter of A, B, D and C, in that order.
    const std::vector<float> r = Draws(3, 166);

    SeedRandom(3);
    const std::uint64_t ticks = GlobalTickCounter.load();
    tree.a.ClearRandomMoveFlags();
    tree.a.RandomMove(1);
    EXPECT_EQ(GlobalTickCounter.load() - ticks, 165u); // one tick per moved parameter
    // The 165 moves used r[0] to r[164]; a second move of D would have pushed this draw further
    // along.
    EXPECT_EQ(NextRandom() / 32767.0f, r[165]);
    // D is reached through B before C has its turn, so it takes draws 155 to 159. On the way
    // through C its flag is already set and it stays put.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(tree.d.GetPar(k).GetValue(), Moved(startD[k], 0.01f, r[155 + k], 1)) << k;
    for (Toy* obj : {&tree.a, &tree.b, &tree.c, &tree.d}) EXPECT_TRUE(obj->RandomMoveDone());

    const std::vector<float> afterFirst = Values(tree.a);
    const std::uint64_t stamp = tree.d.clock.Stamp();
    // The flags are still set from the first trial, so this call must change no value and tick no
    // clock.
    tree.a.RandomMove(1);
    EXPECT_EQ(Values(tree.a), afterFirst);
    EXPECT_EQ(tree.d.clock.Stamp(), stamp);

    tree.a.ClearRandomMoveFlags();
    for (Toy* obj : {&tree.a, &tree.b, &tree.c, &tree.d}) EXPECT_FALSE(obj->RandomMoveDone());
    tree.a.RandomMove(1);
    EXPECT_NE(Values(tree.a), afterFirst);
    EXPECT_TRUE(tree.d.clock.Stamp() > stamp);
}

TEST(RandomMove, WithoutAFreeListOnlySubObjectsMove)
{
    ToyTree tree;
    tree.b.BuildFreeParameterList(); // A, C and D were never built
    const std::vector<float> startA = Values(tree.a);
    const std::vector<float> startB = Values(tree.b);
    // A has no free list, so its own parameters are skipped, but the walk still goes on to B and
    // marks A as done.
    tree.a.RandomMove(1);
    EXPECT_EQ(Values(tree.a), startA);
    EXPECT_NE(Values(tree.b), startB);
    EXPECT_TRUE(tree.a.RandomMoveDone());
}

TEST(RandomMove, ZeroAmplitudeKeepsValuesAndStillTicks)
{
    ToyTree tree;
    tree.BuildFreeParameterLists();
    const std::vector<float> start = Values(tree.d);
    const RefinableObjClock before = tree.d.clock;
    // The offset is multiplied by zero, yet the parameters count as written and their object's
    // clock moves on.
    tree.a.RandomMove(0);
    EXPECT_EQ(Values(tree.d), start);
    EXPECT_TRUE(tree.d.clock > before);
}
