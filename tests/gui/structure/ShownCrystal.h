#pragma once
// A crystal shown the way the "Crystals" page shows it: the crystal registry's
// window in a frame, the crystal's window inside it. Helpers reach the member
// windows through the model objects that own them.
#include "gui/WXCrystMenuBar.h"
#include "gui/WXField.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WindowIds.h"
#include "gui/structure/WXAtom.h"
#include "gui/structure/WXCrystal.h"
#include "gui/structure/WXScatteringPowerAtom.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "support/gui/GuiTestTools.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <string>

namespace Testing {

// The window the model object keeps, as the class it should be (null otherwise).
template <class Window, class Object>
Window* WindowOf(const Object& object)
{
    return dynamic_cast<Window*>(object.WXGetPeer());
}

// The title name field (id 2) of an object window.
inline Tessera::WXFieldName* TitleField(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        auto* field = dynamic_cast<Tessera::WXFieldName*>(child);
        if (field != nullptr && field->GetFieldId() == Tessera::ID_TITLE_NAME_FIELD) return field;
    }
    return nullptr;
}

// The button of a choice field, and its caption.
inline wxButton* ButtonOf(wxWindow* choiceField)
{
    for (wxWindow* child : choiceField->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child)) return button;
    return nullptr;
}

inline std::string ButtonLabel(wxWindow* choiceField)
{
    wxButton* button = ButtonOf(choiceField);
    return button == nullptr ? "(no button)" : button->GetLabel().utf8_string();
}

// Sends a menu command the way a chosen item does: from the window's menu bar.
inline void ChooseMenuItem(Tessera::WXRefinableObj* window, int id)
{
    GuiTest::SendCommand(window->GetMenuBar(), wxEVT_MENU, id);
}

class ShownCrystal {
public:
    ShownCrystal() : frame_(new wxFrame(nullptr, wxID_ANY, "Crystals", wxPoint(0, 0), wxSize(900, 700)))
    {
        Tessera::CrystalRegistry().WXCreate(frame_);
        crystal = new Tessera::Crystal;
        crystal->SetName("Change Me!");
        frame_->Show();
        GuiTest::Pump();
    }
    // The crystal goes first, while its window is shown.
    ~ShownCrystal()
    {
        delete crystal;
        GuiTest::Pump();
        if (frame_) frame_->Destroy();
        GuiTest::Pump();
    }
    ShownCrystal(const ShownCrystal&) = delete;
    ShownCrystal& operator=(const ShownCrystal&) = delete;

    Tessera::WXCrystal* Window() const { return WindowOf<Tessera::WXCrystal>(*crystal); }
    wxFrame* Frame() const { return frame_; }

    Tessera::ScatteringPowerAtom& AddPower(const std::string& name, const std::string& symbol);
    Tessera::Atom& AddAtom(const std::string& name, int powerIndex);
    // A polyhedron through the crystal window's item `id`: power 0 at the
    // centre, power 1 at the corners, bond length 2.
    void AddPolyhedron(int id);

    Tessera::Crystal* crystal;

private:
    wxWeakRef<wxFrame> frame_;
};

// A crystal window that counts the refresh requests it handles.
class CountingCrystalWindow : public Tessera::WXCrystal {
public:
    using Tessera::WXCrystal::WXCrystal;
    void OnRefreshRequest() override
    {
        ++requests;
        Tessera::WXCrystal::OnRefreshRequest();
    }
    int requests = 0;
};

// A power added through the crystal window's "Add Atomic Scattering Power",
// then renamed and given its symbol in its own window's fields.
Tessera::ScatteringPowerAtom& AddPowerThroughWindow(Tessera::Crystal& crystal, const std::string& name,
                                                    const std::string& symbol);
// An atom added through "Add Atom" on power `powerIndex` (a scripted chooser),
// then renamed in its window.
Tessera::Atom& AddAtomThroughWindow(Tessera::Crystal& crystal, const std::string& name, int powerIndex);

inline Tessera::ScatteringPowerAtom& ShownCrystal::AddPower(const std::string& name,
                                                            const std::string& symbol)
{
    return AddPowerThroughWindow(*crystal, name, symbol);
}

inline Tessera::Atom& ShownCrystal::AddAtom(const std::string& name, int powerIndex)
{
    return AddAtomThroughWindow(*crystal, name, powerIndex);
}

// The power registry's chooser entries, "ScatteringPowerAtom:<name>" each.
std::vector<std::string> PowerEntries(const Tessera::Crystal& crystal);

} // namespace Testing
