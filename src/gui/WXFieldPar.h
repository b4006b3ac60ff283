#pragma once
// Numeric fields bound to a plain variable of the model. A commit writes the
// variable directly: no clock is ticked and no object is told.
#include "gui/WXField.h"

namespace Tessera {

class WXFieldParBase : public WXField {
public:
    WXFieldParBase(wxWindow* parent, const std::string& label, int fieldId, int width);
    // Parses the control's text into the bound variable.
    virtual void ParseInput() = 0;

protected:
    std::string ControlText() const;

    // Empty until the first RefreshControls.
    wxTextCtrl* textCtrl;

    wxDECLARE_EVENT_TABLE();
};

// T is float ("%f") or long ("%ld").
template <class T>
class WXFieldPar : public WXFieldParBase {
public:
    // Cached and previous values start as the bound variable's value.
    WXFieldPar(wxWindow* parent, const std::string& label, int fieldId, T* boundValue, int width);

    // Refreshes itself at once on the GUI thread.
    void ReadModel() override;
    void RefreshControls() override;
    // Puts the previous value back into the bound variable.
    void RestorePrevious() override;
    void CommitInput() override;
    void ParseInput() override;

private:
    T* boundValue;
    T cachedValue;
    T previousValue;
};

extern template class WXFieldPar<float>;
extern template class WXFieldPar<long>;

} // namespace Tessera
