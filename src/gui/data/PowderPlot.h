#pragma once
// What the powder pattern window needs of the plot of its pattern. The plot
// lives in a frame of its own; it tells the pattern window when it goes
// (ForgetGraph), unless the pattern window detached it first.
#include "vector/CrystVector.h"

class wxFrame;

namespace Tessera {

class WXPowderPattern;

class PowderPlot {
public:
    virtual ~PowderPlot() = default;
    // Takes copies of the curves (angles in radians). Any thread; never waits
    // for the GUI thread.
    virtual void SetCurves(const CrystVector<float>& obs, const CrystVector<float>& calc,
                           float twoThetaMin, float twoThetaStep) = 0;
    // The frame that holds the plot (its title and status bar).
    virtual wxFrame* GetFrame() = 0;
    // The pattern window is going: the plot must not call it any more.
    virtual void DetachPattern() = 0;
};

// Makes the plot inside `frame`, for `owner`.
PowderPlot* CreatePowderPlot(wxFrame* frame, WXPowderPattern* owner);

} // namespace Tessera
