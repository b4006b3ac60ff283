#pragma once
// Intensity corrections: one factor per reflection of a ScatteringData, by
// which a calculated reflection intensity is multiplied. Each correction
// recomputes its factors lazily, when the reflection angles or its own inputs
// changed since the last computation.
#include "refinable/RefinableObjClock.h"
#include "vector/CrystVector.h"

#include <string>

namespace Tessera {

class ScatteringData;

class ScatteringCorr {
public:
    // The data object is not owned and never changes.
    explicit ScatteringCorr(ScatteringData& data) : data_(&data) {}
    ScatteringCorr(const ScatteringCorr&) = delete;
    ScatteringCorr& operator=(const ScatteringCorr&) = delete;
    virtual ~ScatteringCorr() = default;

    virtual const std::string& GetName() const = 0;
    virtual const std::string& GetObjectType() const = 0;
    // Brings the factors up to date.
    virtual void CalcCorr() = 0;

    // The factors, one per reflection of the data's list, recomputed first
    // when needed.
    const CrystVector<float>& GetCorr()
    {
        CalcCorr();
        return corr_;
    }
    // Ticked whenever the factors have been recomputed.
    const RefinableObjClock& GetCorrClock() const { return corrClock_; }

protected:
    ScatteringData* data_;
    CrystVector<float> corr_;
    RefinableObjClock corrClock_;
};

// 1 / sin(2 theta).
class LorentzCorr : public ScatteringCorr {
public:
    using ScatteringCorr::ScatteringCorr;
    const std::string& GetName() const override;
    const std::string& GetObjectType() const override;
    void CalcCorr() override;
};

// (1 + A cos^2(2 theta)) / (1 + A), A = (1 - f) / (1 + f) with f the linear
// polarization rate of the data's radiation.
class PolarizationCorr : public ScatteringCorr {
public:
    using ScatteringCorr::ScatteringCorr;
    const std::string& GetName() const override;
    const std::string& GetObjectType() const override;
    void CalcCorr() override;

private:
    // A of the last computation.
    float polarAFactor_ = 1.0f;
};

// 1 / sin(theta): with the Lorentz factor, the powder Lorentz factor up to a
// constant.
class PowderSlitApertureCorr : public ScatteringCorr {
public:
    using ScatteringCorr::ScatteringCorr;
    const std::string& GetName() const override;
    const std::string& GetObjectType() const override;
    void CalcCorr() override;
};

} // namespace Tessera
