#pragma once
// The windows of the crystal model, created through one factory that the
// structure-window subsystem installs at start-up. The model library thus
// depends on no window toolkit: every WXCreate of the crystal model asks the
// installed factory for its window, keeps it as the object's window and
// returns it. With no factory installed an object simply has no window, and
// every call to its window is skipped.
#include "refinable/WindowPeer.h"

namespace Tessera {

class Atom;
class Crystal;
class Scatterer;
class ScatteringPowerAtom;
class ZAtom;
class ZScatterer;

class StructureWindowFactory {
public:
    virtual ~StructureWindowFactory() = default;

    // Each creates the window that shows the object inside `parent`. The
    // window calls the object's WXForgetPeer() from its destructor, through a
    // RefinableObj* (a ZAtom*) taken at creation: the object deletes its window
    // from the RefinableObj destructor, when its derived parts are gone and
    // can no longer be converted to their base.
    virtual WindowPeer* CreateWXScatterer(wxWindow* parent, Scatterer* scatterer) = 0;
    virtual WindowPeer* CreateWXAtom(wxWindow* parent, Atom* atom) = 0;
    virtual WindowPeer* CreateWXScatteringPowerAtom(wxWindow* parent,
                                                    ScatteringPowerAtom* power) = 0;
    virtual WindowPeer* CreateWXZScatterer(wxWindow* parent, ZScatterer* scatterer) = 0;
    virtual WindowPeer* CreateWXZAtom(wxWindow* parent, ZAtom* row) = 0;
    virtual WindowPeer* CreateWXCrystal(wxWindow* parent, Crystal* crystal) = 0;
};

// The installed factory; null until the structure windows install theirs.
inline constinit StructureWindowFactory* StructureWindowHook = nullptr;

} // namespace Tessera
