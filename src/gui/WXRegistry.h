#pragma once
// The window of a registry: a coloured label with the registry's name, then
// the window of every member in the order added. The registry drives it: it
// hands over each new member's window and takes it back when the member
// leaves. It binds nothing of its own, so whatever a member window leaves
// unhandled passes through to the enclosing window.
#include "gui/WXCrystObj.h"
#include "refinable/ObjRegistry.h"

namespace Tessera {

template <class T>
class WXRegistry : public WXCrystObj, public RegistryWindowPeer {
public:
    WXRegistry(wxWindow* parent, ObjRegistry<T>* registry);
    // The registry forgets its window; the member windows go with the panel.
    ~WXRegistry() override;

    wxWindow* AsParent() override { return this; }
    void AddObjectWindow(WindowPeer* window) override;
    // Swap-removes from the list, detaches from the sizer (the other windows
    // keep their places on screen), destroys, then lays out.
    void RemoveObjectWindow(WindowPeer* window) override;
    // Id 2 renames the registry (a registry window has no title field itself).
    bool OnNameFieldEdited(int fieldId) override;

private:
    ObjRegistry<T>* registry_;
};

// Points RegistryWindowFactory<T>::hook at WXRegistry<T> for each element
// type whose registries are shown.
void InstallRegistryWindowFactories();

} // namespace Tessera
