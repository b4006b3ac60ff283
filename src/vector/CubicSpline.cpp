/*
 * Solves once, in the constructor, for the second derivatives at the tabulated points, so that
 * Evaluate() only has to find the interval and combine its two ends.
 */
#include "vector/CubicSpline.h"

CubicSpline::CubicSpline(const CrystVector<float>& x, const CrystVector<float>& y,
                         float firstSlope, float lastSlope)
    : x_(x), y_(y), secondDerivatives_(x.GetElementCount())
{
    const int n = x_.GetElementCount();
    ORRERY_ASSERT(n >= 2 && y_.GetElementCount() == n);
    CrystVector<float>& y2 = secondDerivatives_;
    CrystVector<float> u(n);

    // Tridiagonal system of the clamped spline, decomposed forward in float.
    y2(0) = -0.5f;
    u(0) = (3.0f / (x_(1) - x_(0))) * ((y_(1) - y_(0)) / (x_(1) - x_(0)) - firstSlope);
    for (int i = 1; i < n - 1; ++i) {
        // Each row uses the reduced row before it, so i must ascend. With equal spacing s is 0.5,
        // and the first pass gives p = 0.5 * -0.5 + 2 = 1.75.
        const float s = (x_(i) - x_(i - 1)) / (x_(i + 1) - x_(i - 1));
        const float p = s * y2(i - 1) + 2.0f;
        y2(i) = (s - 1.0f) / p;
        u(i) = ((y_(i + 1) - y_(i)) / (x_(i + 1) - x_(i)) - (y_(i) - y_(i - 1)) / (x_(i) - x_(i - 1))) *
               6.0f / (x_(i + 1) - x_(i - 1));
        u(i) = (u(i) - s * u(i - 1)) / p;
    }

    // The last row is solved in double precision and stored as float.
    const double h = double(x_(n - 1)) - double(x_(n - 2));
    const double un = (3.0 / h) * (double(lastSlope) - (double(y_(n - 1)) - double(y_(n - 2))) / h);
    y2(n - 1) = float((un - 0.5 * double(u(n - 2))) / (0.5 * double(y2(n - 2)) + 1.0));

    // Until here y2(k) holds the factor that couples point k to k + 1; going downward replaces it
    // with the second derivative.
    for (int k = n - 2; k >= 0; --k) y2(k) = y2(k) * y2(k + 1) + u(k);
}

float CubicSpline::Evaluate(float t) const
{
    const int n = x_.GetElementCount();
    if (t < x_(0)) return y_(0);
    for (int i = 0; i < n - 1; ++i) {
        if (t < x_(i + 1)) {
            const float h = x_(i + 1) - x_(i);
            const float a = (x_(i + 1) - t) / h;
            const float b = 1.0f - a;
            const CrystVector<float>& y2 = secondDerivatives_;
            // The cubic terms vanish for a = 1 and a = 0, so the curve meets both tabulated
            // values.
            return a * y_(i) + b * y_(i + 1) +
                   ((a * a * a - a) * y2(i) + (b * b * b - b) * y2(i + 1)) * (h * h) / 6.0f;
        }
    }
    return y_(n - 1);
}
