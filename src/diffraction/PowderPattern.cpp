/*
 * Builds a diffraction diagram from its components: each delivers intensities on the pattern's
 * 2theta grid, and the pattern sums them with one scale factor apiece, keeping the unscaled ones
 * also as a separate background. Work is skipped by comparing clocks: changes of scale, grid or
 * component make the stored sum older than its inputs, and the next request recomputes it.
 * Observed data enter by several routes that set the intensities, sigma and weights together,
 * sigma always before any weights derived from it. The sin(theta)/lambda limit shortens the sums
 * to the leading part of the grid.
 */
#include "diffraction/PowderPattern.h"

#include "diffraction/ScaledSums.h"
#include "refinable/RefinableObjRegistries.h"
#include "refinable/TesseraException.h"
#include "vector/MatrixAlgebra.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Tessera {

namespace {

constexpr double RadToDeg = 57.29577951308232;

std::string FormatNumber(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

} // namespace

PowderPattern::PowderPattern()
{
    // Slots without a component hold 1 too, so no factor is read uninitialized.
    scales_.fill(1.0f);
    subObjects_.SetName("SubObjRegistry for a PowderPattern object");
    components_.SetName("Powder Pattern Components");
    AddSubObject(radiation_);
    // Virtual, but called from a constructor: this class's version runs even when the object being
    // built is of a derived class.
    InitRefParList();
    PowderPatternRegistry().Add(this);
    TopRefinableObjRegistry.Add(this);
}

PowderPattern::~PowderPattern()
{
    // The links are cut in both directions while the components still exist; only then does
    // DeleteAll destroy them.
    for (long i = 0; i < components_.GetCount(); ++i) {
        PowderPatternComponent* component = components_.Get(i);
        component->RemoveClient(*this);
        RemoveSubObject(*component);
    }
    components_.DeleteAll();
    PowderPatternRegistry().Remove(this);
    TopRefinableObjRegistry.Remove(this);
    // The radiation member is destroyed before the base: forget it now.
    RemoveSubObject(radiation_);
    // The window shows members that die before the base.
    WXDeletePeer();
}

const std::string& PowderPattern::GetObjectType() const
{
    static const std::string type("PowderPattern");
    return type;
}

// Each parameter points straight at its member, so a refinement writes the correction in place.
// The limits of 0.05 are radians, about 2.86 degrees either way. CalcPowderPattern does not
// compare corrClock_ itself; a changed correction renews the sum through the components' clocks.
void PowderPattern::InitRefParList()
{
    const auto addCorrection = [this](const char* name, float* value) {
        RefinablePar par(name, value, -0.05f, 0.05f, ParTypeReflectionPosition, 0, true, true, true,
                         false, 57.29578f, 1.0f);
        par.AttachClock(corrClock_);
        par.SetDerivativeStep(1e-6f);
        AddParameter(par);
    };
    addCorrection("2Theta0", &twoThetaZero_);
    addCorrection("2ThetaDispl", &twoThetaDisplacement_);
    addCorrection("2ThetaTransp", &twoThetaTransparency_);
}

void PowderPattern::AddComponent(PowderPatternComponent& component)
{
    // The position in the registry is also the slot in scales_, and CalcPowderPattern pairs them
    // by that index. An unscalable component therefore still takes up a slot, although it gets no
    // parameter. The limit is tested before anything is changed, so a refused component leaves the
    // pattern as it was.
    const long index = components_.GetCount();
    if (index >= MaxComponentCount) {
        throw TesseraException(
            "PowderPattern::AddComponent(): a powder pattern holds at most 20 components");
    }
    component.AttachToPattern(*this);
    AddSubObject(component);
    component.AddClient(*this);
    calcClock_.Reset();
    components_.Add(&component);
    scales_[index] = 1.0f;
    scaleClock_.Tick();
    if (!component.IsScalable()) return;
    RefinablePar par("Scale_" + component.GetName(), &scales_[index], 1e-10f, 1e10f,
                     ParTypeScaleFactor, 1, false, true, true, false, 1.0f, 1.0f);
    par.AttachClock(scaleClock_);
    par.SetDerivativeStep(1e-4f);
    AddParameter(par);
}

void PowderPattern::Set2ThetaGrid(float twoThetaMin, float step, long count)
{
    if (!std::isfinite(twoThetaMin)) {
        throw TesseraException("PowderPattern::Set2ThetaGrid(): first 2theta is not finite: " +
                               FormatNumber(twoThetaMin));
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative steps.
    if (!(step > 0.0f) || !std::isfinite(step)) {
        throw TesseraException("PowderPattern::Set2ThetaGrid(): 2theta step must be positive: " +
                               FormatNumber(step));
    }
    if (count < 1 || count > MaxPointCount) {
        throw TesseraException(
            "PowderPattern::Set2ThetaGrid(): number of points must be between 1 and " +
            std::to_string(MaxPointCount) + ": " + std::to_string(count));
    }
    twoThetaMin_ = twoThetaMin;
    twoThetaStep_ = step;
    pointCount_ = static_cast<std::uint32_t>(count);
    GridChanged();
}

float PowderPattern::Get2ThetaMax() const
{
    // With 3 points from 0.1 in steps of 0.1 this gives 0.4, while the last point lies at 0.3.
    return twoThetaMin_ + static_cast<float>(pointCount_) * twoThetaStep_;
}

// To be called after the grid members are set. The tick makes calcClock_ older than gridClock_,
// which is what forces the next CalcPowderPattern to sum again.
void PowderPattern::GridChanged()
{
    gridClock_.Tick();
    integrationClock_.Reset();
}

const CrystVector<float>& PowderPattern::GetCalc()
{
    CalcPowderPattern();
    return calc_;
}

void PowderPattern::SetPowderPatternObs(const CrystVector<float>& obs)
{
    if (obs.GetElementCount() != static_cast<long>(pointCount_)) {
        std::cout << obs.GetElementCount() << " " << pointCount_ << " "
                  << static_cast<const void*>(this) << std::endl;
        throw TesseraException(
            "PowderPattern::SetPowderPatternObs(vect): The supplied vector of observed "
            "intensities does not have the expected number of points!");
    }
    obs_ = obs;
    sigma_.Resize(obs_.GetElementCount());
    weight_.Resize(static_cast<int>(pointCount_));
    // Sigma has to come first, as the weights are computed from it.
    DeriveSigmaFromObs();
    DeriveWeightFromSigma(0.001f);
    integrationClock_.Reset();
    ReportGrid("Changed powder pattern");
}

void PowderPattern::DeriveSigmaFromObs()
{
    sigma_.Resize(obs_.GetElementCount());
    for (int i = 0; i < obs_.GetElementCount(); ++i) sigma_(i) = std::sqrt(std::fabs(obs_(i)));
}

// The floor keeps points with zero or tiny sigma from getting an infinite or overwhelming weight.
// With relativeMinimum 0.001 and a largest sigma of 100 the floor is 0.1: a point with sigma 0
// gets weight 100, one with sigma 2 gets 0.25.
void PowderPattern::DeriveWeightFromSigma(float relativeMinimum)
{
    const int n = sigma_.GetElementCount();
    weight_.Resize(n);
    const float largest = sigma_.MaxAbs();
    if (largest == 0.0f) {
        // Every sigma is 0: no point can be weighed against another.
        weight_.Fill(1.0f);
        return;
    }
    const float floor = relativeMinimum * largest;
    for (int i = 0; i < n; ++i) {
        const float s = sigma_(i) >= floor ? sigma_(i) : floor;
        weight_(i) = 1.0f / s / s;
    }
}

void PowderPattern::Exclude2ThetaRange(float min, float max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || !(min < max)) {
        throw TesseraException("PowderPattern::Exclude2ThetaRange(): an excluded region needs "
                               "finite bounds with min < max, got " +
                               FormatNumber(min) + " and " + FormatNumber(max));
    }
    const int n = excludedMin_.GetElementCount();
    excludedMin_.ResizeKeepingValues(n + 1);
    excludedMax_.ResizeKeepingValues(n + 1);
    excludedMin_(n) = min;
    excludedMax_(n) = max;
    // order(i) is the old position of the region that belongs at i. Starts 0.2, 0.8 and a new 0.5
    // give 0, 2, 1. Both bounds are rearranged from copies, since writing in place would overwrite
    // values still to be read, and with the same order, so each start keeps its end. Overlapping
    // regions stay separate entries.
    const CrystVector<long> order = SortedIndex(excludedMin_);
    const CrystVector<float> oldMin(excludedMin_), oldMax(excludedMax_);
    for (int i = 0; i <= n; ++i) {
        excludedMin_(i) = oldMin(order(i));
        excludedMax_(i) = oldMax(order(i));
    }
}

void PowderPattern::ReplaceObservedData(float twoThetaMin, float step, const CrystVector<float>& obs,
                                        const CrystVector<float>& sigma, const CrystVector<float>& weight)
{
    const long count = obs.GetElementCount();
    const std::string where = "PowderPattern::ReplaceObservedData(): pattern \"" + GetName() + "\": ";
    // All checks precede the first assignment, so a refusal leaves the old data whole. Sigma and
    // weights are stored as given, with nothing derived.
    if (sigma.GetElementCount() != count || weight.GetElementCount() != count) {
        throw TesseraException(where + "observed intensities, sigma and weights differ in length");
    }
    if (!std::isfinite(twoThetaMin)) {
        throw TesseraException(where + "first 2theta is not finite: " + FormatNumber(twoThetaMin * RadToDeg));
    }
    if (!std::isfinite(step) || (count > 0 && !(step > 0.0f))) {
        throw TesseraException(where + "2theta step must be positive: " + FormatNumber(step * RadToDeg));
    }
    if (count > MaxPointCount) {
        throw TesseraException(where + "more than " + std::to_string(MaxPointCount) +
                               " points: " + std::to_string(count));
    }
    twoThetaMin_ = twoThetaMin;
    twoThetaStep_ = step;
    pointCount_ = static_cast<std::uint32_t>(count);
    obs_ = obs;
    sigma_ = sigma;
    weight_ = weight;
    GridChanged();
}

float PowderPattern::Apply2ThetaCorrection(float twoTheta) const
{
    // t / 2 is theta, so the displacement term grows steeply as 2theta nears pi. At 2theta = pi/2,
    // a displacement of 0.001 adds 0.001414 and a transparency of 0.002 adds 0.002.
    const double t = twoTheta;
    const double shift = double(twoThetaDisplacement_) / std::cos(t / 2) + double(twoThetaZero_);
    return static_cast<float>(t + shift + double(twoThetaTransparency_) * std::sin(t));
}

long PowderPattern::GetPointIndexOf2Theta(float twoTheta) const
{
    // Truncation maps angles less than one step below the first point to 0 as well: an offset of
    // -0.5 steps gives 0, and 5.5 steps gives 5.
    return TruncateToLong((Apply2ThetaCorrection(twoTheta) - twoThetaMin_) / twoThetaStep_);
}

void PowderPattern::UpdateUsedPointCount()
{
    // By Bragg's law x is sin(theta) at the limit. For wavelength 1 and limit 0.5, 2theta is 1.047
    // rad; on an uncorrected grid from 0 in steps of 0.01 that is index 104, so points 0 to 103
    // are used. When x reaches 1 no angle corresponds to the limit and the whole grid is used.
    const float x = GetWavelength() * maxSinThetaOvLambda_;
    long used = static_cast<long>(pointCount_);
    if (std::labs(TruncateToLong(x)) < 1) {
        const long index = GetPointIndexOf2Theta(2 * std::asin(x));
        used = std::clamp(index, 0L, used);
    }
    // The clock ticks only on a real change, so results that depend on the count are not rebuilt
    // needlessly.
    if (used == static_cast<long>(usedPointCount_)) return;
    usedPointCount_ = static_cast<std::uint32_t>(used);
    usedPointCountClock_.Tick();
}

void PowderPattern::CalcPowderPattern()
{
    const int n = static_cast<int>(pointCount_);
    const long componentCount = components_.GetCount();
    if (componentCount == 0) {
        calc_.Resize(n);
        calc_.Fill(0.0f);
        return;
    }
    // Components are updated before the staleness test, because the test reads their clocks.
    for (long j = 0; j < componentCount; ++j) components_.Get(j)->CalcPowderPattern();

    bool stale = calcClock_ < scaleClock_ || calcClock_ < gridClock_;
    for (long j = 0; j < componentCount && !stale; ++j) {
        stale = calcClock_ < components_.Get(j)->GetCalcClock();
    }
    if (!stale) return;

    UpdateUsedPointCount();
    const int used = static_cast<int>(usedPointCount_);
    // During an optimization the points beyond the limit are neither computed
    // nor cleared, unless the storage is new.
    const bool calcIsNew = calc_.GetElementCount() != n;
    calc_.Resize(n);
    const bool clearCalcTail = !IsInOptimization() || calcIsNew;
    bool hasBackground = false;
    for (long j = 0; j < componentCount; ++j) {
        PowderPatternComponent& component = *components_.Get(j);
        const CrystVector<float>& c = component.GetLastCalcPattern();
        const double s = component.IsScalable() ? double(scales_[j]) : 1.0;
        // The first component overwrites the old sum and the later ones add to it, so calc_ needs
        // no clearing up to the limit. With a scale of 2, a component value of 10 and a background
        // of 3 give 23 in calc_ and 3 in backgroundCalc_.
        if (j == 0) {
            CopyScaled(calc_.GetDataPointer(), c.GetDataPointer(), s, used);
            if (clearCalcTail) {
                for (int k = used; k < n; ++k) calc_(k) = 0.0f;
            }
        } else {
            AddScaled(calc_.GetDataPointer(), c.GetDataPointer(), s, used);
        }
        if (component.IsScalable()) continue;
        if (!hasBackground) {
            const bool backgroundIsNew = backgroundCalc_.GetElementCount() != n;
            backgroundCalc_.Resize(n);
            for (int k = 0; k < used; ++k) backgroundCalc_(k) = c(k);
            if (!IsInOptimization() || backgroundIsNew) {
                for (int k = used; k < n; ++k) backgroundCalc_(k) = 0.0f;
            }
            hasBackground = true;
        } else {
            AddScaled(backgroundCalc_.GetDataPointer(), c.GetDataPointer(), 1.0, used);
        }
    }
    // An empty vector, not one of zeros, tells readers that there is no background.
    if (!hasBackground) backgroundCalc_.Resize(0);
    calcClock_.Tick();
}

void PowderPattern::SetMaxSinThetaOvLambda(float limit)
{
    maxSinThetaOvLambda_ = limit;
}

void PowderPattern::PrepareForCalculation()
{
    for (long j = 0; j < components_.GetCount(); ++j) {
        PowderPatternComponent& component = *components_.Get(j);
        // The limit is handed over first so that the component prepares with the current value.
        component.SetMaxSinThetaOvLambda(maxSinThetaOvLambda_);
        component.PrepareForCalculation();
    }
}

// Parameters are matched by address, not by name. All scale factors in the list share one group
// and the 2theta corrections another; a number is drawn from next only when the first member of a
// group turns up. With next at 5, a list of 2Theta0 and two scales gets 5, 6, 6 and leaves next at
// 7.
void PowderPattern::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                     unsigned int& next) const
{
    // 0: not yet assigned.
    unsigned int scaleGroup = 0;
    unsigned int correctionGroup = 0;
    for (long i = 0; i < list.GetParameterCount(); ++i) {
        for (long j = 0; j < GetParameterCount(); ++j) {
            const RefinablePar& par = GetPar(j);
            if (&list.GetPar(i) != &par) continue;
            unsigned int& group =
                par.GetType()->BelongsTo(ParTypeScaleFactor) ? scaleGroup : correctionGroup;
            if (group == 0) group = next++;
            groups(i) = group;
            break;
        }
    }
}

WindowPeer* PowderPattern::WXCreate(wxWindow* parent)
{
    if (PowderPatternWindowHook == nullptr) return nullptr;
    peerWindow_ = PowderPatternWindowHook(parent, this);
    return peerWindow_;
}

// Stores its arguments unchecked, so the caller must have validated the grid and the lengths
// beforehand. The weights are derived even when the file supplied sigma.
void PowderPattern::CommitImportedPattern(float twoThetaMin, float step,
                                          const CrystVector<float>& obs,
                                          const CrystVector<float>* sigma)
{
    twoThetaMin_ = twoThetaMin;
    twoThetaStep_ = step;
    pointCount_ = static_cast<std::uint32_t>(obs.GetElementCount());
    obs_ = obs;
    if (sigma != nullptr) {
        sigma_ = *sigma;
    } else {
        DeriveSigmaFromObs();
    }
    DeriveWeightFromSigma(0.001f);
    GridChanged();
    ReportGrid("Imported powder pattern");
}

void PowderPattern::ReportGrid(const char* prefix) const
{
    const double first = twoThetaMin_ * RadToDeg;
    const double last =
        (double(twoThetaMin_) + (double(pointCount_) - 1) * twoThetaStep_) * RadToDeg;
    char message[160];
    std::snprintf(message, sizeof message, "%s: %d points, 2theta=%7.3f -> %7.3f, step=%6.3f",
                  prefix, static_cast<int>(pointCount_), first, last, twoThetaStep_ * RadToDeg);
    UserMessageHook(message);
}

} // namespace Tessera
