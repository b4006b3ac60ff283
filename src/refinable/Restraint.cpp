/*
 * Turns a quantity's excursion beyond its limits, or its drift from a reference, into squared
 * penalties, reading the value through the derived class's GetValue().
 */
#include "refinable/Restraint.h"

namespace Tessera {

Restraint::Restraint(const RefParType* type, float min, float max, bool hasMin, bool hasMax,
                     float sigma)
    : type_(type), min_(min), max_(max), hasMin_(hasMin), hasMax_(hasMax), sigma_(sigma)
{
}

float Restraint::GetLimitCost() const
{
    if (!limitRestraintActive_ || !(hasMin_ || hasMax_)) return 0;
    const float value = GetValue();
    // With min 1 and sigma 0.5, a value of 0 costs (1 / 0.5)^2 = 4; a value exactly on a limit
    // costs nothing.
    if (hasMin_ && value < min_) {
        const float q = (min_ - value) / sigma_;
        return q * q;
    }
    if (hasMax_ && value > max_) {
        const float q = (value - max_) / sigma_;
        return q * q;
    }
    return 0;
}

void Restraint::SetRestrainedToReference(bool restrained)
{
    restrainedToReference_ = restrained;
    SetReferenceToCurrent();
}

float Restraint::GetReferenceCost() const
{
    if (!restrainedToReference_) return 0;
    const float q = (GetValue() - reference_) / sigma_;
    return q * q;
}

} // namespace Tessera
