/*
 * Checks the lane summation loops against a plain reference loop, bit for bit, and the order in
 * which a LaneSum adds up its lanes. The same random data goes through both sides for several
 * runs, with and without weights and background. Both sides keep accumulating over the runs and
 * are compared once at the end, lane by lane and in total.
 */
#include "diffraction/AgreementSums.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Tessera;

namespace {

float RandomIn(float low, float high)
{
    // The product is already a float when it is divided, so no integer division cuts the fraction
    // to 0.
    return low + (high - low) * static_cast<float>(NextRandom()) / RandomMax;
}

std::vector<float> RandomVector(long n, float low, float high)
{
    std::vector<float> v(n);
    for (float& x : v) x = RandomIn(low, high);
    return v;
}

// Runs with tails shorter than the lane count, an empty run and a long one.
const std::pair<long, long> Runs[] = {{0, 37}, {40, 40}, {41, 58}, {60, 1003}};

// The lane order written as a plain loop: term i of a run into lane
// (i - begin) % SumLanes, each lane in double.
template <class Term>
void PlainLanes(long begin, long end, LaneSum& sum, Term term)
{
    // Counting from begin restarts at lane 0 in each run: in the run 41 to 58, term 41 goes to
    // lane 0 and term 42 to lane 1.
    for (long i = begin; i < end; ++i) sum.lane[(i - begin) % SumLanes] += term(i);
}

void ExpectSameBits(const LaneSum& actual, const LaneSum& expected)
{
    // EXPECT_EQ on doubles allows no tolerance, so one different rounding in a lane fails.
    for (int j = 0; j < SumLanes; ++j) EXPECT_EQ(actual.lane[j], expected.lane[j]) << "lane " << j;
    EXPECT_EQ(actual.Total(), expected.Total());
}

} // namespace

TEST(LaneSums, DispatchedLoopsGiveTheBitsOfAPlainLaneLoop)
{
    SeedRandom(11);
    const long n = 1003;
    const std::vector<float> w = RandomVector(n, 0.01f, 3), o = RandomVector(n, 0, 1000),
                             bg = RandomVector(n, 0, 50), c = RandomVector(n, 0, 900), c2 = RandomVector(n, 0, 90);
    for (bool weighted : {false, true})
        for (bool background : {false, true}) {
            SCOPED_TRACE(testing::Message() << "weighted " << weighted << ", background " << background);
            // A null weight pointer means weight 1 and a null background means nothing to
            // subtract, which the reference terms below imitate.
            const PointData data{weighted ? w.data() : nullptr, o.data(), background ? bg.data() : nullptr};
            const auto weight = [&](long i) { return weighted ? double(w[i]) : 1.0; };
            LaneSum cc, oc, ab, num, den, ccRef, ocRef, abRef, numRef, denRef;
            for (const auto& [begin, end] : Runs) {
                AddFitSums(data, c.data(), begin, end, cc, oc);
                AddProductSum(data.weight, c.data(), c2.data(), begin, end, ab);
                AddResidualSums(data, c.data(), begin, end, num, den);
                PlainLanes(begin, end, ccRef, [&](long i) { return weight(i) * double(c[i]) * c[i]; });
                PlainLanes(begin, end, ocRef, [&](long i) {
                    const double observed = background ? double(o[i]) - bg[i] : double(o[i]);
                    return weight(i) * observed * c[i];
                });
                PlainLanes(begin, end, abRef, [&](long i) { return weight(i) * c[i] * c2[i]; });
                PlainLanes(begin, end, numRef, [&](long i) {
                    // The residual uses the observed value as it is, without the background, even
                    // when data carries one.
                    const double d = double(c[i]) - o[i];
                    return weight(i) * d * d;
                });
                PlainLanes(begin, end, denRef, [&](long i) { return weight(i) * o[i] * o[i]; });
            }
            ExpectSameBits(cc, ccRef);
            ExpectSameBits(oc, ocRef);
            ExpectSameBits(ab, abRef);
            ExpectSameBits(num, numRef);
            ExpectSameBits(den, denRef);
        }
}

TEST(LaneSums, TotalCombinesTheLanesPairwise)
{
    LaneSum sum;
    // Only the pairwise order keeps the small lanes: 1e16 + 1 + ... in index
    // order loses every 1.
    sum.lane[0] = 1e16;
    sum.lane[8] = -1e16;
    // Doubles near 1e16 are 2 apart, so a lone 1 added there is rounded away; a total of exactly 6
    // shows that all six ones survived.
    for (int j : {1, 2, 3, 9, 10, 11}) sum.lane[j] = 1;
    EXPECT_EQ(sum.Total(), 6.0);
}
