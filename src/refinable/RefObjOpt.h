#pragma once
// A named multiple-choice setting of a model object. Its clock is ticked
// whenever the choice changes, so computations that depend on the option test
// it like any other input. The texts belong to the owning class (static
// strings) and are never copied.
#include "refinable/RefinableObjClock.h"
#include "refinable/WindowPeer.h"

#include <atomic>
#include <iosfwd>
#include <string>

namespace Tessera {

class XMLCrystTag;

class RefObjOpt {
public:
    RefObjOpt() = default;
    // Leaves the window alone: an option field belongs to the object's window.
    virtual ~RefObjOpt() = default;

    // Must be called by the owner before anything reads the option. Choice 0,
    // no tick. The texts must outlive the option.
    void Init(int choiceCount, const std::string* name, const std::string* choiceNames);

    // Ticks only when the choice changes. An index outside the choices (for
    // example from a save file) is refused with a console line.
    virtual void SetChoice(long choice);
    // A window may change the choice while a run reads it: both sides are
    // atomic, and the plain int keeps the option copyable.
    long GetChoice() const
    {
        return std::atomic_ref<int>(const_cast<int&>(choice_)).load(std::memory_order_relaxed);
    }
    long GetChoiceCount() const { return choiceCount_; }

    const std::string& GetName() const { return *name_; }
    const std::string& GetChoiceName(long i) const { return choiceNames_[i]; }

    const RefinableObjClock& GetClock() const { return clock_; }

    void WriteXML(std::ostream& out, int indent) const;
    void ReadXML(std::istream& in, const XMLCrystTag& tag);

    // Creates and keeps the choice field (field id -1).
    WindowPeer* WXCreate(wxWindow* parent);
    WindowPeer* WXGetPeer() const { return peerWindow_; }
    // Called by the window from its destructor.
    void WXForgetPeer() { peerWindow_ = nullptr; }

private:
    int choiceCount_ = 0;
    int choice_ = 0;
    const std::string* name_ = nullptr;
    const std::string* choiceNames_ = nullptr;
    RefinableObjClock clock_;
    WindowPeer* peerWindow_ = nullptr;
};

} // namespace Tessera
