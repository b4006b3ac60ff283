#include "support/StructureWindowDoubles.h"

#include "model/Atom.h"
#include "model/Scatterer.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"

namespace TestWindows {

namespace {

Tessera::WindowPeer* NoDoubleYet(const char* window)
{
    ADD_FAILURE() << window << " has no test double yet";
    return nullptr;
}

} // namespace

Tessera::WindowPeer* RecordingStructureWindows::CreateWXScatterer(wxWindow* parent,
                                                                  Tessera::Scatterer* scatterer)
{
    const std::string label = "scatterer " + scatterer->GetName();
    Events().push_back("create " + label);
    Tessera::RefinableObj* object = scatterer;
    return new FakeWindow(label, parent, [object] { object->WXForgetPeer(); });
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXAtom(wxWindow* parent, Tessera::Atom* atom)
{
    const std::string label = "atom " + atom->GetName();
    Events().push_back("create " + label);
    Tessera::RefinableObj* object = atom;
    return new FakeWindow(label, parent, [object] { object->WXForgetPeer(); });
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXScatteringPowerAtom(
    wxWindow* parent, Tessera::ScatteringPowerAtom* power)
{
    const std::string label = "power " + power->GetName();
    Events().push_back("create " + label);
    Tessera::RefinableObj* object = power;
    return new FakeWindow(label, parent, [object] { object->WXForgetPeer(); });
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXZScatterer(wxWindow* parent,
                                                                   Tessera::ZScatterer* scatterer)
{
    const std::string label = "zscatterer " + scatterer->GetName();
    Events().push_back("create " + label);
    Tessera::RefinableObj* object = scatterer;
    return new FakeWindow(label, parent, [object] { object->WXForgetPeer(); });
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXZAtom(wxWindow* parent, Tessera::ZAtom* row)
{
    const std::string label = "zatom " + row->GetName();
    Events().push_back("create " + label);
    return new FakeWindow(label, parent, [row] { row->WXForgetPeer(); });
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXCrystal(wxWindow*, Tessera::Crystal*)
{
    return NoDoubleYet("WXCrystal");
}

ScopedStructureWindows::ScopedStructureWindows() : saved_(Tessera::StructureWindowHook)
{
    Tessera::StructureWindowHook = &factory_;
    Events().clear();
}

ScopedStructureWindows::~ScopedStructureWindows() { Tessera::StructureWindowHook = saved_; }

} // namespace TestWindows
