/*
 * Spreads a few user points over the grid of a powder pattern and keeps the result until an input
 * changes. Points arrive through SetPoints, either directly or from a text file by way of
 * ImportUserBackground, and CalcPowderPattern then interpolates them into calc_. Two clocks link
 * these steps: pointsClock_ ticks when the points or the interpolation change, calcClock_ when
 * calc_ is renewed. Code that alters the points or the interpolation without ticking pointsClock_
 * would leave an outdated background in use.
 */
#include "diffraction/PowderPatternBackground.h"

#include "diffraction/BackgroundInterpolation.h"
#include "diffraction/PowderPattern.h"
#include "refinable/TesseraException.h"

#include <cstdio>
#include <fstream>
#include <locale>

namespace Tessera {

PowderPatternBackground::PowderPatternBackground() = default;

PowderPatternBackground::~PowderPatternBackground() = default;

const std::string& PowderPatternBackground::GetObjectType() const
{
    static const std::string type("PowderPatternBackground");
    return type;
}

void PowderPatternBackground::AttachToPattern(PowderPattern& pattern)
{
    pattern_ = &pattern;
}

const CrystVector<float>& PowderPatternBackground::GetCalcPattern()
{
    CalcPowderPattern();
    return calc_;
}

void PowderPatternBackground::CalcPowderPattern()
{
    if (pattern_ == nullptr) return;
    // The comparisons are strict: on equal clocks the background is computed again rather than
    // taken as current.
    if (calcClock_ > pointsClock_ && calcClock_ > pattern_->Get2ThetaGridClock()) return;
    const int count = static_cast<int>(pattern_->GetPointCount());
    // Any value other than SplineInterpolation selects the linear routine.
    const auto interpolate =
        interpolation_ == SplineInterpolation ? &InterpolateSpline : &InterpolateLinear;
    interpolate(points2Theta_, pointIntensities_, pattern_->Get2ThetaMin(),
                pattern_->Get2ThetaStep(), count, calc_);
    calcClock_.Tick();
}

void PowderPatternBackground::GetIntegrationLimits(const CrystVector<long>*& first,
                                                   const CrystVector<long>*& last)
{
    first = nullptr;
    last = nullptr;
}

void PowderPatternBackground::SetMaxSinThetaOvLambda(float limit)
{
    maxSinThetaOvLambda_ = limit;
}

void PowderPatternBackground::PrepareForCalculation() {}

void PowderPatternBackground::AssignGeneGroups(const RefinableObj& list,
                                               CrystVector<unsigned int>& groups,
                                               unsigned int& next) const
{
    AssignOneGeneGroup(list, groups, next);
}

WindowPeer* PowderPatternBackground::WXCreate(wxWindow* parent)
{
    if (PowderPatternBackgroundWindowHook == nullptr) return nullptr;
    peerWindow_ = PowderPatternBackgroundWindowHook(parent, this);
    return peerWindow_;
}

void PowderPatternBackground::ImportUserBackground(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in) {
        throw TesseraException(
            "PowderPatternBackground::ImportUserBackground() : Error opening file for input:" +
            fileName);
    }
    // Numbers are read with a decimal point, whatever global locale the program has set.
    in.imbue(std::locale::classic());
    CrystVector<float> twoTheta(100), intensity(100);
    int n = 0;
    do {
        in >> twoTheta(n);
        in >> intensity(n);
        if (!in) break; // either number missing: the pair is not counted
        ++n;
        // After the 100th pair n equals the size, so both vectors grow to 200 before element 100
        // is written.
        if (n == twoTheta.GetElementCount()) {
            twoTheta.ResizeKeepingValues(n + 100);
            intensity.ResizeKeepingValues(n + 100);
        }
    } while (!in.eof());
    in.close();
    twoTheta.ResizeKeepingValues(n);
    intensity.ResizeKeepingValues(n);

    // Degrees to radians: 90 becomes 1.5708.
    for (int i = 0; i < n; ++i) twoTheta(i) *= 0.017453292f;
    // Set without a tick of its own, since SetPoints ticks pointsClock_ in the next step.
    interpolation_ = LinearInterpolation;
    SetPoints(twoTheta, intensity);

    char message[64];
    std::snprintf(message, sizeof message, "Imported %d background points", n);
    UserMessageHook(message);
    RefreshDisplay();
}

void PowderPatternBackground::SetPoints(const CrystVector<float>& twoTheta,
                                        const CrystVector<float>& intensity)
{
    // The old parameters point into the old intensities: delete them first.
    ClearParameterList();
    pointCount_ = twoTheta.GetElementCount();
    points2Theta_ = twoTheta;
    // The copy comes before the loop because the parameters take the addresses of its elements.
    // Resizing this vector later without rebuilding the parameters would leave their pointers
    // dangling.
    pointIntensities_ = intensity;
    for (long i = 0; i < pointCount_; ++i) {
        RefinablePar par("Background_Point_" + std::to_string(i), &pointIntensities_(i), 0.0f,
                         1000.0f, ParTypeBackground, 1, false, true, true, false, 1.0f, 1.0f);
        // Ties the parameter to the clock that CalcPowderPattern compares with calcClock_.
        par.AttachClock(pointsClock_);
        par.SetDerivativeStep(0.001f);
        AddParameter(par);
    }
    pointsClock_.Tick();
}

void PowderPatternBackground::SetInterpolation(int interpolation)
{
    if (interpolation == interpolation_) return;
    interpolation_ = interpolation;
    pointsClock_.Tick();
}

} // namespace Tessera
