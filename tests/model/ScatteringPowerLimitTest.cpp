#include "model/ScatteringPower.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "support/TestPower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

bool failed = false;

void Check(bool condition, const std::string& what)
{
    if (condition) return;
    failed = true;
    std::cerr << "check failed: " << what << std::endl;
}

// Uses up every id of the process, destroying most powers on the way, then
// tries one more. Runs in a forked child, since ids are process-wide.
[[noreturn]] void ExhaustTheIds()
{
    std::vector<TestPower*> alive;
    int lastId = -1;
    while (ScatteringPowerCount < MaxScatteringPowerCount) {
        auto* power = new TestPower();
        lastId = power->GetGlobalId();
        alive.push_back(power);
        if (lastId % 3 != 0 && ScatteringPowerCount < MaxScatteringPowerCount) {
            delete power;
            alive.pop_back();
        }
    }
    Check(lastId == 999, "the 1000th power gets id 999, not " + std::to_string(lastId));

    ScatteringPower* tableBefore[MaxScatteringPowerCount];
    std::copy(std::begin(ScatteringPowerTable), std::end(ScatteringPowerTable), tableBefore);
    const long powersBefore = ScatteringPowerRegistry().GetCount();
    const long objectsBefore = RefinableObjRegistry.GetCount();
    try {
        alive.push_back(new TestPower());
        Check(false, "the 1001st power was constructed");
    } catch (const TesseraException& e) {
        Check(e.Message() == "ScatteringPower::ScatteringPower()       "
                             "Reached maximum number of ScatteringPower objects (1000!)",
              "message: " + e.Message());
    }
    Check(ScatteringPowerCount == MaxScatteringPowerCount, "the count stays at 1000");
    Check(std::equal(std::begin(tableBefore), std::end(tableBefore), ScatteringPowerTable),
          "the id table is unchanged");
    Check(ScatteringPowerRegistry().GetCount() == powersBefore, "the power registry is unchanged");
    Check(RefinableObjRegistry.GetCount() == objectsBefore, "the object registry is unchanged");

    for (TestPower* power : alive) delete power;
    if (!failed) std::cerr << "all ids used up as expected" << std::endl;
    std::exit(failed ? 1 : 0);
}

} // namespace

TEST(ScatteringPowerLimitDeathTest, NoPowerBeyondTheThousandthEvenAfterDestructions)
{
    EXPECT_EXIT(ExhaustTheIds(), ::testing::ExitedWithCode(0), "all ids used up as expected");
}
