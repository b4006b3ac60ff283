#pragma once
// A plot that draws nothing: it keeps the last curves handed to it and counts
// the hand-overs. It stands where the drawn plot will go.
#include "gui/data/PowderPlot.h"

#include <wx/window.h>

#include <atomic>
#include <mutex>

namespace Tessera {

class StandInPowderPlot : public wxWindow, public PowderPlot {
public:
    StandInPowderPlot(wxFrame* frame, WXPowderPattern* owner);
    // Tells the pattern window, unless it detached this plot.
    ~StandInPowderPlot() override;

    void SetCurves(const CrystVector<float>& obs, const CrystVector<float>& calc, float twoThetaMin,
                   float twoThetaStep) override;
    wxFrame* GetFrame() override { return frame_; }
    void DetachPattern() override { owner_ = nullptr; }

    long GetHandOverCount() const { return handOvers_.load(); }
    // Copies of the last curves.
    CrystVector<float> GetObs() const;
    CrystVector<float> GetCalc() const;
    float GetTwoThetaMin() const;
    float GetTwoThetaStep() const;

private:
    wxFrame* frame_;
    WXPowderPattern* owner_;
    std::atomic<long> handOvers_{0};
    mutable std::mutex curvesMutex_;
    CrystVector<float> obs_;
    CrystVector<float> calc_;
    float twoThetaMin_ = 0;
    float twoThetaStep_ = 0;
};

} // namespace Tessera
