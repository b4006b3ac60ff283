#pragma once
// The window of one refinable object: a titled panel (class name as label,
// the object's name in the field), a menu bar and one option field per
// option. Derived windows add their own fields and menus. It carries the
// refresh protocol of refinable objects and the commands every such window
// shares: fix, unfix and randomize all parameters, and the XML file of the one
// object.
#include "gui/WXCrystObj.h"

namespace Tessera {

class RefinableObj;
class WXCrystMenuBar;

class WXRefinableObj : public WXCrystObj {
public:
    WXRefinableObj(wxWindow* parent, RefinableObj* obj);
    // Tells the object first, through the pointer it was built with (the
    // object may be half destroyed when it deletes its window).
    ~WXRefinableObj() override;

    bool Layout() override;
    // The children's copy under the cache guard, then RefreshControls on the
    // GUI thread, otherwise one posted refresh request.
    void ReadModel() override;
    // The object's name into the title, then every child. GUI thread only.
    void RefreshControls() override;
    // Id 2 renames the object.
    bool OnNameFieldEdited(int fieldId) override;
    virtual void OnRefreshRequest();

    RefinableObj* GetRefinableObj() const { return object; }
    WXCrystMenuBar* GetMenuBar() const { return menuBar; }

protected:
    void OnRefreshRequestEvent(wxUpdateUIEvent& event);
    void OnMenuFixAll(wxCommandEvent& event);
    void OnMenuUnfixAll(wxCommandEvent& event);
    void OnMenuRandomize(wxCommandEvent& event);
    // The object's own element, alone in a file.
    void OnMenuSaveXML(wxCommandEvent& event);
    // Reads a file holding the object's element into the object; a file whose
    // first tag names another element is refused and the object left as it is.
    void OnMenuLoadXML(wxCommandEvent& event);

    RefinableObj* object;
    WXCrystMenuBar* menuBar = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
