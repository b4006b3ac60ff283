/*
 * Calculates the diffraction pattern of one crystal phase by adding a peak profile for each
 * reflection onto the grid of its powder pattern. Intensities come from structure factors and
 * corrections, shapes from a matrix of sampled profiles, and positions from a list of placed
 * peaks; CalcPowderPattern combines the three. Each stage has its own clock and is redone only
 * when an input is newer, so a change of structure alone reuses the profiles. A new input
 * therefore needs a clock test in the stage that reads it. The same profile widths also give the
 * integration intervals used for integrated R factors.
 */
#include "diffraction/PowderPatternDiffraction.h"

#include "diffraction/PowderPattern.h"
#include "diffraction/ProfilePlacement.h"
#include "diffraction/Profiles.h"
#include "diffraction/Radiation.h"
#include "model/Crystal.h"
#include "refinable/TesseraException.h"
#include "vector/FloatToInteger.h"
#include "vector/Formatters.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <iostream>

namespace Tessera {

namespace {

// Values compared with Radiation's radiation type (the first) and spectrum type (the other two).
constexpr long XRay = 1;
constexpr long Monochromatic = 0;
constexpr long XRayTube = 1;
// Reflections closer than this in theta (radians) are drawn as one peak.
constexpr float CoincidentTheta = 0.0001f;
// The integration interval of a reflection, in FWHM on each side.
constexpr float IntegrationHalfWidth = 2.0f;

// Texts of the profile option, shared by every phase; the option keeps
// pointers to them, so they live until the process ends.
const std::string& ProfileOptionName()
{
    static const std::string* const name = new std::string("Profile Type");
    return *name;
}
const std::string* ProfileChoiceNames()
{
    static const std::string* const names = new std::string[3]{"Gaussian", "Lorentzian", "Pseudo-Voigt"};
    return names;
}

// One limit for all phases of the process, atomic because phases may be calculated on several
// threads.
std::atomic<long> ProfileValueLimit{PowderPatternDiffraction::DefaultProfileValueLimit};

} // namespace

long PowderPatternDiffraction::GetProfileValueLimit() { return ProfileValueLimit.load(); }

// Returns the previous limit, which lets a caller restore it.
long PowderPatternDiffraction::SetProfileValueLimit(long limit) { return ProfileValueLimit.exchange(limit); }

// The corrections and the texture are bound to this object. Being scalable makes the pattern fit a
// scale factor for the phase.
PowderPatternDiffraction::PowderPatternDiffraction()
    : lorentzCorr_(*this), polarizationCorr_(*this), slitApertureCorr_(*this), texture_(*this)
{
    isScalable_ = true;
    InitProfileParameters();
    profileType_.SetChoice(ProfilePseudoVoigt);
    SetIgnoreImagScattFact(true);
    AddSubObject(texture_);
    texture_.AddClient(*this);
}

// Copies the scattering data and the profile values but not the attachment: the component base is
// built afresh, so the copy has no pattern until it is added to one. The virtual base RefinableObj
// is also built empty, and the parameters are registered again because they must point to the
// copy's own members rather than to those of other.
PowderPatternDiffraction::PowderPatternDiffraction(const PowderPatternDiffraction& other)
    : RefinableObj(),
      ScatteringData(other),
      PowderPatternComponent(),
      profileCutoff_(other.profileCutoff_),
      profileU_(other.profileU_),
      profileV_(other.profileV_),
      profileW_(other.profileW_),
      eta0_(other.eta0_),
      eta1_(other.eta1_),
      lorentzCorr_(*this),
      polarizationCorr_(*this),
      slitApertureCorr_(*this),
      texture_(*this)
{
    isScalable_ = true;
    InitProfileParameters();
    profileType_.SetChoice(other.profileType_.GetChoice());
    AddSubObject(texture_);
    texture_.AddClient(*this);
}

PowderPatternDiffraction::~PowderPatternDiffraction()
{
    // The texture member is destroyed before the base: forget it now.
    texture_.RemoveClient(*this);
    RemoveSubObject(texture_);
    // The window shows members that die before the base.
    WXDeletePeer();
}

PowderPatternDiffraction* PowderPatternDiffraction::Clone() const
{
    return new PowderPatternDiffraction(*this);
}

const std::string& PowderPatternDiffraction::GetObjectType() const
{
    static const std::string type("PowderPatternDiffraction");
    return type;
}

void PowderPatternDiffraction::AttachToPattern(PowderPattern& pattern) { pattern_ = &pattern; }

const CrystVector<float>& PowderPatternDiffraction::GetCalcPattern()
{
    CalcPowderPattern();
    return calc_;
}

// Turns a missing pattern into an exception for code that cannot work without one; PatternHasGrid
// tests for the same case without raising.
PowderPattern& PowderPatternDiffraction::AttachedPattern() const
{
    if (pattern_ == nullptr) {
        throw TesseraException("PowderPatternDiffraction: not attached to a powder pattern");
    }
    return *pattern_;
}

Radiation& PowderPatternDiffraction::GetRadiation() { return AttachedPattern().GetRadiation(); }

// Registers the profile option and the five profile parameters, each pointing to its member. Both
// constructors call it before choosing a profile type, since the choices must exist first.
void PowderPatternDiffraction::InitProfileParameters()
{
    profileType_.Init(3, &ProfileOptionName(), ProfileChoiceNames());
    AddOption(&profileType_);
    // (pi/180)^2: the widths are shown in square degrees, between -1 and 1.
    constexpr float squareDegree = 0.00030461742f;
    // Display scale 3282.8064 is the inverse of squareDegree: a stored U of 0.0001 square radians
    // is shown as about 0.328. U and V may be negative, W may not.
    const struct {
        const char* name;
        float* value;
        const RefParType* type;
        float min, max, displayScale, derivativeStep;
    } table[] = {
        {"U", &profileU_, ParTypeProfileWidth, -squareDegree, squareDegree, 3282.8064f, 1e-7f},
        {"V", &profileV_, ParTypeProfileWidth, -squareDegree, squareDegree, 3282.8064f, 1e-7f},
        {"W", &profileW_, ParTypeProfileWidth, 0.0f, squareDegree, 3282.8064f, 1e-7f},
        {"Eta0", &eta0_, ParTypeProfileType, 0.0f, 1.0f, 1.0f, 1e-4f},
        {"Eta1", &eta1_, ParTypeProfileType, -1.0f, 1.0f, 1.0f, 1e-4f},
    };
    for (const auto& row : table) {
        RefinablePar par(row.name, row.value, row.min, row.max, row.type, 0, true, true, true, false,
                         row.displayScale, 1.0f);
        // BuildProfileMatrix compares this clock with its own to notice changed parameters.
        par.AttachClock(profileParClock_);
        par.SetDerivativeStep(row.derivativeStep);
        AddParameter(par);
    }
}

// The null test comes first because the other two use the pointer. A positive step is required
// since later code divides by it.
bool PowderPatternDiffraction::PatternHasGrid() const
{
    return pattern_ != nullptr && pattern_->GetPointCount() > 0 && pattern_->Get2ThetaStep() > 0.0f;
}

bool PowderPatternDiffraction::HasPeaksToPlace() const { return PatternHasGrid() && reflectionCount > 0; }

void PowderPatternDiffraction::PrepareForCalculation()
{
    if (crystal == nullptr) {
        GenHKLFullSpace(); // raises the reflection list's error
        return;
    }
    if (!PatternHasGrid()) return;
    // From here on the local reference hides the member pointer of the same name.
    const Crystal& crystal = GetAttachedCrystal();
    // The list of reflections depends on the symmetry, the cell, the wavelength and the angular
    // range; a change of any of them calls for a new one.
    if (crystal.GetSpaceGroup().GetChangeClock() > clockHkl || crystal.GetLatticeParClock() > clockHkl
        || GetRadiation().GetWavelengthClock() > clockHkl || pattern_->Get2ThetaGridClock() > clockHkl) {
        GenHKLFullSpace();
    }
}

void PowderPatternDiffraction::GenHKLFullSpace()
{
    // The limit is passed as theta, half of the pattern's largest 2theta.
    ScatteringData::GenHKLFullSpace(0.5f * AttachedPattern().Get2ThetaMax(), true);
}

void PowderPatternDiffraction::SetMaxSinThetaOvLambda(float limit)
{
    ScatteringData::SetMaxSinThetaOvLambda(limit);
}

// Multiplies the corrections that apply into one factor per reflection. They are fetched before
// the staleness test, which compares their clocks with the clock of the product.
void PowderPatternDiffraction::CalcIntensityCorrections()
{
    CalcSinThetaLambda();
    const Radiation& radiation = GetRadiation();
    const bool xRay = radiation.GetRadiationType() == XRay;
    const bool textured = texture_.GetTexturePhaseCount() > 0;
    const CrystVector<float>& lorentz = lorentzCorr_.GetCorr();
    const CrystVector<float>* polarization = xRay ? &polarizationCorr_.GetCorr() : nullptr;
    const CrystVector<float>& slitAperture = slitApertureCorr_.GetCorr();
    const CrystVector<float>* texture = textured ? &texture_.GetCorr() : nullptr;
    // The radiation type decides whether the polarization enters.
    const bool stale = correctionsClock_ < clockTheta || correctionsClock_ < lorentzCorr_.GetCorrClock()
                       || (xRay && correctionsClock_ < polarizationCorr_.GetCorrClock())
                       || correctionsClock_ < slitApertureCorr_.GetCorrClock()
                       || (textured && correctionsClock_ < texture_.GetCorrClock())
                       || correctionsClock_ < radiation.GetRadiationTypeClock();
    if (!stale) return;
    // Starts from a copy, so that the products below do not alter the Lorentz correction itself.
    corrections_ = lorentz;
    if (polarization != nullptr) corrections_ *= *polarization;
    corrections_ *= slitAperture;
    if (texture != nullptr) corrections_ *= *texture;
    correctionsClock_.Tick();
}

// Intensity is the squared modulus of the structure factor times multiplicity and corrections: for
// 3 + 4i, multiplicity 8 and correction 0.5 it is 25 * 8 * 0.5 = 100.
void PowderPatternDiffraction::CalcReflectionIntensities()
{
    CalcStructureFactors();
    CalcIntensityCorrections();
    if (intensityClock_ > correctionsClock_ && intensityClock_ > clockStructFactor
        && intensityClock_ > clockUsedReflectionCount) {
        return;
    }
    // Sized for all reflections, not only the used ones, so that it has the same indices as the
    // rows of the profile matrix.
    intensities_.Resize(static_cast<int>(reflectionCount));
    // Reflections beyond the sin(theta)/lambda limit have no intensity.
    intensities_.Fill(0.0f);
    for (long i = 0; i < usedReflectionCount; ++i) {
        const float re = fcalcReal(i);
        const float im = fcalcImag(i);
        // A list given without multiplicities counts each reflection once.
        const int m = i < multiplicity.GetElementCount() ? multiplicity(i) : 1;
        intensities_(i) = (re * re + im * im) * static_cast<float>(m) * corrections_(i);
    }
    intensityClock_.Tick();
}

// Samples the profile of every reflection once, on grid steps around its peak, with one matrix row
// for each. Intensities play no part, so rows stay valid while only the structure changes. The
// clocks tested here cover the shape, the angles, the reflection list and the grid.
void PowderPatternDiffraction::BuildProfileMatrix()
{
    if (!HasPeaksToPlace()) {
        // No grid or no reflection: no rows, and no step to divide by.
        profileHalfWidth_ = 0;
        profileMatrix_.Resize(0, 0);
        return;
    }
    CalcSinThetaLambda();
    const Radiation& radiation = GetRadiation();
    if (profileClock_ > profileParClock_ && profileClock_ > profileType_.GetClock()
        && profileClock_ > clockTheta && profileClock_ > radiation.GetWavelengthClock()
        && profileClock_ > pattern_->Get2ThetaCorrClock() && profileClock_ > clockHkl
        && profileClock_ > pattern_->Get2ThetaGridClock()) {
        return;
    }
    const float t0 = pattern_->Get2ThetaMin();
    const float step = pattern_->Get2ThetaStep();
    const long pointCount = pattern_->GetPointCount();

    // Every row has the width set by the FWHM at the largest angle.
    const float thetaMax = (static_cast<float>(pointCount) * step + t0) / 2.0f;
    const float fwhmMax = ProfileFwhm(profileU_, profileV_, profileW_, thetaMax);
    // Half-width in points. With cutoff 5, largest FWHM 0.21 and step 0.02 it is 52.5, cut to 52,
    // giving rows of 105 points; the fast mode halves it to 26, giving 53.
    const long w = useFastTrig ? TruncateToLong(profileCutoff_ * fwhmMax / step * 0.5f)
                               : TruncateToLong(profileCutoff_ * fwhmMax / step);
    // The size is checked in double, where the product cannot overflow, and capped at INT_MAX
    // because the matrix takes int dimensions. The exception leaves before the matrix, its
    // half-width and its clock are touched.
    const long limit = std::min<long>(GetProfileValueLimit(), INT_MAX);
    const double columnCount = 2.0 * static_cast<double>(w) + 1;
    if (columnCount * static_cast<double>(reflectionCount) > static_cast<double>(limit)) {
        throw TesseraException("PowderPatternDiffraction::BuildProfileMatrix(): phase \"" + GetName() + "\" needs "
                               + std::to_string(reflectionCount) + " profile rows of " + CountText(columnCount)
                               + " points, above the limit of " + std::to_string(limit)
                               + " values; use a coarser 2theta step or fewer reflections");
    }
    const long columns = 2 * w + 1;
    profileHalfWidth_ = w;
    profileMatrix_.Resize(static_cast<int>(reflectionCount), static_cast<int>(columns));

    CrystVector<float> offsets(static_cast<int>(columns));
    for (long r = 0; r < reflectionCount; ++r) {
        const float t = theta(r);
        const float twoTheta = 2.0f * t;
        const float fwhm = ProfileFwhm(profileU_, profileV_, profileW_, t);
        // The peak's distance beyond the point at or just below it, without
        // the pattern's 2theta corrections.
        const long c = TruncateToLong((twoTheta - t0) / step);
        const float d = twoTheta - (t0 + static_cast<float>(c) * step);
        for (long k = 0; k < columns; ++k) offsets(k) = static_cast<float>(k - w) * step - d;
        // The mixing parameter varies linearly with 2theta.
        const CrystVector<float> row =
            SampleProfile(profileType_.GetChoice(), offsets, fwhm, eta0_ + eta1_ * twoTheta);
        for (long k = 0; k < columns; ++k) profileMatrix_(r, k) = row(k);
    }
    profileClock_.Tick();
}

// Adds row r, times intensity, with its middle column at point center. Rows lie one after another
// in the matrix storage, hence the offset of r times the column count.
bool PowderPatternDiffraction::PlaceRow(long r, long center, float intensity)
{
    const float* row = profileMatrix_.GetDataPointer() + r * profileMatrix_.GetColumnCount();
    return AddProfileRow(calc_, row, profileHalfWidth_, center, intensity);
}

// Works out where each peak goes on the grid, merging coincident reflections. It is kept apart
// from the intensities so that a change of structure does not repeat the tangent and index
// calculations.
void PowderPatternDiffraction::PreparePeakPlacement()
{
    const Radiation& radiation = GetRadiation();
    if (placementClock_ > clockTheta && placementClock_ > pattern_->Get2ThetaCorrClock()
        && placementClock_ > pattern_->Get2ThetaGridClock() && placementClock_ > radiation.GetWavelengthClock()
        && placementClock_ > radiation.GetSpectrumClock() && placementClock_ > clockUsedReflectionCount) {
        return;
    }
    const bool tube = radiation.GetSpectrumType() == XRayTube;
    const float ratio = radiation.GetTubeAlpha2Alpha1Ratio();
    const float deltaLambda = radiation.GetTubeDeltaLambda();
    const float lambda = radiation.GetWavelength()(0);
    placedPeaks_.clear();
    long i = 0;
    while (i < usedReflectionCount) {
        // Distances are taken from the first reflection of the group, not from the previous one:
        // of thetas 0.20000, 0.20006 and 0.20012 the first two merge and the third starts a new
        // peak. A smaller theta would pass the test too, so the list must be sorted by theta.
        long k = 1;
        while (i + k < usedReflectionCount && theta(i + k) <= theta(i) + CoincidentTheta) ++k;
        const float t = theta(i);
        PlacedPeak peak{i, k, 0, 0};
        if (!tube) {
            peak.center1 = pattern_->GetPointIndexOf2Theta(2.0f * t);
        } else {
            // Bragg's law gives a line separation in theta of deltaLambda * tan(theta) / lambda.
            // It is divided so that the intensity-weighted mean stays at t: with ratio 0.5 the
            // first line moves down by half a shift and the second up by a whole one, and 1 *
            // (-0.5) + 0.5 * 1 = 0.
            const float shift = deltaLambda * std::tan(t) / ((1.0f + ratio) * lambda);
            peak.center1 = pattern_->GetPointIndexOf2Theta(2.0f * (t - ratio * shift));
            peak.center2 = pattern_->GetPointIndexOf2Theta(2.0f * (t + shift));
        }
        placedPeaks_.push_back(peak);
        i += k;
    }
    placementClock_.Tick();
}

// Refreshes the intensities and the profiles, then draws the peaks if anything is newer than the
// last result. Pattern and reflections must exist before the calls below, which the first test
// ensures.
void PowderPatternDiffraction::CalcPowderPattern()
{
    if (!HasPeaksToPlace()) {
        // An empty pattern without a grid, zeros without reflections.
        calc_.Resize(PatternHasGrid() ? static_cast<int>(pattern_->GetPointCount()) : 0);
        calc_.Fill(0.0f);
        calcClock_.Tick();
        return;
    }
    CalcReflectionIntensities();
    BuildProfileMatrix();
    // Changes of the grid or of the 2theta corrections need no test of their own, as they renew
    // profileClock_ in BuildProfileMatrix.
    const Radiation& radiation = GetRadiation();
    // The tube lines follow the spectrum, the ratio and the line separation.
    if (calcClock_ > intensityClock_ && calcClock_ > profileClock_
        && calcClock_ > radiation.GetSpectrumClock() && calcClock_ > radiation.GetWavelengthClock()) {
        return;
    }
    // An unsupported spectrum is refused before calc_ is cleared, so the last result survives the
    // exception.
    const long spectrum = radiation.GetSpectrumType();
    if (spectrum != Monochromatic && spectrum != XRayTube) {
        throw TesseraException("PowderPatternDiffraction::CalcPowderPattern():Beam must either be "
                               "monochromatic or from an XRay Tube !!");
    }
    PreparePeakPlacement();
    calc_.Resize(static_cast<int>(pattern_->GetPointCount()));
    calc_.Fill(0.0f);
    const float ratio = radiation.GetTubeAlpha2Alpha1Ratio();
    for (const PlacedPeak& peak : placedPeaks_) {
        // Coincident reflections are drawn once, with their summed intensity and the profile row
        // of the first.
        float intensity = intensities_(peak.first);
        for (long k = 1; k < peak.count; ++k) intensity += intensities_(peak.first + k);
        // For a tube the total is shared between two lines: with ratio 0.5, an intensity of 300
        // becomes 200 and 100. The second line is tried only if placing the first returned true.
        if (spectrum == Monochromatic) {
            PlaceRow(peak.first, peak.center1, intensity);
        } else if (PlaceRow(peak.first, peak.center1, intensity / (1.0f + ratio))) {
            PlaceRow(peak.first, peak.center2, ratio * intensity / (1.0f + ratio));
        }
    }
    calcClock_.Tick();
}

// Hands out pointers to this object's own vectors, so they follow later updates and must not
// outlive it. The limits clock ticks only when the limits are renewed, which is how
// PowderPattern::PrepareIntegrationIntervals learns of a change.
void PowderPatternDiffraction::GetIntegrationLimits(const CrystVector<long>*& first,
                                                    const CrystVector<long>*& last)
{
    BuildProfileMatrix();
    first = &integrationFirst_;
    last = &integrationLast_;
    if (!HasPeaksToPlace()) {
        // Emptied limits are a change too: the pattern must drop its old intervals.
        if (integrationFirst_.GetElementCount() > 0) integrationLimitsClock_.Tick();
        integrationFirst_.Resize(0);
        integrationLast_.Resize(0);
        return;
    }
    // The size test forces a rebuild when the number of reflections no longer matches, whatever
    // the clocks say.
    const bool sized = integrationFirst_.GetElementCount() == reflectionCount;
    if (sized && !(profileClock_ > integrationLimitsClock_)) return;
    std::cout << " Integrated R/Rw-factors up to +/- " << IntegrationHalfWidth << "*FWHM" << std::endl;
    integrationFirst_.Resize(static_cast<int>(reflectionCount));
    integrationLast_.Resize(static_cast<int>(reflectionCount));
    for (long r = 0; r < reflectionCount; ++r) {
        const float twoTheta = 2.0f * theta(r);
        // A reflection at 2theta 0.5 with FWHM 0.01 is integrated from 0.48 to 0.52. The indices
        // are not limited to the grid here; the pattern clips them when it merges the intervals.
        const float halfWidth = IntegrationHalfWidth * ProfileFwhm(profileU_, profileV_, profileW_, theta(r));
        integrationFirst_(r) = pattern_->GetPointIndexOf2Theta(twoTheta - halfWidth);
        integrationLast_(r) = pattern_->GetPointIndexOf2Theta(twoTheta + halfWidth);
    }
    integrationLimitsClock_.Tick();
}

void PowderPatternDiffraction::EnterOptimization(bool allowApproximations, bool second)
{
    // The half-width of the profile rows depends on useFastTrig, so a change of mode makes the
    // matrix stale although no other input has changed. The comparison has to precede the base
    // call, which receives the new mode.
    if (allowApproximations != useFastTrig) profileClock_.Reset();
    ScatteringData::EnterOptimization(allowApproximations, second);
}

void PowderPatternDiffraction::LeaveOptimization()
{
    // Rows built with the halved width must not be reused for full calculations; if the fast mode
    // was off, the matrix is still good.
    if (useFastTrig) profileClock_.Reset();
    ScatteringData::LeaveOptimization();
}

void PowderPatternDiffraction::AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                                                unsigned int& next) const
{
    AssignOneGeneGroup(list, groups, next);
}

WindowPeer* PowderPatternDiffraction::WXCreate(wxWindow* parent)
{
    // Without an installed window framework there is no window, and peerWindow_ is left alone.
    if (PowderPatternDiffractionWindowHook == nullptr) return nullptr;
    peerWindow_ = PowderPatternDiffractionWindowHook(parent, this);
    return peerWindow_;
}

} // namespace Tessera
