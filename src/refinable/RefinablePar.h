#pragma once
// One number of the model that the optimizer, the windows and the save files
// may change. The parameter does not hold the number: it points to a float kept
// by its owning object, and carries what is needed to move that number
// sensibly (limits or a period, fixed and used flags, the random-move step, the
// derivative step, the display scale and the owner's clock to tick).
#include "refinable/RefinableObjClock.h"
#include "refinable/Restraint.h"
#include "refinable/WindowPeer.h"

#include <iosfwd>
#include <string>

namespace Tessera {

class XMLCrystTag;

class RefinablePar : public Restraint {
public:
    // Does not bound the value it points to and ticks nothing; no clock, no window.
    RefinablePar(const std::string& name, float* value, float min, float max,
                 const RefParType* type, int derivStepMode, bool hasLimits, bool isFixed,
                 bool isUsed, bool isPeriodic, float displayScale, float period);
    // A copy points to the same float and clock but has no window: the window
    // belongs to the parameter that created it.
    RefinablePar(const RefinablePar& other);
    // Deletes this parameter's own window, then copies as above.
    RefinablePar& operator=(const RefinablePar& other);
    ~RefinablePar() override;

    // Value operations. Each ticks the attached clock, stores, then bounds.
    float GetValue() const override { return *value_; }
    void SetValue(float value)
    {
        Tick();
        *value_ = value;
        Bound();
    }
    float GetDisplayValue() const { return *value_ * displayScale_; }
    void SetDisplayValue(float value)
    {
        Tick();
        *value_ = value / displayScale_;
        Bound();
    }
    // The moves of the optimizer; a fixed parameter is left alone.
    void Shift(float delta)
    {
        if (isFixed_) return;
        Tick();
        *value_ += delta;
        Bound();
    }
    void MoveTo(float value)
    {
        if (isFixed_) return;
        Tick();
        *value_ = value;
        Bound();
    }

    // The float this parameter moves; its owner finds the parameter by it.
    const float* GetValuePointer() const { return value_; }

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    bool IsFixed() const { return isFixed_; }
    void SetFixed(bool fixed) { isFixed_ = fixed; }

    bool HasLimits() const { return hasLimits_; }
    // Does not bound the current value.
    void SetHasLimits(bool hasLimits);

    bool IsUsed() const { return isUsed_; }
    void SetUsed(bool used);

    bool IsPeriodic() const { return isPeriodic_; }
    void SetPeriodic(bool periodic, float period);
    float GetPeriod() const { return period_; }

    float GetMin() const { return min_; }
    float GetMax() const { return max_; }
    float GetDisplayMin() const { return min_ * displayScale_; }
    float GetDisplayMax() const { return max_ * displayScale_; }
    // Neither bounds the current value nor changes sigma.
    void SetDisplayMin(float min);
    void SetDisplayMax(float max);
    // Limits at value + below and value + above, then limited.
    void SetRelativeLimits(float below, float above);

    float GetOptimStep() const { return optimStep_; }
    void SetOptimStep(float step) { optimStep_ = step; }

    // Absolute, or relative to the value (never exactly 0) in relative mode.
    float GetDerivativeStep() const;
    void SetDerivativeStep(float step);

    void AttachClock(RefinableObjClock& clock)
    {
        clock_ = &clock;
        hasClock_ = true;
    }

    // One console line: name, value, flags, limits and step.
    void Print() const;

    void WriteXML(std::ostream& out, const std::string& name, int indent) const;
    void WriteXML(std::ostream& out, int indent) const;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag);

    // Creates and keeps the field window; raises when there already is one.
    WindowPeer* WXCreate(wxWindow* parent);
    WindowPeer* WXGetPeer() const { return peerWindow_; }
    void WXDeletePeer();
    // Called by the window from its destructor.
    void WXForgetPeer() { peerWindow_ = nullptr; }

private:
    void Tick()
    {
        if (hasClock_) clock_->Tick();
    }
    // Clamps a limited value (not-a-number becomes max), else wraps a periodic
    // value once by the period.
    void Bound()
    {
        float& v = *value_;
        if (hasLimits_) {
            if (!(max_ >= v)) v = max_;
            if (min_ > v) v = min_;
        } else if (isPeriodic_) {
            if (v > period_) v -= period_;
            if (!(v >= 0)) v += period_;
        }
    }

    std::string name_;
    float* value_;
    bool hasLimits_;
    bool isFixed_;
    bool isUsed_;
    bool isPeriodic_;
    float period_;
    float optimStep_;
    float derivStep_ = 0.00001f;
    int derivStepMode_;
    float displayScale_;
    bool hasClock_ = false;
    RefinableObjClock* clock_ = nullptr;
    WindowPeer* peerWindow_ = nullptr;
};

} // namespace Tessera
