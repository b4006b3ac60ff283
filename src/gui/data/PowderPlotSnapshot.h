#pragma once
// What the powder pattern plot draws, frozen: the curves, the 2theta axis and
// the displayed ranges. A hand-over or a zoom makes a new snapshot and swaps
// it in; painting and the mouse work on the snapshot they picked up, so no
// thread waits for another and nothing is drawn half replaced.
#include "gui/data/PowderPlotGeometry.h"
#include "vector/CrystVector.h"

#include <memory>
#include <mutex>

namespace Tessera {

using SharedCurve = std::shared_ptr<const CrystVector<float>>;

struct PowderPlotSnapshot {
    SharedCurve obs;
    SharedCurve calc;
    SharedCurve axis;  // degrees, one per observed value
    float twoThetaMin = 0;   // radians: the axis is rebuilt when these change
    float twoThetaStep = 0;
    PlotRanges ranges;
    long generation = 0;  // the hand-over the curves came with

    long PointCount() const { return axis->GetElementCount(); }
};

using SnapshotPtr = std::shared_ptr<const PowderPlotSnapshot>;

// The empty snapshot a plot shows before its first curves.
SnapshotPtr EmptyPlotSnapshot();
// A snapshot of copies of the curves with the full ranges; the axis of
// `previous` is shared when the first 2theta, the step and the count agree.
SnapshotPtr MakePlotSnapshot(const PowderPlotSnapshot& previous, const CrystVector<float>& obs,
                             const CrystVector<float>& calc, float twoThetaMin, float twoThetaStep,
                             long generation);
// The same curves with other ranges.
SnapshotPtr WithRanges(const PowderPlotSnapshot& snapshot, const PlotRanges& ranges);

// The current snapshot, exchanged under a short lock.
class PlotSnapshotExchange {
public:
    PlotSnapshotExchange() : current_(EmptyPlotSnapshot()) {}

    SnapshotPtr Current() const
    {
        const std::lock_guard lock(mutex_);
        return current_;
    }
    void Store(SnapshotPtr snapshot)
    {
        const std::lock_guard lock(mutex_);
        current_.swap(snapshot);
    }
    // Stores `replacement` only if `expected` is still current.
    bool Replace(const SnapshotPtr& expected, SnapshotPtr replacement)
    {
        const std::lock_guard lock(mutex_);
        if (current_ != expected) return false;
        current_.swap(replacement);
        return true;
    }

private:
    mutable std::mutex mutex_;
    SnapshotPtr current_;
};

} // namespace Tessera
