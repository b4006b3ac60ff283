/*
 * Puts a FakeWindow factory into RefinableObjWindowHook for a scope's lifetime, and finds the
 * window again through the object's peer.
 */
#include "support/ObjectWindowDouble.h"

namespace TestWindows {

Tessera::WindowPeer* MakeFakeObjectWindow(wxWindow* parent, Tessera::RefinableObj* obj)
{
    Events().push_back("create object " + obj->GetName());
    // The callback keeps the bare obj pointer, so the object must still exist when it runs.
    return new FakeWindow(obj->GetName(), parent, [obj] { obj->WXForgetPeer(); });
}

FakeWindow* FakeWindowOf(const Tessera::RefinableObj& obj)
{
    return dynamic_cast<FakeWindow*>(obj.WXGetPeer());
}

ScopedObjectWindowDouble::ScopedObjectWindowDouble() : saved_(Tessera::RefinableObjWindowHook)
{
    Tessera::RefinableObjWindowHook = &MakeFakeObjectWindow;
    Events().clear();
}

ScopedObjectWindowDouble::~ScopedObjectWindowDouble()
{
    Tessera::RefinableObjWindowHook = saved_;
}

} // namespace TestWindows
