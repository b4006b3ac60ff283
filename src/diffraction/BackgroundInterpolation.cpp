/*
 * Evaluates a background curve, known at a few points, at each angle of a regular grid. The linear
 * routine takes the points as given and walks a segment along the grid. The spline routine first
 * sorts them and merges equal abscissas into strictly ascending knots, then evaluates the cubic
 * from its second derivatives, or hands the cleaned points to the linear routine when there are
 * too few.
 */
#include "diffraction/BackgroundInterpolation.h"

#include "vector/CubicSpline.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace Tessera {

void InterpolateLinear(const CrystVector<float>& x, const CrystVector<float>& y, float gridMin,
                       float gridStep, int gridCount, CrystVector<float>& out)
{
    // Resized before x and y are read, so out must be neither of them.
    out.Resize(gridCount);
    const int n = x.GetElementCount();
    if (n == 0) {
        out.Fill(0.0f);
        return;
    }
    if (n == 1) {
        out.Fill(y(0));
        return;
    }
    float x0 = x(0), y0 = y(0), x1 = x(1), y1 = y(1);
    int j = 1;
    const auto advance = [&] {
        x0 = x1;
        y0 = y1;
        ++j;
        x1 = x(j);
        y1 = y(j);
    };
    // A segment of zero length has no slope: step over it to the later point.
    const auto skipEmptySegments = [&] {
        while (x1 == x0 && j < n - 1) advance();
    };
    skipEmptySegments();
    float t = gridMin;
    for (int i = 0; i < gridCount; ++i) {
        if (t >= x1 && j < n - 1) {
            advance();
            skipEmptySegments();
        }
        // The formula also extrapolates: points (10, 100) and (20, 200) give 50 at t = 5. Equal
        // abscissas remain here only if the points end in a zero-length segment.
        out(i) = (x1 == x0) ? y1 : (y0 * (x1 - t) + y1 * (t - x0)) / (x1 - x0);
        t = t + gridStep;
    }
}

void InterpolateSpline(const CrystVector<float>& x, const CrystVector<float>& y, float gridMin,
                       float gridStep, int gridCount, CrystVector<float>& out)
{
    const int n = x.GetElementCount();
    // Stable order, so that of the points sharing an abscissa the one that
    // comes later in the file is met last and kept.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x(a) < x(b); });
    std::vector<float> xs, ys;
    for (int k : order) {
        // Points (3, 7), (1, 5), (3, 9) become knots (1, 5), (3, 9).
        if (!xs.empty() && xs.back() == x(k)) {
            ys.back() = y(k);
        } else {
            xs.push_back(x(k));
            ys.push_back(y(k));
        }
    }
    const int m = static_cast<int>(xs.size());
    CrystVector<float> px(m), py(m);
    std::copy(xs.begin(), xs.end(), px.GetDataPointer());
    std::copy(ys.begin(), ys.end(), py.GetDataPointer());
    if (m < 3) {
        InterpolateLinear(px, py, gridMin, gridStep, gridCount, out);
        return;
    }

    // The merged knots differ in abscissa, so neither slope divides by zero.
    const float firstSlope = (py(1) - py(0)) / (px(1) - px(0));
    const float lastSlope = (py(m - 1) - py(m - 2)) / (px(m - 1) - px(m - 2));
    const CubicSpline spline(px, py, firstSlope, lastSlope);
    const CrystVector<float>& y2 = spline.GetSecondDerivatives();

    out.Resize(gridCount);
    float t = gridMin;
    int i = 0; // interval px(i) <= t < px(i + 1); the grid ascends, so it only moves up
    for (int g = 0; g < gridCount; ++g) {
        if (t < px(0)) {
            out(g) = py(0) + firstSlope * (t - px(0));
        } else if (t >= px(m - 1)) {
            out(g) = py(m - 1) + lastSlope * (t - px(m - 1));
        } else {
            while (t >= px(i + 1)) ++i;
            const float h = px(i + 1) - px(i);
            // a falls from 1 to 0 across the interval. The cubic terms vanish at both ends, so the
            // curve meets the knots.
            const float a = (px(i + 1) - t) / h;
            const float b = 1.0f - a;
            out(g) = a * py(i) + b * py(i + 1) +
                     ((a * a * a - a) * y2(i) + (b * b * b - b) * y2(i + 1)) * (h * h) / 6.0f;
        }
        t = t + gridStep;
    }
}

} // namespace Tessera
