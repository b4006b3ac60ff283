#pragma once
// A stand-in for the generic window of a refinable object, installed through
// RefinableObjWindowHook. Like the real window it tells its object from its
// destructor that it is gone.
#include "refinable/RefinableObj.h"
#include "support/WindowDoubles.h"

namespace TestWindows {

// Records "create object <name>".
Tessera::WindowPeer* MakeFakeObjectWindow(wxWindow* parent, Tessera::RefinableObj* obj);

// The object's window as the double, or null.
FakeWindow* FakeWindowOf(const Tessera::RefinableObj& obj);

// Installs the object window double and clears Events(); the destructor puts
// the previous factory back.
class ScopedObjectWindowDouble {
public:
    ScopedObjectWindowDouble();
    ~ScopedObjectWindowDouble();
    ScopedObjectWindowDouble(const ScopedObjectWindowDouble&) = delete;
    ScopedObjectWindowDouble& operator=(const ScopedObjectWindowDouble&) = delete;

private:
    Tessera::RefinableObjWindowFactory saved_;
};

} // namespace TestWindows
