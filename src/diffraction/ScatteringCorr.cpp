/*
 * Computes per-reflection factors from the Bragg angles and keeps them until they are out of date.
 * Each CalcCorr fetches the angles, compares their clock with that of its own factors, and refills
 * and ticks only when needed; the polarization factor also depends on the beam's polarization
 * rate.
 */
#include "diffraction/ScatteringCorr.h"

#include "diffraction/Radiation.h"
#include "diffraction/ScatteringData.h"

#include <cmath>

namespace Tessera {

namespace {

// Fills corr with factor(theta) for every reflection of the list.
template <class Factor>
void FillFactors(CrystVector<float>& corr, const CrystVector<float>& theta, long count, Factor factor)
{
    corr.Resize(static_cast<int>(count));
    for (long i = 0; i < count; ++i) corr(i) = factor(theta(i));
}

} // namespace

const std::string& LorentzCorr::GetName() const
{
    static const std::string name = "LorentzCorr";
    return name;
}

const std::string& LorentzCorr::GetObjectType() const { return GetName(); }

void LorentzCorr::CalcCorr()
{
    const CrystVector<float>& theta = data_->GetTheta();
    // The angles are fetched before their clock is read, so a recomputation made by GetTheta is
    // noticed here.
    if (data_->GetThetaClock() < corrClock_) return;
    FillFactors(corr_, theta, data_->GetReflectionCount(),
                [](float t) { return 1.0f / std::sin(2.0f * t); });
    corrClock_.Tick();
}

const std::string& PolarizationCorr::GetName() const
{
    static const std::string name = "PolarizationCorr";
    return name;
}

const std::string& PolarizationCorr::GetObjectType() const { return GetName(); }

void PolarizationCorr::CalcCorr()
{
    const CrystVector<float>& theta = data_->GetTheta();
    const float f = data_->GetRadiation().GetLinearPolarRate();
    // An unpolarized beam, f = 0, gives A = 1 and the factor (1 + cos^2) / 2; f = 1 gives A = 0
    // and the factor 1 at every angle.
    const float a = (1.0f - f) / (1.0f + f);
    // A change of A of 0.01 % or more, either way, recomputes. An unchanged A
    // never does, also A = 0 (a fully polarized beam).
    const bool sameA = a == polarAFactor_ || std::fabs(polarAFactor_ - a) < 0.0001f * polarAFactor_;
    if (data_->GetThetaClock() < corrClock_ && sameA) return;
    // Stored only on recomputation, so small steps are measured against the A the factors were
    // made with and cannot add up unnoticed.
    polarAFactor_ = a;
    FillFactors(corr_, theta, data_->GetReflectionCount(), [a](float t) {
        const float c = std::cos(2.0f * t);
        return (1.0f + a * c * c) / (1.0f + a);
    });
    corrClock_.Tick();
}

const std::string& PowderSlitApertureCorr::GetName() const
{
    static const std::string name = "PowderSlitApertureCorr";
    return name;
}

const std::string& PowderSlitApertureCorr::GetObjectType() const { return GetName(); }

void PowderSlitApertureCorr::CalcCorr()
{
    const CrystVector<float>& theta = data_->GetTheta();
    if (data_->GetThetaClock() < corrClock_) return;
    FillFactors(corr_, theta, data_->GetReflectionCount(), [](float t) { return 1.0f / std::sin(t); });
    corrClock_.Tick();
}

} // namespace Tessera
