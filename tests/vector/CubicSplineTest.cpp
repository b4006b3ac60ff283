/*
 * Checks the spline against curves known in closed form. The constructor takes nodes, values and
 * the slopes at both ends; with the true end slopes, a cubic spline reproduces any polynomial up
 * to degree three, so the polynomial itself supplies the expected values.
 */
#include "vector/CubicSpline.h"

#include "support/VectorFromList.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CubicSpline, ParabolaInsideTheRangeAndEndValuesOutside)
{
    // The nodes lie on t squared, whose slopes at 0 and 2 are 0 and 4. Outside them the end value
    // holds: t = 5 gives 4, not 25.
    const CubicSpline spline(VectorFromList({0, 1, 2}), VectorFromList({0, 1, 4}), 0, 4);
    const struct {
        float t, expected;
    } cases[] = {{0, 0}, {0.5f, 0.25f}, {1, 1}, {1.5f, 2.25f}, {2, 4}, {5, 4}, {-1, 0}};
    for (const auto& c : cases) EXPECT_NEAR(spline.Evaluate(c.t), c.expected, 1e-6f) << c.t;
}

TEST(CubicSpline, ReproducesACubicOnUnevenNodes)
{
    const auto f = [](double x) { return x * x * x - 2 * x * x + 1; };
    const auto slope = [](double x) { return 3 * x * x - 4 * x; };
    const CrystVector<float> x = VectorFromList({-1, -0.3f, 0.4f, 1.1f, 2.5f, 3});
    CrystVector<float> y(x.GetElementCount());
    for (int i = 0; i < x.GetElementCount(); ++i) y(i) = float(f(x(i)));
    const CubicSpline spline(x, y, float(slope(-1)), float(slope(3)));
    for (float t = -1; t < 3; t += 0.01f) EXPECT_NEAR(spline.Evaluate(t), f(t), 1e-5) << t;
}

TEST(CubicSpline, LineHasZeroSecondDerivatives)
{
    // All points lie on y = 2x and the end slopes are 2, so there is no curvature.
    const CubicSpline spline(VectorFromList({0, 0.5f, 2, 3}), VectorFromList({0, 1, 4, 6}), 2, 2);
    const CrystVector<float>& y2 = spline.GetSecondDerivatives();
    for (int i = 0; i < y2.GetElementCount(); ++i) EXPECT_NEAR(y2(i), 0.0f, 1e-6f) << i;
    EXPECT_NEAR(spline.Evaluate(1.25f), 2.5f, 1e-6f);
}

TEST(CubicSpline, TwoPointsGiveTheHermiteCubic)
{
    const CubicSpline spline(VectorFromList({0, 2}), VectorFromList({1, 5}), 0, 0);
    // With equal end slopes of 0 the curve is symmetric, so its middle is the mean of 1 and 5.
    EXPECT_NEAR(spline.Evaluate(1), 3.0f, 1e-6f);
    EXPECT_NEAR(spline.Evaluate(0.5f), 1.625f, 1e-6f);  // 1 + 4 (3s^2 - 2s^3), s = 1/4
}
