#pragma once
// The pattern window's hold on its open plot. A hand-over runs under the lock
// from start to end, and the plot's going (Forget) takes the same lock, so no
// plot is destroyed during a hand-over and none starts after it has gone.
#include "gui/data/PowderPlot.h"

#include <atomic>
#include <mutex>

namespace Tessera {

class PlotPointerGuard {
public:
    // The open plot or null, without the lock: a hint for the GUI thread.
    PowderPlot* Peek() const { return plot_.load(); }
    void Set(PowderPlot* plot)
    {
        const std::lock_guard lock(mutex_);
        plot_ = plot;
    }
    // The plot is going: waits for a hand-over in progress.
    void Forget() { Set(nullptr); }
    // The owner is going: the plot is told not to call back; returns it.
    PowderPlot* Detach()
    {
        const std::lock_guard lock(mutex_);
        PowderPlot* plot = plot_.exchange(nullptr);
        if (plot != nullptr) plot->DetachPattern();
        return plot;
    }
    // Any thread.
    void HandOver(const CrystVector<float>& obs, const CrystVector<float>& calc, float twoThetaMin,
                  float twoThetaStep)
    {
        if (plot_.load() == nullptr) return;
        const std::lock_guard lock(mutex_);
        if (PowderPlot* plot = plot_.load()) plot->SetCurves(obs, calc, twoThetaMin, twoThetaStep);
    }

private:
    std::atomic<PowderPlot*> plot_{nullptr};
    std::mutex mutex_;
};

} // namespace Tessera
