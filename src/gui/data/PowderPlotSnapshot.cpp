/*
 * Builds the immutable snapshots the plot draws from. New curves are copied in with their full
 * ranges, while a change of ranges copies only the small struct and shares the curves. Sharing
 * works because curves and axis are const once stored.
 */
#include "gui/data/PowderPlotSnapshot.h"

namespace Tessera {

SnapshotPtr EmptyPlotSnapshot()
{
    auto snapshot = std::make_shared<PowderPlotSnapshot>();
    // Empty curves rather than null pointers, because PointCount dereferences the axis.
    snapshot->obs = snapshot->calc = snapshot->axis = std::make_shared<const CrystVector<float>>();
    return snapshot;
}

SnapshotPtr MakePlotSnapshot(const PowderPlotSnapshot& previous, const CrystVector<float>& obs,
                             const CrystVector<float>& calc, float twoThetaMin, float twoThetaStep,
                             long generation)
{
    auto snapshot = std::make_shared<PowderPlotSnapshot>();
    snapshot->obs = std::make_shared<const CrystVector<float>>(obs);
    snapshot->calc = std::make_shared<const CrystVector<float>>(calc);
    // Exact comparison is enough here: any difference just rebuilds the axis.
    const bool sameAxis = previous.twoThetaMin == twoThetaMin && previous.twoThetaStep == twoThetaStep &&
                          previous.PointCount() == obs.GetElementCount();
    snapshot->axis = sameAxis ? previous.axis
                              : std::make_shared<const CrystVector<float>>(TwoThetaAxisInDegrees(
                                    obs.GetElementCount(), twoThetaMin, twoThetaStep));
    snapshot->twoThetaMin = twoThetaMin;
    snapshot->twoThetaStep = twoThetaStep;
    snapshot->ranges = FullRanges(obs, calc, *snapshot->axis);
    snapshot->generation = generation;
    return snapshot;
}

SnapshotPtr WithRanges(const PowderPlotSnapshot& snapshot, const PlotRanges& ranges)
{
    // Copies the shared pointers, not the points, and keeps the generation of the curves.
    auto copy = std::make_shared<PowderPlotSnapshot>(snapshot);
    copy->ranges = ranges;
    return copy;
}

} // namespace Tessera
