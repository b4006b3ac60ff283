#pragma once
// A restrained quantity: its category, its limits and two optional penalty
// terms (distance outside the limits, distance from a reference value), each
// measured in units of sigma.
#include "refinable/RefParType.h"

namespace Tessera {

class Restraint {
public:
    Restraint(const RefParType* type, float min, float max, bool hasMin, bool hasMax, float sigma);
    virtual ~Restraint() = default;

    virtual float GetValue() const = 0;
    // ((distance outside the limits) / sigma)^2 when the limit penalty is active.
    virtual float GetLimitCost() const;

    const RefParType* GetType() const { return type_; }

    void SetSigma(float sigma) { sigma_ = sigma; }
    // Sets the flag and takes the current value as the reference.
    void SetRestrainedToReference(bool restrained);
    void SetReferenceToCurrent() { reference_ = GetValue(); }
    // ((value - reference) / sigma)^2 when restrained to the reference, else 0.
    float GetReferenceCost() const;

protected:
    Restraint(const Restraint&) = default;
    Restraint& operator=(const Restraint&) = default;

    const RefParType* type_;
    float min_;
    float max_;
    bool hasMin_;
    bool hasMax_;
    float sigma_;
    bool limitRestraintActive_ = false;
    bool restrainedToReference_ = false;
    float reference_ = 0;
};

} // namespace Tessera
