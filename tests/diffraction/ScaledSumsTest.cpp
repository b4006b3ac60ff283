/*
 * Checks CopyScaled, AddScaled and AddScaledFloat against plain element loops fed the same seeded
 * random input, and asks for equal vectors with no tolerance.
 */
#include "diffraction/ScaledSums.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tessera;

// The dispatched loops against plain ones, over lengths that leave every
// kind of vector tail.
TEST(ScaledSums, DispatchedLoopsGiveTheBitsOfPlainLoops)
{
    SeedRandom(17);
    for (long n : {0L, 1L, 7L, 33L, 1001L}) {
        SCOPED_TRACE(n);
        std::vector<float> in(n), start(n);
        for (long i = 0; i < n; ++i) {
            in[i] = static_cast<float>(NextRandom()) / RandomMax * 1000;
            start[i] = static_cast<float>(NextRandom()) / RandomMax * 100;
        }
        const double scale = 0.123456789012345;
        std::vector<float> copied(n), added = start, addedFloat = start;
        std::vector<float> copiedRef(n), addedRef = start, addedFloatRef = start;
        CopyScaled(copied.data(), in.data(), scale, n);
        AddScaled(added.data(), in.data(), scale, n);
        AddScaledFloat(addedFloat.data(), in.data(), static_cast<float>(scale), n);
        for (long i = 0; i < n; ++i) {
            // The first two references form the product in double and narrow to float once at the
            // end, the sum included; the third narrows the scale first and works on floats.
            // Rounding at another step could change the last bit and fail the comparison.
            copiedRef[i] = static_cast<float>(scale * in[i]);
            addedRef[i] = static_cast<float>(addedRef[i] + scale * in[i]);
            addedFloatRef[i] += in[i] * static_cast<float>(scale);
        }
        EXPECT_EQ(copied, copiedRef);
        EXPECT_EQ(added, addedRef);
        EXPECT_EQ(addedFloat, addedFloatRef);
    }
}
