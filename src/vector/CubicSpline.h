#pragma once
// Clamped cubic spline through tabulated points (x strictly ascending, at
// least two points), with the first derivatives at both ends given.
// Outside the tabulated range it is constant at the end values.
#include "vector/CrystVector.h"

class CubicSpline {
public:
    CubicSpline(const CrystVector<float>& x, const CrystVector<float>& y, float firstSlope,
                float lastSlope);

    float Evaluate(float t) const;
    const CrystVector<float>& GetSecondDerivatives() const { return secondDerivatives_; }

private:
    CrystVector<float> x_;
    CrystVector<float> y_;
    CrystVector<float> secondDerivatives_;
};
