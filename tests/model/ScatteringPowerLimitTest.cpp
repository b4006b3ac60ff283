/*
 * Ids come from a fixed table of slots, and these tests check that the slots are handed back and
 * that running out is harmless. One creates and destroys powers in a long loop; the other fills
 * the table, provokes the refusal and then frees a slot for reuse. Both work from the current live
 * count, so powers that are already alive do not disturb them.
 */
#include "model/ScatteringPower.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "support/TestPower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using namespace Tessera;

TEST(ScatteringPowerLimit, IdsOfDestroyedPowersAreReusedForever)
{
    const int liveBefore = ScatteringPowerCount;
    // 5000 rounds are five times the limit of 1000, so ids that were not released would run out in
    // the second thousand at the latest.
    for (int i = 0; i < 5000; ++i) {
        TestPower power;
        ASSERT_LT(power.GetGlobalId(), MaxScatteringPowerCount) << i;
        ASSERT_EQ(ScatteringPowerCount, liveBefore + 1);
    }
    EXPECT_EQ(ScatteringPowerCount, liveBefore);
}

TEST(ScatteringPowerLimit, NoMoreThanAThousandAliveAndAFreedIdIsTakenNext)
{
    std::vector<std::unique_ptr<TestPower>> alive;
    while (ScatteringPowerCount < MaxScatteringPowerCount) alive.push_back(std::make_unique<TestPower>());

    ScatteringPower* tableBefore[MaxScatteringPowerCount];
    // Copies the raw pointers, so the check after the refusal can find a slot that was overwritten
    // or cleared.
    std::copy(std::begin(ScatteringPowerTable), std::end(ScatteringPowerTable), tableBefore);
    const long powersBefore = ScatteringPowerRegistry().GetCount();
    const long objectsBefore = RefinableObjRegistry.GetCount();
    try {
        TestPower oneTooMany;
        ADD_FAILURE() << "the 1001st power was constructed";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ScatteringPower::ScatteringPower()       "
                               "Reached maximum number of ScatteringPower objects (1000!)");
    }
    EXPECT_EQ(ScatteringPowerCount, MaxScatteringPowerCount);
    EXPECT_TRUE(std::equal(std::begin(tableBefore), std::end(tableBefore), ScatteringPowerTable));
    EXPECT_EQ(ScatteringPowerRegistry().GetCount(), powersBefore);
    EXPECT_EQ(RefinableObjRegistry.GetCount(), objectsBefore);

    const int freedId = alive[500]->GetGlobalId();
    // Freed before the replacement is made. In a plain assignment the new power would be
    // constructed while the old one still held its slot, and the constructor would raise.
    alive[500].reset();
    EXPECT_FALSE(ScatteringPowerInUse()(freedId));
    alive[500] = std::make_unique<TestPower>();
    // The table was full, so the slot just freed is the sole candidate.
    EXPECT_EQ(alive[500]->GetGlobalId(), freedId);
    EXPECT_EQ(&GetScatteringPower(freedId), alive[500].get());
}
