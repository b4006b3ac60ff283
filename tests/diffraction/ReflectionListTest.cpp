/*
 * Exercises the reflection list of a data set from generation to use: indices are generated,
 * sorted by sin(theta)/lambda and cut, cleared of extinct reflections and merged if asked. The
 * data set used here records the list on its way into and out of the sort, and the tests derive
 * their expected final lists and multiplicities from these records. Later tests cover the limit on
 * the reflections in use, the switch between exact and tabulated trigonometry, refused input and
 * the ownership of clones and crystals.
 */
#include "LibraryCapture.h"
#include "StructureFixture.h"
#include "TestScatteringData.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

using Hkl = std::array<long, 3>;

// Keeps the order of the literal list, which the sorting tests rely on when they check old
// positions.
void SetReflections(ScatteringData& data, std::initializer_list<Hkl> list)
{
    const int n = static_cast<int>(list.size());
    CrystVector<float> h(n), k(n), l(n);
    int i = 0;
    for (const Hkl& r : list) {
        h(i) = static_cast<float>(r[0]);
        k(i) = static_cast<float>(r[1]);
        l(i) = static_cast<float>(r[2]);
        ++i;
    }
    data.SetHklList(h, k, l);
}

std::vector<Hkl> ListOf(const ScatteringData& data)
{
    std::vector<Hkl> list;
    for (long i = 0; i < data.GetReflectionCount(); ++i)
        list.push_back({data.GetIntH()(i), data.GetIntK()(i), data.GetIntL()(i)});
    return list;
}

// The same for a recorded list, which can differ from the final one in order and length.
std::vector<Hkl> ListOf(const TestScatteringData::Indices& indices)
{
    std::vector<Hkl> list;
    for (int i = 0; i < indices.h.GetElementCount(); ++i) list.push_back({indices.h(i), indices.k(i), indices.l(i)});
    return list;
}

// Merging moves reflections into multiplicities, so this sum must equal the length of the list
// before merging.
long SumOfMultiplicities(const ScatteringData& data)
{
    long sum = 0;
    for (long i = 0; i < data.GetReflectionCount(); ++i) sum += data.GetMultiplicity()(i);
    return sum;
}

// Runs over the length of a, so b must be at least as long. Two empty vectors give 0.
float LargestDifference(const CrystVector<float>& a, const CrystVector<float>& b)
{
    float largest = 0;
    for (int i = 0; i < a.GetElementCount(); ++i) largest = std::max(largest, std::abs(a(i) - b(i)));
    return largest;
}

// First criterion for which of two Friedel mates stands for the pair; zero counts as non-negative.
int NonNegativeCount(const Hkl& r)
{
    return (r[0] >= 0) + (r[1] >= 0) + (r[2] >= 0);
}

// A data set of 1.5406 Angstrom on a crystal.
struct Generated {
    // The angles are in degrees.
    Generated(float a, float b, float c, float alpha, float beta, float gamma, const std::string& symbol)
        : structure(a, b, c, alpha, beta, gamma, symbol)
    {
        data.AttachCrystal(*structure.crystal);
        data.radiation.SetWavelength(1.5406f);
    }
    // Declared before data so that it is destroyed after it: the crystal has to outlive the data
    // set attached to it.
    StructureFixture structure;
    TestScatteringData data;
};

// The float just below or at which sin(theta) / 1 gives s exactly.
float ThetaWithSine(float s)
{
    float t = std::asin(s);
    // asin rounds, so sin(t) can miss s by a few steps of the float grid. The sine rises on the
    // range used, so the walk goes up while it is too small and down while it is too large. After
    // 64 steps it gives up without an error, which is why the caller has to check the result.
    for (int i = 0; i < 64 && std::sin(t) != s; ++i)
        t = std::nextafter(t, std::sin(t) < s ? 10.0f : -10.0f);
    return t;
}

} // namespace

TEST(ReflectionList, GeneratesTheFullSphereInIndexOrderThenSortsAndCuts)
{
    // Stored b and c differ from a; the cubic constraints make all three 10.
    Generated g(10, 11, 12, 90, 90, 90, "P m -3 m");
    MessageRecorder messages;
    g.data.GenHKLFullSpace(0.3f, false);

    // hmax = trunc(2 x 10 x sin(0.3) / 1.5406 + 1) = 4 on every axis.
    const std::vector<Hkl> full = ListOf(g.data.sortedInput);
    // Nine values per axis make 9 x 9 x 9 = 729 entries with l running fastest, so (h, k, l)
    // stands at (h + 4) x 81 + (k + 4) x 9 + (l + 4). The origin is therefore entry 364, and it is
    // still present before the sort.
    ASSERT_EQ(full.size(), 729u);
    EXPECT_EQ(full[0], (Hkl{-4, -4, -4}));
    EXPECT_EQ(full[1], (Hkl{-4, -4, -3}));
    EXPECT_EQ(full[9], (Hkl{-4, -3, -4}));
    EXPECT_EQ(full[81], (Hkl{-3, -4, -4}));
    EXPECT_EQ(full[364], (Hkl{0, 0, 0}));
    EXPECT_EQ(full[728], (Hkl{4, 4, 4}));

    const double limit = std::sin(0.3) / 1.5406;
    long inside = 0;
    for (const Hkl& r : full) {
        // For a cubic cell with a = 10, sin(theta)/lambda is sqrt(h² + k² + l²) / 20. The limit is
        // 0.1918, so index squares summing to 14 are inside and those summing to 15 are outside.
        const double s = std::sqrt(double(r[0] * r[0] + r[1] * r[1] + r[2] * r[2])) / 20;
        // Keeps the count meaningful: no reflection may lie so close to the limit that the
        // rounding of float against double decides its side.
        ASSERT_GT(std::abs(s - limit), 1e-5);
        inside += s > 0 && s < limit;
    }
    const long n = g.data.GetReflectionCount();
    EXPECT_EQ(n, inside);
    const CrystVector<float>& s = g.data.GetSinThetaLambda();
    for (long i = 0; i < n; ++i) {
        EXPECT_GT(s(i), 0.0f);
        if (i > 0) {
            EXPECT_LE(s(i - 1), s(i));
        }
        // Merging was not asked for, so each reflection stands for itself.
        EXPECT_EQ(g.data.GetMultiplicity()(i), 1);
    }
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Generating Full HKL list...",
                                                          "Generating Full HKL list...Done (kept " + std::to_string(n)
                                                              + " reflections)"}));
}

TEST(ReflectionList, SortCutsAtTheLimitWhileTheUsedCountKeepsIt)
{
    Generated g(10, 10, 10, 90, 90, 90, "P1");
    // With a wavelength of 1, sin(theta)/lambda is sin(theta), so an angle can hit the limit
    // exactly.
    g.data.radiation.SetWavelength(1.0f);
    SetReflections(g.data, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const float middle = g.data.GetSinThetaLambda()(1);
    const float theta = ThetaWithSine(middle);
    // The two cuts differ only for a reflection exactly on the limit, so anything but equality
    // would make the test pointless.
    ASSERT_EQ(std::sin(theta), middle);

    g.data.SetMaxSinThetaOvLambda(middle);
    // The used count includes (2, 0, 0), which lies on the limit; the sort below drops it.
    EXPECT_EQ(g.data.GetUsedReflectionCount(), 2);

    g.data.SortBySinThetaLambda(theta);
    EXPECT_EQ(ListOf(g.data), (std::vector<Hkl>{{1, 0, 0}}));

    // No cut without a positive angle.
    SetReflections(g.data, {{3, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    g.data.SortBySinThetaLambda(0);
    EXPECT_EQ(g.data.GetReflectionCount(), 3);
}

TEST(ReflectionList, SortReturnsTheOldPositionsAndDropsTheOrigin)
{
    Generated g(10, 10, 10, 90, 90, 90, "P1");
    SetReflections(g.data, {{2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 3}});
    // The origin is accepted in a given list and only removed by the sort.
    EXPECT_EQ(g.data.GetReflectionCount(), 4);
    const CrystVector<long> order = g.data.SortBySinThetaLambda(-1);
    ASSERT_EQ(order.GetElementCount(), 3);
    // Each entry holds the old position of the reflection now at that place: (1, 0, 0) was third,
    // so the first entry is 2. Position 1, the origin, is missing.
    EXPECT_EQ(order(0), 2);
    EXPECT_EQ(order(1), 0);
    EXPECT_EQ(order(2), 3);
    EXPECT_EQ(ListOf(g.data), (std::vector<Hkl>{{1, 0, 0}, {2, 0, 0}, {0, 0, 3}}));
    // The float indices must be reordered along with the integer ones.
    EXPECT_EQ(g.data.GetH()(1), 2.0f);
}

// With f'' kept every reflection forms a group of its own, the last one too.
TEST(ReflectionList, MergesFriedelPairsInP1OnlyWhenFSecondIsIgnored)
{
    for (bool ignore : {false, true}) {
        Generated g(6.1f, 7.3f, 8.2f, 81, 77, 95, "P1");
        g.data.SetIgnoreImagScattFact(ignore);
        g.data.GenHKLFullSpace(0.5f, true);
        const std::vector<Hkl> sorted = ListOf(g.data.sortedOutput);
        const long n = g.data.GetReflectionCount();
        EXPECT_EQ(SumOfMultiplicities(g.data), static_cast<long>(sorted.size()));
        // The origin is gone after the sort, so every reflection has a distinct mate and the
        // merged list is exactly half as long.
        EXPECT_EQ(n, ignore ? static_cast<long>(sorted.size()) / 2 : static_cast<long>(sorted.size()));

        std::set<Hkl> covered;
        for (const Hkl& r : ListOf(g.data)) {
            covered.insert(r);
            if (!ignore) continue;
            const Hkl mate{-r[0], -r[1], -r[2]};
            covered.insert(mate);
            // The mate with more non-negative indices represents the pair: (1, 1, -2) wins over
            // (-1, -1, 2) by two to one. On a tie the larger first differing index decides, so (1,
            // -2, 0) wins over (-1, 2, 0).
            EXPECT_TRUE(NonNegativeCount(r) > NonNegativeCount(mate)
                        || (NonNegativeCount(r) == NonNegativeCount(mate) && r > mate))
                << r[0] << " " << r[1] << " " << r[2];
        }
        // Together with their mates, the representatives must give back the sorted list, with
        // nothing lost and nothing added.
        EXPECT_EQ(covered, std::set<Hkl>(sorted.begin(), sorted.end()));
        for (long i = 0; i < n; ++i) EXPECT_EQ(g.data.GetMultiplicity()(i), ignore ? 2 : 1);
    }
}

TEST(ReflectionList, RemovesTheReflectionsExtinctByCentring)
{
    struct Case {
        const char* symbol;
        float a, c, gamma;
        // True for a reflection that the centring leaves in the list. The remainder of a negative
        // sum is zero or negative in C++, so comparing with zero works for both signs.
        bool (*allowed)(const Hkl&);
    };
    const Case cases[] = {
        {"I 4/m m m", 6, 9, 90, [](const Hkl& r) { return (r[0] + r[1] + r[2]) % 2 == 0; }},
        {"R 3:H", 5, 12, 120, [](const Hkl& r) { return (-r[0] + r[1] + r[2]) % 3 == 0; }},
    };
    for (const Case& c : cases) {
        Generated g(c.a, c.a, c.c, 90, 90, c.gamma, c.symbol);
        g.data.GenHKLFullSpace(0.6f, false);
        std::vector<Hkl> expected;
        // Filtering keeps the sorted order, so the comparison below also checks that the removal
        // does not reorder the list.
        for (const Hkl& r : ListOf(g.data.sortedOutput))
            if (c.allowed(r)) expected.push_back(r);
        EXPECT_EQ(ListOf(g.data), expected) << c.symbol;
        // Guards against passing with two nearly empty lists.
        EXPECT_GT(expected.size(), 50u);
    }
}

TEST(ReflectionList, UsedCountFollowsTheLimitAndTicksOnlyOnChange)
{
    Generated g(6, 7, 8, 90, 90, 90, "P1");
    StubPower& power = g.structure.AddPower();
    g.structure.SetPoints({{0.1f, 0.2f, 0.3f, &power}});
    g.data.GenHKLFullSpace(0.4f, false);
    const long n = g.data.GetReflectionCount();
    // The limit is the value of a reflection in the middle of the sorted list, so part of the list
    // stays in use and part does not.
    g.data.SetMaxSinThetaOvLambda(g.data.GetSinThetaLambda()(n / 2));
    const long low = g.data.GetUsedReflectionCount();
    ASSERT_LT(low, n);
    const CrystVector<float> before = g.data.GetStructureFactorSq();
    // Reflections beyond the used count keep their place in the results with a value of zero.
    EXPECT_EQ(before(n - 1), 0.0f);

    const RefinableObjClock lowClock = g.data.GetUsedReflectionCountClock();
    // Asking again without a new limit must not tick the clock, or whatever depends on the count
    // would be computed again for nothing.
    EXPECT_EQ(g.data.GetUsedReflectionCount(), low);
    EXPECT_FALSE(g.data.GetUsedReflectionCountClock() > lowClock);

    // Far above the largest value in the list, about 0.25, so all reflections are used again.
    g.data.SetMaxSinThetaOvLambda(10);
    EXPECT_EQ(g.data.GetUsedReflectionCount(), n);
    EXPECT_TRUE(g.data.GetUsedReflectionCountClock() > lowClock);
    EXPECT_FLOAT_EQ(g.data.GetStructureFactorSq()(n - 1), 1.0f);
}

TEST(ReflectionList, OptimizationSwitchesToTablesAndBackOnce)
{
    Generated g(6, 7, 8, 90, 90, 90, "P 21 21 21");
    StubPower& power = g.structure.AddPower();
    g.structure.SetPoints({{0.1f, 0.2f, 0.3f, &power}, {0.61f, 0.27f, 0.05f, &power}});
    g.data.GenHKLFullSpace(0.4f, false);
    const CrystVector<float> exact = g.data.GetStructureFactorReal();

    // Tells whether a calculation renewed the geometrical stage. Calling it does the work, so
    // after a change the first call gives true and the next one false.
    const auto geometricalRuns = [&] {
        const RefinableObjClock before = g.data.GetStages().geometrical;
        g.data.CalcStructureFactors();
        return g.data.GetStages().geometrical > before;
    };
    ConsoleCapture quiet;
    g.data.EnterOptimization(true, false);
    EXPECT_TRUE(g.data.IsFastTrigUsed());
    EXPECT_TRUE(geometricalRuns());
    EXPECT_FALSE(geometricalRuns());
    // Entering a second time with the same settings must not make the stored results out of date.
    g.data.EnterOptimization(true, false);
    EXPECT_FALSE(geometricalRuns());
    const CrystVector<float> fast = g.data.GetStructureFactorReal();
    // The tables are approximate, so a difference from the exact values proves that they were
    // really used.
    EXPECT_GT(LargestDifference(fast, exact), 0.0f);

    // One call ends the mode although it was entered twice.
    g.data.LeaveOptimization();
    EXPECT_FALSE(g.data.IsFastTrigUsed());
    EXPECT_TRUE(geometricalRuns());
    EXPECT_FALSE(geometricalRuns());
    // Back on exact trigonometry, the values must agree to the last bit.
    EXPECT_EQ(LargestDifference(g.data.GetStructureFactorReal(), exact), 0.0f);
}

TEST(ReflectionList, GenerationRefusesBadInputAndKeepsTheList)
{
    SilentErrors quiet;
    Generated g(6, 7, 8, 90, 90, 90, "P1");
    SetReflections(g.data, {{1, 2, 3}, {0, 1, 0}});
    const auto expectRefused = [&](float maxTheta, const std::string& message) {
        MessageRecorder messages;
        try {
            g.data.GenHKLFullSpace(maxTheta, true);
            ADD_FAILURE() << "accepted " << maxTheta;
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // The opening message comes out before the input is checked, and the closing one must be
        // absent.
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Generating Full HKL list..."});
        EXPECT_EQ(ListOf(g.data), (std::vector<Hkl>{{1, 2, 3}, {0, 1, 0}}));
    };
    const std::string badTheta = "ScatteringData::GenHKLFullSpace(): the maximum theta must be a positive angle, not ";
    expectRefused(0, badTheta + "0");
    expectRefused(-0.5f, badTheta + "-0.5");
    expectRefused(std::numeric_limits<float>::quiet_NaN(), badTheta + "nan");
    expectRefused(std::numeric_limits<float>::infinity(), badTheta + "inf");
    // A wavelength this short is treated as not assigned.
    g.data.radiation.SetWavelength(0.01f);
    expectRefused(0.5f, "ScatteringData::GenHKLFullSpace()       no wavelength assigned yet to this "
                        "ScatteringData object.");

    // An angle below the first reflection leaves an empty list, no error.
    g.data.radiation.SetWavelength(1.5406f);
    g.data.GenHKLFullSpace(1e-4f, true);
    EXPECT_EQ(g.data.GetReflectionCount(), 0);
    // The call above succeeded and emptied the list, so it is filled again for the last check of
    // this test.
    SetReflections(g.data, {{1, 2, 3}, {0, 1, 0}});

    TestScatteringData alone;
    SetReflections(alone, {{1, 0, 0}});
    MessageRecorder messages;
    // Without a crystal the generation fails after the opening message, as in the refusals above.
    EXPECT_THROW(alone.GenHKLFullSpace(0.5f, false), TesseraException);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Generating Full HKL list..."});
    EXPECT_NE(quiet.Console().find("ScatteringData::GenHKLFullSpace()       no crystal assigned yet to this "
                                   "ScatteringData object."),
              std::string::npos);

    try {
        g.data.SetHklList(CrystVector<float>(3), CrystVector<float>(3), CrystVector<float>(2));
        ADD_FAILURE() << "unequal lengths accepted";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ScatteringData::SetHklList(): H, K and L differ in length (3, 3, 2)");
    }
    EXPECT_EQ(ListOf(g.data), (std::vector<Hkl>{{1, 2, 3}, {0, 1, 0}}));
}

TEST(ReflectionList, CloneOwnsItsParameterAndAttachingMovesTheCrystal)
{
    StructureFixture other(5, 5, 5, 90, 90, 90, "P1");  // outlives the data attached to it
    Generated g(6, 7, 8, 90, 90, 90, "P1");
    SetReflections(g.data, {{1, 2, 3}, {0, 1, 0}});
    g.data.SetGlobalBiso(0.25f);
    std::unique_ptr<TestScatteringData> copy(g.data.Clone());
    EXPECT_EQ(ListOf(*copy), ListOf(g.data));
    ASSERT_EQ(copy->GetParameterCount(), 1);
    EXPECT_EQ(copy->GetPar(0).GetName(), "Global Biso");
    EXPECT_EQ(copy->GetPar(0).GetValue(), 0.25f);
    // Equal values are not enough: the clone's parameter must refer to the clone's own storage.
    EXPECT_NE(copy->GetPar(0).GetValuePointer(), g.data.GetPar(0).GetValuePointer());

    Crystal& first = *g.structure.crystal;
    g.data.AttachCrystal(*other.crystal);
    EXPECT_EQ(&g.data.GetAttachedCrystal(), other.crystal.get());
    // The new crystal replaces the old one among the sub-objects instead of joining it.
    EXPECT_EQ(g.data.GetSubObjects().GetCount(), 1);
    EXPECT_EQ(g.data.GetSubObjects().Get(0), other.crystal.get());
    // The clone is still alive here, so the zero also shows that it is not registered as a client
    // of the first crystal.
    EXPECT_EQ(first.GetClients().GetCount(), 0);
    EXPECT_EQ(other.crystal->GetClients().GetCount(), 1);
}
