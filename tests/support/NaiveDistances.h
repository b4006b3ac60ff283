#pragma once
// A plain reference for the crystal's dynamical occupancy correction and its
// anti-bump / pro-merge cost: every component against every symmetry image of
// every component, nearest image per axis in double precision, full metric
// tensor, no filter and no fixed point.
#include <vector>

namespace Tessera {
class SpaceGroup;
class ScatteringComponentList;
} // namespace Tessera

namespace NaiveDistances {

struct Point {
    double x, y, z;
    bool hasPower;
    int index;  // the power's dynamical-correction index
};

// Anti-bump distances by pair of indices 0-199.
class AntiBumpTable {
public:
    AntiBumpTable();
    void Set(int p, int q, double distance, bool allowMerge);
    double DistanceSq(int p, int q) const { return distanceSq_[p * 200 + q]; }
    bool Merge(int p, int q) const { return merge_[p * 200 + q] != 0; }

private:
    std::vector<double> distanceSq_;
    std::vector<char> merge_;
};

struct Result {
    std::vector<double> corrections;
    double cost = 0;
};

std::vector<Point> PointsOf(const Tessera::ScatteringComponentList& list);

// cell: a, b, c in Angstrom, alpha, beta, gamma in radians.
Result Compute(const Tessera::SpaceGroup& group, const double cell[6], const std::vector<Point>& points,
               const AntiBumpTable& antiBump, double overlap = 1.0, double merge = 0.1);

} // namespace NaiveDistances
