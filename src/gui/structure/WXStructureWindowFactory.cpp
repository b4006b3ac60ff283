/*
 * Creates the window class that matches each kind of model object and returns it as a plain
 * WindowPeer, so that the model can ask for windows without knowing their classes.
 */
#include "gui/structure/WXStructureWindowFactory.h"

#include "gui/structure/WXAtom.h"
#include "gui/structure/WXCrystal.h"
#include "gui/structure/WXScatterer.h"
#include "gui/structure/WXScatteringPowerAtom.h"
#include "gui/structure/WXZAtom.h"
#include "gui/structure/WXZScatterer.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"

namespace Tessera {

WindowPeer* WXStructureWindowFactory::CreateWXScatterer(wxWindow* parent, Scatterer* scatterer)
{
    return new WXScatterer(parent, scatterer);
}

WindowPeer* WXStructureWindowFactory::CreateWXAtom(wxWindow* parent, Atom* atom)
{
    return new WXAtom(parent, atom);
}

WindowPeer* WXStructureWindowFactory::CreateWXScatteringPowerAtom(wxWindow* parent,
                                                                  ScatteringPowerAtom* power)
{
    return new WXScatteringPowerAtom(parent, power);
}

// The window is a WXScatterer extended with orientation angles, Z-matrix menus and the list of row
// windows.
WindowPeer* WXStructureWindowFactory::CreateWXZScatterer(wxWindow* parent, ZScatterer* scatterer)
{
    return new WXZScatterer(parent, scatterer);
}

// The row's window is a single line; on destruction it clears the row's peer if that still points
// to it.
WindowPeer* WXStructureWindowFactory::CreateWXZAtom(wxWindow* parent, ZAtom* row)
{
    return new WXZAtom(parent, row);
}

WindowPeer* WXStructureWindowFactory::CreateWXCrystal(wxWindow* parent, Crystal* crystal)
{
    return new WXCrystal(parent, crystal);
}

} // namespace Tessera
