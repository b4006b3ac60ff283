/*
 * Works out occupancy corrections and a distance cost by brute force. PointsOf flattens a
 * component list into plain points, AntiBumpTable holds the pair distances, and Compute expands
 * the points into symmetry images before it visits ordered pairs of powered points. Compute keeps
 * nothing between calls, so the table must be filled beforehand.
 */
#include "support/NaiveDistances.h"

#include "support/VectorFromList.h"

#include "model/ScatteringComponent.h"
#include "model/ScatteringPower.h"
#include "model/SpaceGroup.h"
#include "vector/CubicSpline.h"

#include <algorithm>
#include <cmath>

namespace NaiveDistances {
namespace {

// The knots give 0 at t = 0, 0.5 at t = 0.5 and 0 at t = 1, so a mergeable pair costs nothing when
// it coincides or reaches its full distance.
float MergeSpline(float t)
{
    static const CubicSpline spline(VectorFromList({0, 0.5f, 1}), VectorFromList({0, 0.5f, 0}), 0, 0);
    return spline.Evaluate(t);
}

float BumpSpline(float t)
{
    static const CubicSpline spline(VectorFromList({0.5f, 1}), VectorFromList({1, 0}), 0, 0);
    return spline.Evaluate(t);
}

bool InTable(int index) { return index >= 0 && index < 200; }

} // namespace

AntiBumpTable::AntiBumpTable() : distanceSq_(200 * 200, 0.0), merge_(200 * 200, 0) {}

void AntiBumpTable::Set(int p, int q, double distance, bool allowMerge)
{
    // Both orders are written so that a lookup needs no sorting of p and q. The square is stored
    // because Compute compares squared lengths: a distance of 2 is kept as 4.
    distanceSq_[p * 200 + q] = distanceSq_[q * 200 + p] = distance * distance;
    merge_[p * 200 + q] = merge_[q * 200 + p] = allowMerge;
}

std::vector<Point> PointsOf(const Tessera::ScatteringComponentList& list)
{
    std::vector<Point> points;
    for (int i = 0; i < list.GetComponentCount(); ++i) {
        const Tessera::ScatteringComponent& c = list(i);
        // A null power gets index 0, which is also a valid index, so hasPower has to be tested
        // before index is used.
        points.push_back({c.x, c.y, c.z, c.power != nullptr, c.power ? c.power->GetDynPopCorrIndex() : 0});
    }
    return points;
}

Result Compute(const Tessera::SpaceGroup& group, const double cell[6], const std::vector<Point>& points,
               const AntiBumpTable& antiBump, double overlap, double merge)
{
    const double a = cell[0], b = cell[1], c = cell[2];
    const double g[3][3] = {{a * a, a * b * std::cos(cell[5]), a * c * std::cos(cell[4])},
                            {a * b * std::cos(cell[5]), b * b, b * c * std::cos(cell[3])},
                            {a * c * std::cos(cell[4]), b * c * std::cos(cell[3]), c * c}};

    const int n = static_cast<int>(points.size());
    const int s = group.GetSymmetricCount(false, false);
    std::vector<float> expansion(3 * s);
    // The cast makes the product size_t before it can overflow int.
    std::vector<double> images(3 * static_cast<size_t>(n) * s);
    for (int j = 0; j < n; ++j) {
        const Point& p = points[j];
        // The expansion works in float, so image coordinates carry float rounding although the
        // sums below use double.
        group.ExpandSymmetricPositions(float(p.x), float(p.y), float(p.z), false, false, expansion.data());
        for (int i = 0; i < 3 * s; ++i) images[3 * static_cast<size_t>(j) * s + i] = expansion[i];
    }

    Result result;
    result.corrections.assign(n, 1.0);
    double costSum = 0;
    int powered = 0;
    for (int k = 0; k < n; ++k) {
        if (!points[k].hasPower) continue;
        ++powered;
        const int p = points[k].index;
        double correctionSum = 0;
        for (int j = 0; j < n; ++j) {
            if (!points[j].hasPower) continue;
            const int q = points[j].index;
            const bool sameIndex = q == p;
            const double d2Bump = InTable(p) && InTable(q) ? antiBump.DistanceSq(p, q) : 0;
            // Different indices matter only through the table; an unset or out-of-range pair reads
            // 0 and is skipped.
            if (!sameIndex && d2Bump < 0.1) continue;
            for (int i = 0; i < s; ++i) {
                const double* image = &images[3 * (static_cast<size_t>(j) * s + i)];
                double d[3] = {image[0] - points[k].x, image[1] - points[k].y, image[2] - points[k].z};
                // Wraps each fractional difference to the nearest lattice translation: 0.9 becomes
                // -0.1.
                for (double& v : d) v -= std::nearbyint(v);
                double d2 = 0;
                for (int u = 0; u < 3; ++u)
                    for (int v = 0; v < 3; ++v) d2 += d[u] * g[u][v] * d[v];
                if (sameIndex && d2 < overlap * overlap) {
                    // With overlap 1 and merge 0.1, a distance of 0.55 gives e = 0.45 and adds
                    // 0.45 / 0.9 = 0.5; anything within 0.1 adds a full 1.
                    const double e = std::max(std::sqrt(d2) - merge, 0.0);
                    correctionSum += std::fabs((overlap - e - merge) / (overlap - merge));
                }
                if (d2Bump >= 0.1 && d2 / d2Bump < 1) {
                    const float t = float(std::sqrt(d2 / d2Bump));
                    costSum += antiBump.Merge(p, q) ? MergeSpline(t) : BumpSpline(t);
                }
            }
        }
        if (correctionSum > 0) result.corrections[k] = 1 / correctionSum;
    }
    // The loops meet each pair in both orders, hence the squared count; it is formed in double to
    // avoid int overflow.
    result.cost = powered > 0 ? costSum / (double(powered) * powered) : 0;
    return result;
}

} // namespace NaiveDistances
