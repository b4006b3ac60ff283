#pragma once
// One crystalline phase of a powder pattern: the reflections of its crystal
// up to the pattern's largest angle, their integrated intensities (|F|^2 x
// multiplicity x intensity corrections and texture), a sampled peak profile
// per reflection, and the sum of the peaks on the pattern's 2theta grid,
// split into the Kalpha1 and Kalpha2 lines for an X-ray tube. Every stage is
// a cache recomputed only when one of its inputs changed, so a move of the
// atoms recomputes only the structure factors, the intensities and the
// placement of the peaks.
#include "diffraction/PowderPatternComponent.h"
#include "diffraction/ScatteringCorr.h"
#include "diffraction/ScatteringData.h"
#include "diffraction/TextureMarchDollase.h"
#include "refinable/RefObjOpt.h"
#include "vector/CrystMatrix.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Tessera {

class PowderPatternDiffraction;

// Creates the window of a diffraction phase. Installed by the window framework.
using PowderPatternDiffractionWindowFactory = WindowPeer* (*)(wxWindow* parent,
                                                              PowderPatternDiffraction* phase);
inline constinit PowderPatternDiffractionWindowFactory PowderPatternDiffractionWindowHook = nullptr;

class PowderPatternDiffraction : public ScatteringData, public PowderPatternComponent {
public:
    // Pseudo-Voigt profile with U = V = 0, W = 3e-5, Eta0 = 0.5, Eta1 = 0;
    // f'' left out; no texture phase.
    PowderPatternDiffraction();
    ~PowderPatternDiffraction() override;

    // A phase with the same reflections, crystal, profile type and the six
    // profile values, attached to no pattern.
    PowderPatternDiffraction* Clone() const override;
    const std::string& GetObjectType() const override;
    void AttachToPattern(PowderPattern& pattern) override;
    const CrystVector<float>& GetCalcPattern() override;
    // Every reflection up to the Bragg angle of one step beyond the pattern's
    // last point, equivalent reflections merged into multiplicities.
    virtual void GenHKLFullSpace();
    using ScatteringData::GenHKLFullSpace;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // The phase's own parameters form one gene group.
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;
    // The profile rows are half as wide while approximations are allowed.
    void EnterOptimization(bool allowApproximations, bool second) override;
    void LeaveOptimization() override;
    // The parent pattern's radiation; raises when the phase is not attached.
    Radiation& GetRadiation() override;
    using ScatteringData::GetRadiation;
    void CalcPowderPattern() override;
    virtual void CalcReflectionIntensities();
    // Regenerates the reflection list when the space group, the cell, the
    // wavelength or the pattern's grid changed since it was generated.
    void PrepareForCalculation() override;
    virtual void InitProfileParameters();
    // First and last pattern point of +-2 FWHM around every reflection, not
    // clipped to the grid.
    void GetIntegrationLimits(const CrystVector<long>*& first, const CrystVector<long>*& last) override;
    void SetMaxSinThetaOvLambda(float limit) override;
    WindowPeer* WXCreate(wxWindow* parent) override;

    // The product of the intensity corrections of every reflection.
    void CalcIntensityCorrections();
    // One profile row per reflection, 2w + 1 points wide; refuses, before
    // allocating, more values in all than the process-wide limit.
    void BuildProfileMatrix();
    static constexpr long DefaultProfileValueLimit = 250000000;  // about 1 GB of floats
    static long GetProfileValueLimit();
    // Sets the limit of BuildProfileMatrix for the whole process; returns the old one.
    static long SetProfileValueLimit(long limit);

    // Results as last computed.
    const CrystVector<float>& GetCorrections() const { return corrections_; }
    const CrystVector<float>& GetIntensities() const { return intensities_; }
    const CrystMatrix<float>& GetProfileMatrix() const { return profileMatrix_; }
    long GetProfileHalfWidth() const { return profileHalfWidth_; }
    const RefinableObjClock& GetCorrectionsClock() const { return correctionsClock_; }
    const RefinableObjClock& GetIntensityClock() const { return intensityClock_; }
    const RefinableObjClock& GetProfileClock() const { return profileClock_; }

    TextureMarchDollase& GetTexture() { return texture_; }
    // The values behind the profile parameters "U", "V", "W", "Eta0" and "Eta1".
    const float* GetProfileUAddress() const { return &profileU_; }
    const float* GetProfileVAddress() const { return &profileV_; }
    const float* GetProfileWAddress() const { return &profileW_; }
    const float* GetEta0Address() const { return &eta0_; }
    const float* GetEta1Address() const { return &eta1_; }

private:
    PowderPatternDiffraction(const PowderPatternDiffraction& other);
    // The parent pattern; raises when the phase is not attached.
    PowderPattern& AttachedPattern() const;
    // A pattern without points or step has nothing to compute.
    bool PatternHasGrid() const;
    // A grid and at least one reflection.
    bool HasPeaksToPlace() const;
    // Adds row r centred on point center of the pattern's grid; false when
    // the window starts beyond the last point.
    bool PlaceRow(long r, long center, float intensity);
    // Groups the used reflections into peaks and finds their points, when
    // the angles, the pattern's grid or 2theta corrections, the wavelength,
    // the spectrum or the used reflections changed since the last time.
    void PreparePeakPlacement();

    // Reflections first .. first + count - 1 (closer than the coincidence
    // limit) drawn with row first at point center1, and under a tube its
    // second line at center2.
    struct PlacedPeak {
        long first;
        long count;
        long center1;
        long center2;
    };

    RefinableObjClock profileParClock_;
    RefinableObjClock correctionsClock_;
    RefinableObjClock profileClock_;
    RefinableObjClock intensityClock_;
    RefObjOpt profileType_;
    float profileCutoff_ = 5.0f;
    float profileU_ = 0.0f;
    float profileV_ = 0.0f;
    float profileW_ = 3e-5f;
    float eta0_ = 0.5f;
    float eta1_ = 0.0f;
    CrystVector<float> corrections_;
    LorentzCorr lorentzCorr_;
    PolarizationCorr polarizationCorr_;
    PowderSlitApertureCorr slitApertureCorr_;
    TextureMarchDollase texture_;
    CrystVector<float> intensities_;
    CrystMatrix<float> profileMatrix_;
    long profileHalfWidth_ = 0;
    CrystVector<long> integrationFirst_;
    CrystVector<long> integrationLast_;
    std::vector<PlacedPeak> placedPeaks_;
    RefinableObjClock placementClock_;
};

} // namespace Tessera
