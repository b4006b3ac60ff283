/*
 * Checks the blocked phase sum loops, exact and tabulated, against plain loops that add the same
 * terms in the same order. One fixed set of random reflections and points feeds both sides, and
 * results are compared for exact equality, without a tolerance. The sine and cosine table has to
 * be filled before either side reads it.
 */
#include "diffraction/PhaseSums.h"
#include "diffraction/TabulatedSinCos.h"
#include "support/ConsoleCapture.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tessera;

namespace {

float RandomIn(float low, float high)
{
    return low + (high - low) * static_cast<float>(NextRandom()) / RandomMax;
}

// Reflections and points for the loops; the counts are no multiple of the
// block length.
struct Sums {
    // The counts and arrays declared below have default initializers, which run before this body,
    // so n and pointCount are ready for use here.
    Sums()
    {
        SeedRandom(5);
        for (long r = 0; r < n; ++r) {
            h.push_back(NextRandom() % 41 - 20);
            k.push_back(NextRandom() % 41 - 20);
            l.push_back(NextRandom() % 41 - 20);
            th.push_back(static_cast<float>(h.back()) * 6.2831855f);
            tk.push_back(static_cast<float>(k.back()) * 6.2831855f);
            tl.push_back(static_cast<float>(l.back()) * 6.2831855f);
        }
        // Coordinates lie as x, y, z triples, component after component: 10 points, 30 numbers.
        // The range of -2 to 2 brings in negative values and phases of more than one turn.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 3 * pointCount[c]; ++i) points.push_back(RandomIn(-2, 2));
    }

    // The result points into this object's arrays, so it must not outlive the object.
    PhaseSumInput Input(bool imaginary) const
    {
        return {n,         th.data(),     tk.data(),          tl.data(),     h.data(),
                k.data(),  l.data(),      4,                  power,         weight,
                pointCount, points.data(), imaginary};
    }

    // Plain loops over components, points and reflections.
    void Reference(bool imaginary, bool tabulated, std::vector<std::vector<float>>& re,
                   std::vector<std::vector<float>>& im) const
    {
        // One row for each power, 0 to 2. Without the imaginary part the im rows stay zero, which
        // also shows that the tested loops leave theirs alone.
        re.assign(3, std::vector<float>(n, 0));
        im.assign(3, std::vector<float>(n, 0));
        const CosSinPair* table = TabulatedSinCos();
        // Runs on through all components without a reset, since their points are stored end to
        // end.
        const float* p = points.data();
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < pointCount[c]; ++i, p += 3)
                for (long r = 0; r < n; ++r) {
                    if (tabulated) {
                        const int idx = TabulatedPhaseIndex(h[r], k[r], l[r], TabulatedCoordinate(p[0]),
                                                            TabulatedCoordinate(p[1]), TabulatedCoordinate(p[2]));
                        re[power[c]][r] += weight[c] * table[idx].cos;
                        if (imaginary) im[power[c]][r] += weight[c] * table[idx].sin;
                    } else {
                        // Float addition depends on order, so regrouping these terms or swapping
                        // the loops could change the last bits and break the comparison.
                        const float phi = th[r] * p[0] + tk[r] * p[1] + tl[r] * p[2];
                        re[power[c]][r] += std::cos(phi) * weight[c];
                        if (imaginary) im[power[c]][r] += std::sin(phi) * weight[c];
                    }
                }
    }

    // 157 is prime, so any block length from 2 to 156 leaves a remainder to handle.
    const long n = 157;
    std::vector<long> h, k, l;
    std::vector<float> th, tk, tl, points;
    // Components 0 and 2 share row 0, which therefore collects 3 + 2 = 5 terms per reflection.
    const int power[4] = {0, 1, 0, 2};
    const float weight[4] = {1, 0.5f, 0.25f, 1.0f / 3};
    const int pointCount[4] = {3, 1, 2, 4};
};

} // namespace

TEST(PhaseSums, BlockedLoopsGiveTheBitsOfPlainLoops)
{
    {
        ConsoleCapture quiet;
        InitTabulatedSinCos();
    }
    const Sums sums;
    for (bool tabulated : {false, true})
        for (bool imaginary : {false, true}) {
            std::vector<std::vector<float>> expectedRe, expectedIm;
            sums.Reference(imaginary, tabulated, expectedRe, expectedIm);
            // The tested functions add to what the rows hold, so both start from zero for each
            // combination.
            std::vector<std::vector<float>> re(3, std::vector<float>(sums.n, 0)), im = re;
            float* rePointers[3] = {re[0].data(), re[1].data(), re[2].data()};
            float* imPointers[3] = {im[0].data(), im[1].data(), im[2].data()};
            if (tabulated)
                AddPhaseSumsTabulated(sums.Input(imaginary), rePointers, imPointers);
            else
                AddPhaseSumsExact(sums.Input(imaginary), rePointers, imPointers);
            // The two flags print as digits: 01 means exact with the imaginary part.
            EXPECT_EQ(re, expectedRe) << tabulated << imaginary;
            EXPECT_EQ(im, expectedIm) << tabulated << imaginary;
        }
}
