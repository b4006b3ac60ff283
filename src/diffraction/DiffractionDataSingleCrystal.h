#pragma once
// A list of single-crystal reflections with observed intensities, computed
// from one crystal with the data set's own radiation. Calculated intensities
// are scale x |F|^2 (no multiplicity, no Lorentz-polarization factor); the
// two cost functions compare them with the observed ones by R and Rw at the
// best scale, optionally summed over reflections of equal sin(theta)/lambda
// (twinned crystals). Without observed data the set only simulates and lists
// calculated intensities.
#include "diffraction/Radiation.h"
#include "diffraction/ScatteringData.h"
#include "refinable/ObjRegistry.h"
#include "refinable/RefObjOpt.h"

#include <string>

namespace Tessera {

class Crystal;
class DiffractionDataSingleCrystal;

// Creates the window of a single-crystal data set. Installed by the window
// framework.
using SingleCrystalWindowFactory = WindowPeer* (*)(wxWindow* parent,
                                                    DiffractionDataSingleCrystal* data);
inline constinit SingleCrystalWindowFactory SingleCrystalWindowHook = nullptr;

class DiffractionDataSingleCrystal : public ScatteringData {
public:
    // Choices of the option "Twinning correction".
    enum Twinning : long { NoTwinning = 0, SumEquivalentReflections = 1 };

    // Each enters SingleCrystalDataRegistry and TopRefinableObjRegistry.
    DiffractionDataSingleCrystal();
    explicit DiffractionDataSingleCrystal(Crystal& crystal);
    DiffractionDataSingleCrystal(const DiffractionDataSingleCrystal& old);
    DiffractionDataSingleCrystal& operator=(const DiffractionDataSingleCrystal&) = delete;

    // Virtual interface, in slot order.
    ~DiffractionDataSingleCrystal() override;
    DiffractionDataSingleCrystal* Clone() const override;
    Radiation& GetRadiation() override { return radiation_; }
    using ScatteringData::GetRadiation;
    // The base sort, then iobs, sigma and weight follow their reflections
    // when they held one value per reflection of the old list.
    CrystVector<long> SortBySinThetaLambda(float maxTheta) override;
    const std::string& GetObjectType() const override;
    // R factors and chi^2 of the current icalc (call UpdateIcalc first), over
    // the used reflections or the twinning groups. Without observed data
    // they throw; a zero denominator gives 1 (worst agreement) and a console
    // line.
    virtual float Rw() const;
    virtual float R() const;
    virtual float Chi2() const;
    // Multiply the scale (and icalc) by the factor that minimizes Rw or R;
    // nothing changes when there is nothing calculated to scale.
    virtual void FitScaleFactorForRw();
    virtual void FitScaleFactorForR();
    virtual float GetBestRFactor();
    virtual void DeriveSigmaFromIobs();
    // Weight 1/sigma^2, 0 for sigma below minRelSigma x the largest |sigma|
    // and for sigma 0.
    virtual void DeriveWeightFromSigma(float minRelSigma);
    virtual void PrintObservedData();
    virtual void PrintObservedAndCalcData();
    // 0 "Best R()", 1 "Best Rw()": UpdateIcalc, fit the scale, R or Rw.
    long GetCostFunctionCount() const override;
    const std::string& GetCostFunctionName(long i) const override;
    const std::string& GetCostFunctionDescription(long i) const override;
    float GetCostFunctionValue(long i) override;
    long GetLSQFunctionCount() const override;
    const CrystVector<float>& GetLSQCalc(long i) override;
    const CrystVector<float>& GetLSQObs(long i) const override;
    const CrystVector<float>& GetLSQWeight(long i) const override;
    virtual void SetRadiationType(long type);
    // Prints that the data set has no parameters of its own.
    virtual void InitRefParList();
    WindowPeer* WXCreate(wxWindow* parent) override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;

    // The list becomes these reflections in this order, observed; weights 0,
    // multiplicities 1. Refuses vectors of different lengths.
    void SetHklIobsSigma(const CrystVector<long>& h, const CrystVector<long>& k,
                         const CrystVector<long>& l, const CrystVector<float>& iobs,
                         const CrystVector<float>& sigma);
    const CrystVector<float>& GetIobs() const { return iobs_; }
    const CrystVector<float>& GetSigma() const { return sigma_; }
    const CrystVector<float>& GetWeight() const { return weight_; }
    // Replace the vectors; a simulated list stays without observed data.
    void SetIobs(const CrystVector<float>& iobs);
    void SetWeight(const CrystVector<float>& weight);
    // icalc after UpdateIcalc.
    const CrystVector<float>& GetIcalc();
    bool HasObservedData() const { return hasObservedData_; }
    float GetScaleFactor() const { return scaleFactor_; }

    void SetWavelength(float lambda) { radiation_.SetWavelength(lambda); }
    void SetXRayTube(const std::string& name, float alpha2Alpha1Ratio)
    {
        radiation_.SetXRayTube(name, alpha2Alpha1Ratio);
    }

    RefObjOpt& GetTwinningOption() { return twinningOption_; }
    const CrystVector<long>& GetGroupEnd() const { return groupEnd_; }
    const CrystVector<float>& GetGroupIobs() const { return groupIobs_; }
    const CrystVector<float>& GetGroupIcalc() const { return groupIcalc_; }
    const CrystVector<float>& GetGroupWeight() const { return groupWeight_; }

    // Reads count rows of "H K L Iobs" (sigma = sqrt(Iobs), weight 1/Iobs
    // floored) or, after skipLines lines, "H K L Iobs Sigma" (weight
    // 1/sigma^2 floored), then sorts them by sin(theta)/lambda. A file that
    // cannot be opened or holds fewer than count complete rows raises
    // naming the file and the row, and changes nothing.
    void ImportHklIobs(const std::string& fileName, long count);
    void ImportHklIobsSigma(const std::string& fileName, long count, int skipLines);

    // icalc := scale x |F|^2 and, with twinning, the group sums.
    void UpdateIcalc();
    // Groups of used reflections whose sin(theta)/lambda lies within 0.0001
    // of the group's first one.
    void BuildTwinningGroups();
    // "H K L Iobs Icalc theta sin(theta)/lambda Re(F) Im(F)" per reflection
    // (without Iobs for a simulated list). A file that cannot be created or
    // written raises naming it.
    void WriteHklIobsIcalc(const std::string& fileName);

private:
    // The rows of a reflection list element, committed when complete.
    void ReadReflectionRows(std::istream& in, const XMLCrystTag& listTag);
    // Constructor steps shared by the two plain constructors.
    void InitOptions();
    // Replaces the list and the observed values with imported rows.
    void CommitImportedRows(const CrystVector<float>& h, const CrystVector<float>& k,
                            const CrystVector<float>& l, const CrystVector<float>& iobs,
                            const CrystVector<float>& sigma, const CrystVector<float>& weight);
    // The used reflections that have observed, calculated and weight values.
    long ComparedReflectionCount() const;
    bool IsTwinned() const { return twinningOption_.GetChoice() == SumEquivalentReflections; }
    // Multiplies scale, icalc and the group sums by s unless s is unusable.
    void ApplyScale(float sumCalcObs, float sumCalcCalc);

    bool hasObservedData_ = false;
    CrystVector<float> iobs_;
    CrystVector<float> sigma_;
    CrystVector<float> weight_;
    CrystVector<float> icalc_;
    float scaleFactor_ = 1.0f;
    RefinableObjClock clockIcalc_;
    RefinableObjClock clockScaleFactor_;
    RefObjOpt twinningOption_;
    CrystVector<float> groupIobs_;
    CrystVector<float> groupIcalc_;
    CrystVector<float> groupWeight_;
    CrystVector<long> groupEnd_;
    RefinableObjClock clockTwinningGroups_;
    Radiation radiation_;
};

// "Global DiffractionDataSingleCrystal Registry": every single-crystal data
// set; created on first use, never deletes its members.
ObjRegistry<DiffractionDataSingleCrystal>& SingleCrystalDataRegistry();

} // namespace Tessera
