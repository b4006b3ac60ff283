#pragma once
// A recording stand-in for the structure-window factory. Its windows are
// FakeWindow doubles: they record their creation and destruction in
// TestWindows::Events() and, like real windows, call the shown object's
// WXForgetPeer() when destroyed.
#include "model/StructureWindows.h"
#include "support/WindowDoubles.h"

namespace TestWindows {

class RecordingStructureWindows : public Tessera::StructureWindowFactory {
public:
    // Records "create scatterer <name>"; the window's label is "scatterer <name>".
    Tessera::WindowPeer* CreateWXScatterer(wxWindow* parent, Tessera::Scatterer* scatterer) override;
    // Records "create atom <name>", label "atom <name>".
    Tessera::WindowPeer* CreateWXAtom(wxWindow* parent, Tessera::Atom* atom) override;
    // Records "create power <name>", label "power <name>".
    Tessera::WindowPeer* CreateWXScatteringPowerAtom(wxWindow* parent,
                                                     Tessera::ScatteringPowerAtom* power) override;
    // Records "create zscatterer <name>", label "zscatterer <name>".
    Tessera::WindowPeer* CreateWXZScatterer(wxWindow* parent, Tessera::ZScatterer* scatterer) override;
    // Records "create zatom <name>", label "zatom <name>"; forgets through the row.
    Tessera::WindowPeer* CreateWXZAtom(wxWindow* parent, Tessera::ZAtom* row) override;
    // The crystal window comes later and brings its own double; until then
    // asking for one fails the test and creates nothing.
    Tessera::WindowPeer* CreateWXCrystal(wxWindow* parent, Tessera::Crystal* crystal) override;
};

// Installs a RecordingStructureWindows and clears Events(); the destructor
// puts the previous factory back.
class ScopedStructureWindows {
public:
    ScopedStructureWindows();
    ~ScopedStructureWindows();
    ScopedStructureWindows(const ScopedStructureWindows&) = delete;
    ScopedStructureWindows& operator=(const ScopedStructureWindows&) = delete;

private:
    RecordingStructureWindows factory_;
    Tessera::StructureWindowFactory* saved_;
};

} // namespace TestWindows
