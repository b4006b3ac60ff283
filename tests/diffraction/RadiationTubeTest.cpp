/*
 * Changes the ratio and the separation of a tube doublet one at a time and checks the mean
 * wavelength and its clock. The same setters are then used on a single line, where they must store
 * their values without moving the wavelength.
 */
#include "diffraction/Radiation.h"

#include <gtest/gtest.h>

using namespace Tessera;

// The window edits the tube's ratio and line separation through these.
TEST(RadiationTube, RatioAndSeparationKeepKalpha1AndMoveTheMean)
{
    Radiation r;
    r.SetXRayTube("Cu", 0.5f);
    const float lambda1 = 1.54056f;
    RefinableObjClock before = r.GetWavelengthClock();

    r.SetTubeAlpha2Alpha1Ratio(1.0f);
    EXPECT_FLOAT_EQ(r.GetTubeAlpha2Alpha1Ratio(), 1.0f);
    // Equal weights put the mean halfway between the lines: 1.54056 + 0.001915.
    EXPECT_NEAR(r.GetWavelength()(0), lambda1 + 0.00383f / 2, 1e-6);
    EXPECT_TRUE(r.GetWavelengthClock() > before);
    // Taken again so that the next comparison needs a tick from SetTubeDeltaLambda itself.
    before = r.GetWavelengthClock();

    r.SetTubeDeltaLambda(0.01f);
    EXPECT_FLOAT_EQ(r.GetTubeDeltaLambda(), 0.01f);
    // The ratio is still 1, so half of the new 0.01 is added.
    EXPECT_NEAR(r.GetWavelength()(0), lambda1 + 0.005f, 1e-6);
    EXPECT_TRUE(r.GetWavelengthClock() > before);
    EXPECT_EQ(r.GetSpectrumType(), 1);
}

TEST(RadiationTube, SpectrumClockFollowsTheSpectrumChoice)
{
    Radiation r;
    const RefinableObjClock before = r.GetSpectrumClock();
    r.SetXRayTube("Mo", 0.5f);
    EXPECT_TRUE(r.GetSpectrumClock() > before);
}

// A single line has no doublet: the tube values are only kept for later.
TEST(RadiationTube, RatioAndSeparationLeaveAMonochromaticWavelength)
{
    Radiation r;
    r.SetXRayTube("Cu", 0.5f);
    // The tube call before this one is needed to leave a separation behind; a new object has 0.
    r.SetXRayTube("CuA1", 0.5f);
    ASSERT_NEAR(r.GetTubeDeltaLambda(), 0.00383f, 1e-6);
    const RefinableObjClock before = r.GetWavelengthClock();

    r.SetTubeAlpha2Alpha1Ratio(1.0f);
    r.SetTubeDeltaLambda(0.01f);
    EXPECT_FLOAT_EQ(r.GetTubeAlpha2Alpha1Ratio(), 1.0f);
    EXPECT_FLOAT_EQ(r.GetTubeDeltaLambda(), 0.01f);
    EXPECT_NEAR(r.GetWavelength()(0), 1.54056f, 1e-6);
    EXPECT_FALSE(r.GetWavelengthClock() > before);
}
