#pragma once
// The windows of the crystal model, as the model asks for them through
// StructureWindowHook.
#include "model/StructureWindows.h"

namespace Tessera {

class WXStructureWindowFactory : public StructureWindowFactory {
public:
    WindowPeer* CreateWXScatterer(wxWindow* parent, Scatterer* scatterer) override;
    WindowPeer* CreateWXAtom(wxWindow* parent, Atom* atom) override;
    WindowPeer* CreateWXScatteringPowerAtom(wxWindow* parent, ScatteringPowerAtom* power) override;
    // Molecules and polyhedra get the scatterer window until they have their own.
    WindowPeer* CreateWXZScatterer(wxWindow* parent, ZScatterer* scatterer) override;
    // No window for Z-matrix rows yet.
    WindowPeer* CreateWXZAtom(wxWindow* parent, ZAtom* row) override;
    WindowPeer* CreateWXCrystal(wxWindow* parent, Crystal* crystal) override;
};

} // namespace Tessera
