#pragma once
// The field of one refinable parameter: a refined check box, the value's text
// (pending input, committed through the parameter's display value) and a
// right-click menu that sets or removes the limits. The check box and the
// limits act on the parameter at once.
#include "gui/WXField.h"

#include <memory>

class wxCheckBox;
class wxMenu;

namespace Tessera {

class RefinablePar;

class WXFieldRefPar : public WXField {
public:
    WXFieldRefPar(wxWindow* parent, const std::string& label, RefinablePar* par, int width);
    // Makes the parameter forget this field when it is the parameter's window.
    ~WXFieldRefPar() override;

    // Compares the display value, fixed and used flags with what the field
    // shows; never touches a control, so any thread may call it. The owner's
    // refresh writes the controls.
    void ReadModel() override;
    void RefreshControls() override;
    void RestorePrevious() override;
    void CommitInput() override;

    // Shows another parameter (for windows that rebind their fields).
    void SetParameter(RefinablePar* par);
    // The same after the shown parameter was deleted (its object rebuilt its
    // parameter list): the old one is not touched. A field that outlives its
    // parameter was never that parameter's window, which goes with it.
    void ReplaceDeletedParameter(RefinablePar* par);

protected:
    void OnToggleFixed(wxCommandEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenuLimits(wxCommandEvent& event);

private:
    void AskLimits();

    float cachedValue = 0;
    wxCheckBox* refinedCheckBox;
    wxTextCtrl* textCtrl;
    RefinablePar* par;
    float previousValue = 0;
    std::unique_ptr<wxMenu> popupMenu;
    // What the controls show of the flags (the box itself is a control, which
    // a worker must not read).
    bool shownRefined = false;
    bool shownUsed = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
