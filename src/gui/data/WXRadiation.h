#pragma once
// The window of a radiation: one row of six fields inside the window of the
// data set that owns it (no title, menu bar or collapse button). The owner
// makes it with Radiation::WXCreate and lists it among its children, so the
// owner's refresh reaches the row.
#include "gui/WXCrystObjBasic.h"
#include "gui/WXCrystObjBasicList.h"

#include <wx/event.h>

class wxBoxSizer;

namespace Tessera {

class Radiation;

class WXRadiation : public WXCrystObjBasic {
public:
    WXRadiation(wxWindow* parent, Radiation* radiation);
    // The radiation forgets its window.
    ~WXRadiation() override;

    // Every field's copy under the cache guard; then RefreshControls on the
    // GUI thread, otherwise a refresh request posted to this row.
    void ReadModel() override;
    void RefreshControls() override;
    virtual void OnRefreshRequest();

private:
    void OnRefreshRequestEvent(wxUpdateUIEvent& event);
    // Appends a field to the row and to the list.
    void AddField(WXCrystObjBasic* field);

    Radiation* radiation;
    WXCrystObjBasicList childList;
    wxBoxSizer* row;

    wxDECLARE_EVENT_TABLE();
};

// The window factory installed for every radiation.
WindowPeer* MakeRadiationWindow(wxWindow* parent, Radiation* radiation);

} // namespace Tessera
