// The hand-over without windows: the owner's guard, a plot that forgets its
// owner as it goes and the snapshot exchange, driven by plain threads while
// plots come and go.
#include "gui/data/PlotPointerGuard.h"
#include "gui/data/PowderPlotSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Tessera;

namespace {

// Keeps snapshots as the real plot does and tells the guard when it goes.
class SnapshotPlot : public PowderPlot {
public:
    explicit SnapshotPlot(PlotPointerGuard* owner) : owner_(owner) {}
    ~SnapshotPlot() override
    {
        if (owner_ != nullptr) owner_->Forget();
        alive_ = false;
    }
    void SetCurves(const CrystVector<float>& obs, const CrystVector<float>& calc, float twoThetaMin,
                   float twoThetaStep) override
    {
        EXPECT_TRUE(alive_);
        snapshots_.Store(MakePlotSnapshot(*snapshots_.Current(), obs, calc, twoThetaMin, twoThetaStep,
                                          ++handOvers_));
    }
    wxFrame* GetFrame() override { return nullptr; }
    void DetachPattern() override { owner_ = nullptr; }

    PlotSnapshotExchange snapshots_;
    std::atomic<long> handOvers_{0};

private:
    PlotPointerGuard* owner_;
    std::atomic<bool> alive_{true};
};

} // namespace

TEST(PlotHandOverCore, PlotsComeAndGoWhileAWorkerHandsOver)
{
    PlotPointerGuard guard;
    CrystVector<float> obs(100), calc(100);
    obs.Fill(2);
    calc.Fill(1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 10000; ++i) guard.HandOver(obs, calc, 0.1f, 0.01f);
        done = true;
    });
    long shown = 0;
    for (int round = 0; round < 20 || !done; ++round) {
        auto plot = std::make_unique<SnapshotPlot>(&guard);
        guard.Set(plot.get());
        // A reader as the paint: whatever snapshot it gets is whole.
        for (int k = 0; k < 50; ++k) {
            const SnapshotPtr snapshot = plot->snapshots_.Current();
            ASSERT_EQ(snapshot->obs->GetElementCount(), snapshot->axis->GetElementCount());
            if (snapshot->PointCount() > 0) {
                EXPECT_EQ(snapshot->ranges.last, 99);
                EXPECT_EQ((*snapshot->calc)(99), 1);
            }
            std::this_thread::yield();
        }
        shown += plot->handOvers_;
        if (round % 2 == 1) {
            // The owner goes first this time.
            EXPECT_EQ(guard.Detach(), plot.get());
        }
        plot.reset();
        EXPECT_EQ(guard.Peek(), nullptr);
    }
    worker.join();
    EXPECT_GT(shown, 0);
}
