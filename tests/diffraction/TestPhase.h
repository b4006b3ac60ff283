#pragma once
// A diffraction-phase stand-in for the powder-pattern tests.
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternComponent.h"

// Scalable, with intensity i + offset at point i of the pattern's grid,
// recomputed when the grid or the offset changes; counts its computations.
class TestPhase : public Tessera::PowderPatternComponent {
public:
    explicit TestPhase(float offset = 0.0f) : offset_(offset) { isScalable_ = true; }

    void AttachToPattern(Tessera::PowderPattern& pattern) override { pattern_ = &pattern; }
    const CrystVector<float>& GetCalcPattern() override
    {
        CalcPowderPattern();
        return calc_;
    }
    void CalcPowderPattern() override
    {
        if (calcClock_ > offsetClock_ && calcClock_ > pattern_->Get2ThetaGridClock()) return;
        const int n = static_cast<int>(pattern_->GetPointCount());
        calc_.Resize(n);
        for (int i = 0; i < n; ++i) calc_(i) = static_cast<float>(i) + offset_;
        ++calculations;
        calcClock_.Tick();
    }
    void GetIntegrationLimits(const CrystVector<long>*& first,
                              const CrystVector<long>*& last) override
    {
        first = nullptr;
        last = nullptr;
    }
    void SetMaxSinThetaOvLambda(float limit) override { maxSinThetaOvLambda = limit; }
    void PrepareForCalculation() override { ++preparations; }

    void SetOffset(float offset)
    {
        offset_ = offset;
        offsetClock_.Tick();
    }

    int calculations = 0;
    int preparations = 0;
    float maxSinThetaOvLambda = 0.0f;

private:
    float offset_;
    Tessera::RefinableObjClock offsetClock_;
};
