#pragma once
// The titled panel every object window is built on: a "-" button, then one
// column holding an optional title line (a name field) and the child windows in
// the order added. Layout re-fits the panel and then every enclosing panel.
#include "gui/WXCrystObjBasic.h"
#include "gui/WXCrystObjBasicList.h"
#include "gui/WXField.h"

class wxBoxSizer;
class wxButton;

namespace Tessera {

class WXCrystObj : public WXCrystObjBasic, public NameFieldOwner {
public:
    // `orientation` is that of the top sizer (every window passes wxHORIZONTAL).
    WXCrystObj(wxWindow* parent, int orientation, bool showTitle);

    // Fits the panel to its sizers from the children's current sizes, then
    // pushes the new size into the parent and lays the parent out, which
    // climbs panel by panel up to the first window that is no panel.
    bool Layout() override;
    // Every child, in list order. The caller decides what follows.
    void ReadModel() override;
    // The title field, then every child.
    void RefreshControls() override;
    // The title field reports its commits here; true when the id was handled.
    bool OnNameFieldEdited(int fieldId) override = 0;

protected:
    void OnCollapseButton(wxCommandEvent& event);

    // Null until built: a child made in a derived constructor lays out this
    // panel while it is half built.
    wxBoxSizer* topSizer = nullptr;
    wxBoxSizer* childSizer = nullptr;
    WXFieldName* titleField = nullptr;
    wxButton* collapseButton = nullptr;
    // Always true; registry windows show the windows they receive by it.
    bool isShown = true;
    WXCrystObjBasicList childList;

private:
    // Set while Layout runs: fitting the panel sends size events, and the
    // toolkit's auto-layout answers them with another Layout.
    bool inLayout_ = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
