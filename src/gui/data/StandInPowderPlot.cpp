/*
 * Keeps copies of the last observed and calculated curves behind a mutex, so that one thread can
 * hand curves over while another reads them back. Each getter takes the lock by itself, so two
 * getter calls in a row may fall on either side of a hand-over and return parts of different sets.
 */
#include "gui/data/StandInPowderPlot.h"

#include "gui/data/WXPowderPattern.h"

#include <wx/frame.h>

namespace Tessera {

PowderPlot* CreatePowderPlot(wxFrame* frame, WXPowderPattern* owner)
{
    return new StandInPowderPlot(frame, owner);
}

StandInPowderPlot::StandInPowderPlot(wxFrame* frame, WXPowderPattern* owner)
    : wxWindow(frame, wxID_ANY), frame_(frame), owner_(owner)
{
}

StandInPowderPlot::~StandInPowderPlot()
{
    // First: a worker may be handing curves over until ForgetGraph returns.
    if (owner_ != nullptr) owner_->ForgetGraph();
}

void StandInPowderPlot::SetCurves(const CrystVector<float>& obs, const CrystVector<float>& calc,
                                  float twoThetaMin, float twoThetaStep)
{
    const std::lock_guard lock(curvesMutex_);
    obs_ = obs;
    calc_ = calc;
    twoThetaMin_ = twoThetaMin;
    twoThetaStep_ = twoThetaStep;
    // Raised last and under the lock: whoever sees the new count and then calls a getter gets the
    // curves of this hand-over or of a later one.
    ++handOvers_;
}

CrystVector<float> StandInPowderPlot::GetObs() const
{
    const std::lock_guard lock(curvesMutex_);
    return obs_;
}

CrystVector<float> StandInPowderPlot::GetCalc() const
{
    const std::lock_guard lock(curvesMutex_);
    return calc_;
}

float StandInPowderPlot::GetTwoThetaMin() const
{
    const std::lock_guard lock(curvesMutex_);
    return twoThetaMin_;
}

float StandInPowderPlot::GetTwoThetaStep() const
{
    const std::lock_guard lock(curvesMutex_);
    return twoThetaStep_;
}

} // namespace Tessera
