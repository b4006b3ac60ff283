#pragma once
// A contribution to a powder pattern: the pattern sums the calculated
// intensities of its components on its 2theta grid, multiplying those that are
// scalable (diffraction phases) by a refinable scale factor and adding the
// others (backgrounds) as they are.
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObj.h"
#include "vector/CrystVector.h"

#include <string>

namespace Tessera {

class PowderPattern;

// RefinableObj is a virtual base, so that a component that is also scattering
// data (a diffraction phase) holds a single one.
class PowderPatternComponent : public virtual RefinableObj {
public:
    // Enters PowderPatternComponentRegistry.
    PowderPatternComponent();
    PowderPatternComponent(const PowderPatternComponent&) = delete;
    PowderPatternComponent& operator=(const PowderPatternComponent&) = delete;
    // Leaves PowderPatternComponentRegistry.
    ~PowderPatternComponent() override;

    const std::string& GetObjectType() const override;
    // Called by PowderPattern::AddComponent; the pattern is not owned.
    virtual void AttachToPattern(PowderPattern& pattern) = 0;
    // Brings the intensities up to date and returns them, one per point of the
    // pattern.
    virtual const CrystVector<float>& GetCalcPattern() = 0;
    // Recomputes the intensities when an input is newer than calcClock_.
    virtual void CalcPowderPattern() = 0;
    // The first and last point of every integration interval, or two nulls
    // when the component has none.
    virtual void GetIntegrationLimits(const CrystVector<long>*& first,
                                      const CrystVector<long>*& last) = 0;
    virtual void SetMaxSinThetaOvLambda(float limit) = 0;
    void PrepareForCalculation() override = 0;

    bool IsScalable() const { return isScalable_; }
    // The pattern the component was added to, or null.
    PowderPattern* GetParentPowderPattern() const { return pattern_; }
    const RefinableObjClock& GetCalcClock() const { return calcClock_; }
    // The calculated pattern as last computed, not brought up to date.
    const CrystVector<float>& GetLastCalcPattern() const { return calc_; }
    const RefinableObjClock& GetIntegrationLimitsClock() const { return integrationLimitsClock_; }

protected:
    CrystVector<float> calc_;
    bool isScalable_ = false;
    // Ticked whenever calc_ has been recomputed.
    RefinableObjClock calcClock_;
    PowderPattern* pattern_ = nullptr;
    RefinableObjClock integrationLimitsClock_;
};

// The module's global registries, created on first use in this order (the
// pattern registry makes sure the component registry exists first) and
// destroyed at exit in the reverse order, without destroying their members.
//
// "List of all PowderPattern Components": every component, from construction
// to destruction.
ObjRegistry<PowderPatternComponent>& PowderPatternComponentRegistry();
// "List of all PowderPattern objects": every powder pattern.
ObjRegistry<PowderPattern>& PowderPatternRegistry();

} // namespace Tessera
