/*
 * Feeds a powder pattern with an intensity curve and integration intervals set by hand. A change
 * of shape or limits ticks a clock; the next request for the pattern compares clocks and refills
 * the values unless they are newer than both the shape and the grid. A pattern has to be attached
 * before any intensity is asked for.
 */
#pragma once
// A diffraction-phase stand-in whose intensities and integration intervals
// are chosen by the test.
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternComponent.h"

#include <functional>
#include <utility>
#include <vector>

// Scalable; intensity shape(i) at point i of the pattern's grid.
class ShapedPhase : public Tessera::PowderPatternComponent {
public:
    explicit ShapedPhase(std::function<float(int)> shape) : shape_(std::move(shape))
    {
        isScalable_ = true;
    }

    // Keeps a plain pointer, so the pattern has to outlive its use here.
    void AttachToPattern(Tessera::PowderPattern& pattern) override { pattern_ = &pattern; }
    const CrystVector<float>& GetCalcPattern() override
    {
        CalcPowderPattern();
        return calc_;
    }
    void CalcPowderPattern() override
    {
        // The comparison is strict: an equal stamp leads to a new calculation.
        if (calcClock_ > shapeClock_ && calcClock_ > pattern_->Get2ThetaGridClock()) return;
        const int n = static_cast<int>(pattern_->GetPointCount());
        calc_.Resize(n);
        for (int i = 0; i < n; ++i) calc_(i) = shape_(i);
        calcClock_.Tick();
    }
    void GetIntegrationLimits(const CrystVector<long>*& first,
                              const CrystVector<long>*& last) override
    {
        first = &first_;
        last = &last_;
    }
    void SetMaxSinThetaOvLambda(float) override {}
    void PrepareForCalculation() override {}

    void SetShape(std::function<float(int)> shape)
    {
        shape_ = std::move(shape);
        shapeClock_.Tick();
    }
    // One interval per pair, first and last point inclusive, in any order.
    void SetLimits(const std::vector<std::pair<long, long>>& intervals)
    {
        const int n = static_cast<int>(intervals.size());
        first_.Resize(n);
        last_.Resize(n);
        for (int i = 0; i < n; ++i) {
            first_(i) = intervals[i].first;
            last_(i) = intervals[i].second;
        }
        // Tells users of the limits that the intervals they hold are out of date.
        integrationLimitsClock_.Tick();
    }

private:
    std::function<float(int)> shape_;
    Tessera::RefinableObjClock shapeClock_;
    CrystVector<long> first_;
    CrystVector<long> last_;
};
