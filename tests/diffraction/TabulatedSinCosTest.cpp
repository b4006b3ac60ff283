/*
 * Checks the table of cosine and sine pairs and the integer phase indices that address it. A
 * fractional coordinate becomes a whole number of 1/10000 steps; its products with h, k and l are
 * summed and reduced to 0..9999, an entry of the table.
 */
#include "diffraction/PhaseSums.h"
#include "diffraction/TabulatedSinCos.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace Tessera;

TEST(TabulatedSinCos, IsFilledOnceWhateverTheThreadsAndHoldsOnePeriod)
{
    // Another test in the same process may have filled the table already, and then no message is
    // due.
    const bool wasReady = TabulatedSinCosReady();
    std::string console;
    {
        ConsoleCapture capture;
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) threads.emplace_back([] { InitTabulatedSinCos(); });
        for (std::thread& t : threads) t.join();
        InitTabulatedSinCos();
        console = capture.Text();
    }
    EXPECT_EQ(console, wasReady ? "" : "Init tabulated sin and cosine functions.\n");
    ASSERT_TRUE(TabulatedSinCosReady());

    const CosSinPair* table = TabulatedSinCos();
    EXPECT_EQ(table[0].cos, 1.0f);
    EXPECT_EQ(table[0].sin, 0.0f);
    EXPECT_NEAR(table[2500].cos, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(table[2500].sin, 1.0f);
    EXPECT_FLOAT_EQ(table[5000].cos, -1.0f);
    // Entry i is the float cosine of i / 1591.5494, which is 10000 / (2 pi), so 10000 entries make
    // one period.
    EXPECT_EQ(table[1234].cos, std::cos(1234 / 1591.5494f));
    EXPECT_EQ(table[9999].sin, std::sin(9999 / 1591.5494f));
}

TEST(TabulatedPhaseIndex, TruncatesTowardZeroAndIsATrueRemainder)
{
    EXPECT_EQ(TabulatedCoordinate(0.25f), 2500);
    EXPECT_EQ(TabulatedCoordinate(-0.25f), -2500);
    EXPECT_EQ(TabulatedCoordinate(0.123456f), 1234);
    EXPECT_EQ(TabulatedCoordinate(-0.123456f), -1234);
    EXPECT_EQ(TabulatedPhaseIndex(1, 0, 0, 2500, 0, 0), 2500);
    EXPECT_EQ(TabulatedPhaseIndex(1, 0, 0, -2500, 0, 0), 7500);

    // Images such as -x-y run beyond one cell and indices may be large.
    for (long h : {-41L, -7L, -1L, 0L, 3L, 29L})
        for (float x : {-2.3456f, -1.75f, -0.0001f, 0.5f, 1.9999f})
            for (float y : {-1.2f, 0.3f}) {
                const long ix = TabulatedCoordinate(x), iy = TabulatedCoordinate(y), iz = TabulatedCoordinate(-x - y);
                const long phase = h * ix + (h + 5) * iy - 13 * iz;
                // % keeps the sign of the dividend: -2500 % 10000 is -2500, adding 10000 gives
                // 7500, and the second % brings sums of 10000 or more back into range.
                const long expected = ((phase % 10000) + 10000) % 10000;
                EXPECT_EQ(TabulatedPhaseIndex(h, h + 5, -13, ix, iy, iz), expected) << h << " " << x << " " << y;
            }
}

