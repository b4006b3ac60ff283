#pragma once
// One powder diffraction diagram: observed intensities with their sigma and
// weights on a regular 2theta grid, the radiation that produced them, the
// components whose calculated intensities add up to the calculated pattern
// (one scale factor each), three refinable corrections of the 2theta scale,
// excluded regions and the sin(theta)/lambda limit of the calculation.
// All angles are radians in memory.
#include "diffraction/AgreementSums.h"
#include "diffraction/PowderPatternComponent.h"
#include "diffraction/Radiation.h"
#include "refinable/RefinableObj.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace Tessera {

class PowderPattern;

// Creates the window of a powder pattern. Installed by the window framework.
using PowderPatternWindowFactory = WindowPeer* (*)(wxWindow* parent, PowderPattern* pattern);
inline constinit PowderPatternWindowFactory PowderPatternWindowHook = nullptr;

class PowderPattern : public RefinableObj {
public:
    // A pattern holds at most this many components: one scale factor each.
    static constexpr int MaxComponentCount = 20;
    // Grids and imported files beyond this many points are refused.
    static constexpr long MaxPointCount = 10000000;

    // Enters PowderPatternRegistry and TopRefinableObjRegistry.
    PowderPattern();
    // Deletes the components.
    ~PowderPattern() override;

    const std::string& GetObjectType() const override;
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;
    // Passes the sin(theta)/lambda limit to every component and prepares it;
    // does not recurse into the other sub-objects.
    void PrepareForCalculation() override;
    WindowPeer* WXCreate(wxWindow* parent) override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;
    // Stored only; reaches the components at the next PrepareForCalculation.
    virtual void SetMaxSinThetaOvLambda(float limit);
    // The three 2theta corrections; called once by the constructor.
    virtual void InitRefParList();

    // Takes ownership. A scalable component gets the parameter "Scale_" + its
    // current name. A 21st component is refused.
    void AddComponent(PowderPatternComponent& component);
    const ObjRegistry<PowderPatternComponent>& GetComponents() const { return components_; }
    ObjRegistry<PowderPatternComponent>& GetComponents() { return components_; }

    // Grid for a simulation; refuses a step that is not positive, a value
    // that is not finite and a count outside 1 .. MaxPointCount.
    void Set2ThetaGrid(float twoThetaMin, float step, long count);
    long GetPointCount() const { return pointCount_; }
    float Get2ThetaMin() const { return twoThetaMin_; }
    float Get2ThetaStep() const { return twoThetaStep_; }
    // One step beyond the last point.
    float Get2ThetaMax() const;
    // Ticked by every change of the grid.
    const RefinableObjClock& Get2ThetaGridClock() const { return gridClock_; }
    // Ticked by the three 2theta corrections.
    const RefinableObjClock& Get2ThetaCorrClock() const { return corrClock_; }
    // The values behind "2Theta0", "2ThetaDispl" and "2ThetaTransp".
    const float* Get2ThetaZeroAddress() const { return &twoThetaZero_; }
    const float* Get2ThetaDisplacementAddress() const { return &twoThetaDisplacement_; }
    const float* Get2ThetaTransparencyAddress() const { return &twoThetaTransparency_; }

    Radiation& GetRadiation() { return radiation_; }
    const Radiation& GetRadiation() const { return radiation_; }
    void SetRadiationType(long type) { radiation_.SetRadiationType(type); }
    void SetWavelength(float lambda) { radiation_.SetWavelength(lambda); }
    void SetXRayTube(const std::string& name, float alpha2Alpha1Ratio)
    {
        radiation_.SetXRayTube(name, alpha2Alpha1Ratio);
    }
    // Angstrom.
    float GetWavelength() const { return radiation_.GetWavelength()(0); }

    // Brings the calculated pattern up to date and returns it.
    const CrystVector<float>& GetCalc();
    // Sum of the components without a scale factor; empty when there are none.
    const CrystVector<float>& GetBackgroundCalc() const { return backgroundCalc_; }
    const CrystVector<float>& GetObs() const { return obs_; }
    const CrystVector<float>& GetSigma() const { return sigma_; }
    const CrystVector<float>& GetWeight() const { return weight_; }

    // Replaces the observed intensities (as many as the grid has points),
    // derives sigma = sqrt(|obs|) and the weights. Refuses a vector of another
    // length, changing nothing.
    void SetPowderPatternObs(const CrystVector<float>& obs);
    // Replaces the grid and the observed data as given (three vectors of one
    // length, any length from 0). Points need a finite first 2theta, a finite
    // positive step and at most MaxPointCount points; without points any
    // finite grid is taken. Otherwise raises, changing nothing.
    void ReplaceObservedData(float twoThetaMin, float step, const CrystVector<float>& obs,
                             const CrystVector<float>& sigma, const CrystVector<float>& weight);
    void DeriveSigmaFromObs();
    // Weights 1/sigma^2, with sigma no smaller than relativeMinimum times the
    // largest sigma; all weights 1 when every sigma is 0.
    void DeriveWeightFromSigma(float relativeMinimum);
    // Adds the region, kept sorted by its start. Refuses min >= max and bounds
    // that are not finite.
    void Exclude2ThetaRange(float min, float max);
    const CrystVector<float>& GetExcludedMin() const { return excludedMin_; }
    const CrystVector<float>& GetExcludedMax() const { return excludedMax_; }

    // 2theta + zero + displacement / cos(theta) + transparency * sin(2theta).
    float Apply2ThetaCorrection(float twoTheta) const;
    // Index of the point at the corrected angle, truncated toward zero; not
    // clipped to the grid.
    long GetPointIndexOf2Theta(float twoTheta) const;

    // Sums the components into the calculated pattern when a scale factor, a
    // component or the grid changed since the last sum.
    void CalcPowderPattern();
    const RefinableObjClock& GetCalcClock() const { return calcClock_; }
    // Number of leading points below the sin(theta)/lambda limit.
    void UpdateUsedPointCount();
    long GetUsedPointCount() const { return usedPointCount_; }
    const RefinableObjClock& GetUsedPointCountClock() const { return usedPointCountClock_; }
    float GetMaxSinThetaOvLambda() const { return maxSinThetaOvLambda_; }
    // Reset whenever the observed data or the grid change, so that the
    // integration intervals are rebuilt at their next use.
    const RefinableObjClock& GetIntegrationClock() const { return integrationClock_; }

    // Observed-pattern imports. Each replaces the grid, the intensities, sigma
    // and the weights together, or raises naming the file and what is wrong
    // and leaves the pattern as it was.
    void ImportPowderPatternFullprof(const std::string& fileName);
    void ImportPowderPatternPSI_DMC(const std::string& fileName);
    void ImportPowderPatternILL_D1AD2B(const std::string& fileName);
    void ImportPowderPatternXdd(const std::string& fileName);
    void ImportPowderPatternSietronicsCPI(const std::string& fileName);
    void ImportPowderPattern2ThetaObsSigma(const std::string& fileName, int skipLines);
    void ImportPowderPattern2ThetaObs(const std::string& fileName, int skipLines);

    // Cost functions: 0 "Best R", 1 "Best Rw", 2 "Best R, integrated" and
    // 3 "Best Rw,integrated"; each refits the scale factors, then returns the
    // R factor at the best scale.
    long GetCostFunctionCount() const override;
    const std::string& GetCostFunctionName(long i) const override;
    const std::string& GetCostFunctionDescription(long i) const override;
    float GetCostFunctionValue(long i) override;
    // One least-squares function, the calculated pattern; the index is ignored.
    long GetLSQFunctionCount() const override;
    const CrystVector<float>& GetLSQCalc(long i) override;
    const CrystVector<float>& GetLSQObs(long i) const override;
    const CrystVector<float>& GetLSQWeight(long i) const override;

    // R factors over the used points outside the excluded regions, or over the
    // integration intervals. A zero denominator (no such point, observed all
    // 0) gives 1, the worst agreement, and a console line.
    float R();
    float Rw();
    float IntegratedR();
    float IntegratedRw();
    // Least-squares fit of the scale factors of every scalable component, the
    // background subtracted; calc is updated without a new sum. A system
    // without solution (nothing calculated, singular) keeps the old scales.
    void FitScaleFactorForR();
    void FitScaleFactorForRw();
    void FitScaleFactorForIntegratedR();
    void FitScaleFactorForIntegratedRw();
    // Rebuilds the integration intervals from the components' limits when
    // these or the used point count changed since the last build.
    void PrepareIntegrationIntervals();
    const CrystVector<long>& GetIntervalFirst() const { return intervalFirst_; }
    const CrystVector<long>& GetIntervalLast() const { return intervalLast_; }
    const CrystVector<float>& GetIntegratedObs() const { return integratedObs_; }
    const CrystVector<float>& GetIntegratedWeight() const { return integratedWeight_; }
    // Text listing: 2theta in degrees, obs, sigma, calc and weight per point.
    void WritePatternTable(std::ostream& out);

private:
    // The save file's reference to a component read before it: adds that
    // component with its scale, unless it belongs to a pattern already or
    // this pattern is full.
    void AddComponentReference(const XMLCrystTag& tag);
    // The observed rows of the save file with their grid, committed when complete.
    void ReadObservedRows(std::istream& in, const XMLCrystTag& listTag);
    // Stores an imported grid and its data, derives what the file did not
    // hold (sigma when sigma is null, and the weights) and reports it.
    void CommitImportedPattern(float twoThetaMin, float step, const CrystVector<float>& obs,
                               const CrystVector<float>* sigma);
    // The grid changed: every result tied to the old grid is stale.
    void GridChanged();
    // "<prefix>: %d points, 2theta=%7.3f -> %7.3f, step=%6.3f" to the user.
    void ReportGrid(const char* prefix) const;
    // The used points that have observed values: usedPointCount, unless the
    // grid grew after the observed data were set.
    long ComparedPointCount() const;
    // Calls visit(begin, end) for each run of used points outside the
    // excluded regions, in ascending order.
    template <class Visit>
    void ForEachFittedRun(Visit visit) const;
    // The observed points, the weights (or none) and the background (or none)
    // of the point-by-point sums.
    PointData FittedPointData(bool weighted) const;
    // R or Rw over the fitted runs of calc as it is.
    float PointR(bool weighted, const char* operation) const;
    // Fills the normal system of the point-by-point fit, weighted or not.
    void BuildPointFit(bool weighted);
    // Fills the normal system of the fit over the integration intervals.
    void BuildIntervalFit(bool weighted);
    // Solves the normal system and applies the new scales to calc.
    void ApplyScaleFit();
    // The scalable components, in registry order, into scalableIndex_.
    void FindScalableComponents();

    CrystVector<float> calc_;
    CrystVector<float> backgroundCalc_;
    CrystVector<float> obs_;
    CrystVector<float> sigma_;
    CrystVector<float> weight_;
    float twoThetaMin_ = 0.0f;
    float twoThetaStep_ = 0.0f;
    std::uint32_t pointCount_ = 0;
    Radiation radiation_;
    RefinableObjClock gridClock_;
    RefinableObjClock calcClock_;
    RefinableObjClock corrClock_;
    RefinableObjClock scaleClock_;
    CrystVector<float> excludedMin_;
    CrystVector<float> excludedMax_;
    float twoThetaZero_ = 0.0f;
    float twoThetaDisplacement_ = 0.0f;
    float twoThetaTransparency_ = 0.0f;
    ObjRegistry<PowderPatternComponent> components_;
    // The "Scale_" parameters point into this table, so it never moves.
    std::array<float, MaxComponentCount> scales_;
    CrystVector<int> scalableIndex_;
    CrystMatrix<float> fitMatrix_;
    CrystMatrix<float> fitVector_;
    CrystMatrix<float> fitSolution_;
    CrystVector<long> intervalFirst_;
    CrystVector<long> intervalLast_;
    CrystVector<float> integratedObs_;
    CrystVector<float> integratedWeight_;
    RefinableObjClock integrationClock_;
    float maxSinThetaOvLambda_ = 10.0f;
    std::uint32_t usedPointCount_ = 0;
    RefinableObjClock usedPointCountClock_;
};

} // namespace Tessera
