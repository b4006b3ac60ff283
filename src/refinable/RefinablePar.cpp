/*
 * Construction, copying, limit changes, derivative step and field window of a parameter that
 * points to a float it does not own. Limits are kept in stored units, so display limits are
 * divided by the display scale on the way in. Changes to limits, use or periodicity tick the
 * attached clock, if there is one, which lets results computed earlier be recognized as stale.
 */
#include "refinable/RefinablePar.h"

#include "refinable/TesseraException.h"

#include <iostream>

namespace Tessera {

// The random-move step is one hundredth of the range, even when hasLimits is false: min 0 and max
// 2 give 0.02.
RefinablePar::RefinablePar(const std::string& name, float* value, float min, float max,
                           const RefParType* type, int derivStepMode, bool hasLimits,
                           bool isFixed, bool isUsed, bool isPeriodic, float displayScale,
                           float period)
    : Restraint(type, min, max, hasLimits, hasLimits, max - min),
      name_(name),
      value_(value),
      hasLimits_(hasLimits),
      isFixed_(isFixed),
      isUsed_(isUsed),
      isPeriodic_(isPeriodic),
      period_(period),
      optimStep_(static_cast<float>(0.01L * (static_cast<long double>(max) - min))),
      derivStepMode_(derivStepMode),
      displayScale_(displayScale)
{
}

RefinablePar::RefinablePar(const RefinablePar& other)
    : Restraint(other),
      name_(other.name_),
      value_(other.value_),
      hasLimits_(other.hasLimits_),
      isFixed_(other.isFixed_),
      isUsed_(other.isUsed_),
      isPeriodic_(other.isPeriodic_),
      period_(other.period_),
      optimStep_(other.optimStep_),
      derivStep_(other.derivStep_),
      derivStepMode_(other.derivStepMode_),
      displayScale_(other.displayScale_),
      hasClock_(other.hasClock_),
      clock_(other.clock_),
      peerWindow_(nullptr)
{
}

RefinablePar& RefinablePar::operator=(const RefinablePar& other)
{
    // Without this exit, self-assignment would delete the parameter's own window.
    if (this == &other) return *this;
    WXDeletePeer();
    Restraint::operator=(other);
    name_ = other.name_;
    value_ = other.value_;
    hasLimits_ = other.hasLimits_;
    isFixed_ = other.isFixed_;
    isUsed_ = other.isUsed_;
    isPeriodic_ = other.isPeriodic_;
    period_ = other.period_;
    optimStep_ = other.optimStep_;
    derivStep_ = other.derivStep_;
    derivStepMode_ = other.derivStepMode_;
    displayScale_ = other.displayScale_;
    hasClock_ = other.hasClock_;
    // From here on this parameter moves the source's float and ticks the source's clock.
    clock_ = other.clock_;
    return *this;
}

RefinablePar::~RefinablePar()
{
    WXDeletePeer();
}

void RefinablePar::SetHasLimits(bool hasLimits)
{
    // The flag is stored twice: Bound() reads hasLimits_, while hasMin_ and hasMax_ come from
    // Restraint, so all three must change together.
    hasLimits_ = hasLimits;
    hasMin_ = hasLimits;
    hasMax_ = hasLimits;
    Tick();
}

void RefinablePar::SetUsed(bool used)
{
    isUsed_ = used;
    Tick();
}

void RefinablePar::SetPeriodic(bool periodic, float period)
{
    isPeriodic_ = periodic;
    period_ = period;
    Tick();
}

void RefinablePar::SetDisplayMin(float min)
{
    // With a display scale of 100, a displayed minimum of 50 is stored as 0.5.
    min_ = min / displayScale_;
    Tick();
}

void RefinablePar::SetDisplayMax(float max)
{
    max_ = max / displayScale_;
    Tick();
}

void RefinablePar::SetRelativeLimits(float below, float above)
{
    // Both offsets are added, so a lower limit needs a negative one: value 3 with -1 and 2 gives 2
    // to 5. SetHasLimits() then ticks.
    min_ = *value_ + below;
    max_ = *value_ + above;
    SetHasLimits(true);
}

float RefinablePar::GetDerivativeStep() const
{
    if (derivStepMode_ == 0) return derivStep_;
    // A value of 200 with step 0.00001 gives 0.002, and a negative value gives a negative step.
    // Zero is replaced because a finite difference divides by the step.
    const float step = derivStep_ * *value_;
    return step == 0 ? 0.00000001f : step;
}

void RefinablePar::SetDerivativeStep(float step)
{
    Tick();
    derivStep_ = step;
}

void RefinablePar::Print() const
{
    std::cout << name_ << " : " << GetDisplayValue() << " Fixed:" << int(isFixed_)
              << " Periodic:" << int(isPeriodic_) << " Limited:" << int(hasLimits_)
              << " Min:" << GetDisplayMin() << " Max:" << GetDisplayMax() << " Step:" << optimStep_
              << std::endl;
}

WindowPeer* RefinablePar::WXCreate(wxWindow* parent)
{
    if (peerWindow_ != nullptr) {
        throw TesseraException("RefinablePar::WXCreate():" + name_ + " WXFieldRefPar already exists !");
    }
    // With no factory installed the parameter simply stays without a window.
    if (ParFieldWindowHook == nullptr) return nullptr;
    peerWindow_ = ParFieldWindowHook(parent, name_, this, 50);
    return peerWindow_;
}

void RefinablePar::WXDeletePeer()
{
    // The window calls WXForgetPeer() from its destructor; forget it first.
    WindowPeer* window = peerWindow_;
    peerWindow_ = nullptr;
    delete window;
}

} // namespace Tessera
