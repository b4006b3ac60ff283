#pragma once
// The base of every set of diffraction data computed from one crystal and one
// radiation (single-crystal data, the crystalline phase of a powder pattern):
// the reflection list with its derived arrays, its generation over the full
// reciprocal space with the merge of equivalent reflections and the removal
// of extinct ones, and the structure factors with their per-power factors.
//
// Every result is a cache with a clock and is recomputed only when one of its
// inputs changed. All per-reflection calculations run over the leading
// usedReflectionCount reflections; the structure-factor entries beyond them
// are 0.
//
// The reflection list lives in ScatteringData.cpp, the structure factors in
// StructureFactors.cpp.
#include "model/ScatteringComponent.h"
#include "refinable/RefinableObj.h"
#include "refinable/RefinableObjClock.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <vector>

namespace Tessera {

class Crystal;
class Radiation;
class SpaceGroup;

class ScatteringData : virtual public RefinableObj {
public:
    // No reflections, no crystal, a maximum sin(theta)/lambda of 10, every
    // recompute flag set, and the fixed parameter "Global Biso".
    ScatteringData();
    // For the copies of the derived classes: the reflections, the crystal
    // pointer, the modes, the limit and Global Biso of other; fresh caches.
    ScatteringData(const ScatteringData& other);
    ScatteringData& operator=(const ScatteringData&) = delete;

    // Virtual interface, in slot order.
    ~ScatteringData() override;
    virtual ScatteringData* Clone() const = 0;
    // The list in the order given, without sorting, merging or extinction
    // test; multiplicities are left as they are. Raises when the three
    // vectors differ in length.
    virtual void SetHklList(const CrystVector<float>& H, const CrystVector<float>& K,
                            const CrystVector<float>& L);
    // Every reflection of the attached crystal up to maxTheta (radians),
    // sorted by sin(theta)/lambda and without extinct reflections; with
    // useMultiplicity, equivalent reflections merged into one entry each.
    // Refuses, before allocating, a box of more (h, k, l) triples than the
    // process-wide limit (each costs about 125 bytes until the merge).
    virtual void GenHKLFullSpace(float maxTheta, bool useMultiplicity);
    virtual Radiation& GetRadiation() = 0;
    // The crystal becomes a sub-object with this object as its client; a
    // crystal attached before is detached.
    virtual void AttachCrystal(Crystal& crystal);
    // Undoes AttachCrystal; the crystal's destructor calls it for every data
    // set still attached. Later computations raise the no-crystal error.
    void DetachCrystal();
    virtual void PrintReflectionList(std::ostream& out);
    // Fast mode (tabulated sine and cosine) follows allowApproximations.
    void EnterOptimization(bool allowApproximations, bool second) override;
    // Back to exact structure factors.
    void LeaveOptimization() override;
    // A plain store; the change reaches the calculations through
    // GetUsedReflectionCount.
    virtual void SetMaxSinThetaOvLambda(float maxSinThetaOvLambda);
    // Integer and 2 pi copies of the indices, zeroed structure factors, every
    // reflection used; ticks clockHkl.
    virtual void UpdateHklDerivedArrays();
    // Sorts by sin(theta)/lambda, drops 0 0 0 and, when maxTheta > 0, cuts at
    // sin(maxTheta)/lambda (a reflection exactly there is cut). Returns the
    // old position of every reflection of the new list.
    virtual CrystVector<long> SortBySinThetaLambda(float maxTheta);
    // Decides which stages of CalcStructureFactors are stale.
    virtual void CheckScatteringComponents();
    // Cartesian reciprocal coordinates, sin(theta)/lambda and theta.
    virtual void CalcSinThetaLambda();
    // The resonant terms f' and f'' of every used scattering power.
    virtual void CalcFPrimeTerms();

    static constexpr long DefaultHklTripleLimit = 5000000;
    static long GetHklTripleLimit();
    // Sets the limit of GenHKLFullSpace for the whole process; returns the old one.
    static long SetHklTripleLimit(long limit);

    // Removes the systematically extinct reflections; returns the old
    // position of every reflection kept.
    CrystVector<long> RemoveExtinctReflections();

    const Radiation& GetRadiation() const { return const_cast<ScatteringData*>(this)->GetRadiation(); }
    // 0 neutron, 1 X-ray, 2 electron.
    long GetRadiationType() const;
    CrystVector<float> GetWavelength() const;

    // GetAttachedCrystal needs one.
    bool HasAttachedCrystal() const { return crystal != nullptr; }
    // The value behind the "Global Biso" parameter, for windows that find
    // parameters by value address.
    const float* GetGlobalBisoAddress() const { return &globalBiso; }
    Crystal& GetAttachedCrystal() { return *crystal; }
    const Crystal& GetAttachedCrystal() const { return *crystal; }

    long GetReflectionCount() const { return reflectionCount; }
    const CrystVector<float>& GetH() const { return h; }
    const CrystVector<float>& GetK() const { return k; }
    const CrystVector<float>& GetL() const { return l; }
    const CrystVector<long>& GetIntH() const { return intH; }
    const CrystVector<long>& GetIntK() const { return intK; }
    const CrystVector<long>& GetIntL() const { return intL; }
    const CrystVector<int>& GetMultiplicity() const { return multiplicity; }

    // Each brings the angles up to date first; they are a cache, so the
    // read-only forms may fill it too.
    const CrystVector<float>& GetReflectionOrthX() const;
    const CrystVector<float>& GetReflectionOrthY() const;
    const CrystVector<float>& GetReflectionOrthZ() const;
    const CrystVector<float>& GetSinThetaLambda() const;
    const CrystVector<float>& GetTheta() const;
    const RefinableObjClock& GetThetaClock() const { return clockTheta; }

    float GetMaxSinThetaOvLambda() const { return maxSinThetaOvLambda; }
    // The leading reflections with sin(theta)/lambda up to the maximum (one
    // exactly at it is used); ticks its clock when the count changes.
    long GetUsedReflectionCount();
    const RefinableObjClock& GetUsedReflectionCountClock() const { return clockUsedReflectionCount; }

    // Structure factors, brought up to date first.
    const CrystVector<float>& GetStructureFactorReal();
    const CrystVector<float>& GetStructureFactorImag();
    const CrystVector<float>& GetStructureFactorSq();

    // Leave f'' out (and merge Friedel mates in GenHKLFullSpace).
    void SetIgnoreImagScattFact(bool ignore);
    bool GetIgnoreImagScattFact() const { return ignoreImagScattFact; }

    // The stages of CalcStructureFactors.
    void CalcScatteringFactors();
    void CalcDebyeWallerFactors();
    void CalcGlobalDebyeWaller();
    // For each power index p of componentPowerIndex (-1 skips a component),
    // the sum over its components and their symmetry images of occupancy x
    // dynamical correction x exp(2 pi i h.r), over the used reflections;
    // real[p] and imag[p] get one entry per reflection, 0 beyond the used
    // ones. Exact, or through the tables with useFast.
    void CalcGeometricalStructureFactors(const ScatteringComponentList& list, const SpaceGroup& spaceGroup,
                                         const CrystVector<long>& componentPowerIndex,
                                         std::vector<CrystVector<float>>& real,
                                         std::vector<CrystVector<float>>& imag, bool useFast);
    void CalcStructureFactors();

protected:
    // Raises the library error that no crystal is attached.
    [[noreturn]] static void RaiseNoCrystal();

    long reflectionCount = 0;
    CrystVector<float> h, k, l;
    CrystVector<long> intH, intK, intL;
    CrystVector<float> twoPiH, twoPiK, twoPiL;
    CrystVector<float> reflOrthX, reflOrthY, reflOrthZ;
    CrystVector<int> multiplicity;
    CrystVector<float> fcalcReal, fcalcImag;
    CrystVector<float> fcalcSq;
    Crystal* crystal = nullptr;
    float globalBiso = 0;
    CrystVector<float> globalBisoFactor;
    bool useFastTrig = false;
    CrystVector<float> sinThetaLambda;
    CrystVector<float> theta;
    // Per used scattering power (compact index), then per reflection.
    CrystVector<float> fPrime, fSecond;
    std::vector<CrystVector<float>> temperatureFactor;
    std::vector<CrystVector<float>> scatteringFactor;
    std::vector<CrystVector<float>> geomStructFactReal, geomStructFactImag;
    RefinableObjClock clockHkl;
    RefinableObjClock clockStructFactor;
    RefinableObjClock clockStructFactorSq;
    RefinableObjClock clockTheta;
    RefinableObjClock clockScattFactor;
    RefinableObjClock clockScattFactorResonant;
    RefinableObjClock clockGeomStructFact;
    RefinableObjClock clockThermicFact;
    RefinableObjClock clockGlobalBiso;
    RefinableObjClock clockGlobalBisoFactor;
    // The crystal's list at the last check; not owned.
    const ScatteringComponentList* componentList = nullptr;
    // Compact index of each power by global id (-1 for an id no component
    // uses), and back.
    CrystVector<long> powerIndex;
    CrystVector<long> powerIds;
    long powerCount = 0;
    ScatteringComponentList lastComponentList;
    bool needResonantTerms = true;
    bool needTemperatureFactors = true;
    bool needScatteringFactors = true;
    bool needGeomStructFactors = true;
    bool needStructFactorSum = true;
    bool ignoreImagScattFact = false;
    float maxSinThetaOvLambda = 10;
    long usedReflectionCount = 0;
    RefinableObjClock clockUsedReflectionCount;

private:
    void AddGlobalBisoParameter();
    // The list becomes the given reflections, in that order.
    void KeepReflections(const CrystVector<long>& positions);
    // Geometrical factors of `list` over the first `reflections` reflections.
    void SumGeometricalFactors(const ScatteringComponentList& list, const SpaceGroup& spaceGroup,
                               const CrystVector<long>& componentPowerIndex,
                               std::vector<CrystVector<float>>& real, std::vector<CrystVector<float>>& imag,
                               bool useFast, long reflections) const;
    // Exact geometrical factors of `count` random points, one power each,
    // over every reflection of the list.
    void RandomPointFactors(int count, std::vector<CrystVector<float>>& real,
                            std::vector<CrystVector<float>>& imag) const;
    // Merges equivalent reflections into one entry with its multiplicity.
    void MergeEquivalentReflections();
};

} // namespace Tessera
