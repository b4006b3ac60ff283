/*
 * Implements the recording structure-window factory and the scope that installs it. Apart from the
 * crystal case, each CreateWX method passes a kind, the object's name and a forget callback to
 * RecordedWindow, which logs the creation in Events() and returns a FakeWindow. The callback runs
 * in the FakeWindow destructor through a raw pointer, so the shown object must outlive its window.
 * ScopedStructureWindows swaps a global hook, so nested scopes must end in reverse order.
 */
#include "support/StructureWindowDoubles.h"

#include "model/Atom.h"
#include "model/Scatterer.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZScatterer.h"

#include <functional>
#include <string>
#include <utility>

namespace TestWindows {

namespace {

// ADD_FAILURE is non-fatal: the test runs on and the caller gets a null window.
Tessera::WindowPeer* NoDoubleYet(const char* window)
{
    ADD_FAILURE() << window << " has no test double yet";
    return nullptr;
}

// Records "create <kind> <name>" and makes a window labelled "<kind> <name>"
// that calls forgetPeer when destroyed.
Tessera::WindowPeer* RecordedWindow(const std::string& kind, const std::string& name, wxWindow* parent,
                                    std::function<void()> forgetPeer)
{
    // Kind "atom" and name "C1" give the label "atom C1", logged as "create atom C1" and later as
    // "destroy atom C1".
    const std::string label = kind + " " + name;
    Events().push_back("create " + label);
    return new FakeWindow(label, parent, std::move(forgetPeer));
}

// Forgets through the RefinableObj, as a real window must.
std::function<void()> ForgetThrough(Tessera::RefinableObj* object)
{
    return [object] { object->WXForgetPeer(); };
}

} // namespace

Tessera::WindowPeer* RecordingStructureWindows::CreateWXScatterer(wxWindow* parent,
                                                                  Tessera::Scatterer* scatterer)
{
    return RecordedWindow("scatterer", scatterer->GetName(), parent, ForgetThrough(scatterer));
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXAtom(wxWindow* parent, Tessera::Atom* atom)
{
    return RecordedWindow("atom", atom->GetName(), parent, ForgetThrough(atom));
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXScatteringPowerAtom(
    wxWindow* parent, Tessera::ScatteringPowerAtom* power)
{
    return RecordedWindow("power", power->GetName(), parent, ForgetThrough(power));
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXZScatterer(wxWindow* parent,
                                                                   Tessera::ZScatterer* scatterer)
{
    return RecordedWindow("zscatterer", scatterer->GetName(), parent, ForgetThrough(scatterer));
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXZAtom(wxWindow* parent, Tessera::ZAtom* row)
{
    // Calls the row's own WXForgetPeer directly, since ForgetThrough takes a RefinableObj pointer.
    return RecordedWindow("zatom", row->GetName(), parent, [row] { row->WXForgetPeer(); });
}

Tessera::WindowPeer* RecordingStructureWindows::CreateWXCrystal(wxWindow*, Tessera::Crystal*)
{
    return NoDoubleYet("WXCrystal");
}

// The initializer list reads the hook before the body overwrites it, so saved_ holds the previous
// factory.
ScopedStructureWindows::ScopedStructureWindows() : saved_(Tessera::StructureWindowHook)
{
    Tessera::StructureWindowHook = &factory_;
    // In a nested scope this also drops what the outer scope has recorded.
    Events().clear();
}

// The body runs before factory_ is destroyed, so the hook does not dangle. Events() is left alone
// and can still be read afterwards.
ScopedStructureWindows::~ScopedStructureWindows() { Tessera::StructureWindowHook = saved_; }

} // namespace TestWindows
