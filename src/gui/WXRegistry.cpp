/*
 * Shows the windows of a registry's members together after a coloured label. The registry hands in
 * peers, which are cast to panels and kept both in the sizer for placing and in the list for
 * refreshing. The last part links element types to their registry window through factory hooks.
 */
#include "gui/WXRegistry.h"

#include "gui/WindowIds.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternComponent.h"
#include "diffraction/TextureMarchDollase.h"
#include "model/Crystal.h"
#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "model/ZScatterer.h"
#include "optim/OptimizationObj.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <iostream>

namespace Tessera {

template <class T>
WXRegistry<T>::WXRegistry(wxWindow* parent, ObjRegistry<T>* registry)
    : WXCrystObj(parent, wxHORIZONTAL, false), registry_(registry)
{
    auto* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(registry->GetName()));
    childSizer->Add(label);
    label->SetBackgroundColour(wxColour(250, 250, 200));
    label->SetForegroundColour(wxColour(0, 0, 255));
    Layout();
}

template <class T>
WXRegistry<T>::~WXRegistry()
{
    registry_->WXForgetPeer();
}

template <class T>
void WXRegistry<T>::AddObjectWindow(WindowPeer* window)
{
    // The cast gives null both for a null peer and for a peer that is no panel.
    auto* member = dynamic_cast<WXCrystObjBasic*>(window);
    if (member == nullptr) {
        std::cout << "WXRegistry::AddObjectWindow(): not an object window, ignored" << std::endl;
        return;
    }
    childSizer->Add(member);
    childList.Add(member);
    // The newcomer takes over the shown or hidden state the registry window has now.
    member->Show(isShown);
    Layout();
}

template <class T>
void WXRegistry<T>::RemoveObjectWindow(WindowPeer* window)
{
    auto* member = dynamic_cast<WXCrystObjBasic*>(window);
    if (member == nullptr) return;
    childList.Remove(member);
    // Detach only takes the window out of the sizer; Destroy below deletes it. A window the sizer
    // does not hold is left alive.
    if (!childSizer->Detach(member)) return; // not ours: the list has said so
    member->Destroy();
    Layout();
}

template <class T>
bool WXRegistry<T>::OnNameFieldEdited(int fieldId)
{
    if (fieldId != ID_TITLE_NAME_FIELD || titleField == nullptr) return false;
    registry_->SetName(titleField->GetValue());
    return true;
}

namespace {

template <class T>
RegistryWindowPeer* MakeRegistryWindow(wxWindow* parent, ObjRegistry<T>* registry)
{
    return new WXRegistry<T>(parent, registry);
}

// The fold over the comma operator makes one assignment per listed type.
template <class... T>
void InstallFor()
{
    ((RegistryWindowFactory<T>::hook = &MakeRegistryWindow<T>), ...);
}

} // namespace

void InstallRegistryWindowFactories()
{
    // Naming a type here also instantiates WXRegistry for it, whose bodies are in this source
    // file, so a new element type needs its header included above.
    InstallFor<Crystal, PowderPattern, DiffractionDataSingleCrystal, OptimizationObj, Scatterer,
               ScatteringPower, PowderPatternComponent, ZAtom, TexturePhaseMarchDollase>();
}

} // namespace Tessera
