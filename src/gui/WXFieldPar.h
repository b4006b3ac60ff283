#pragma once
// Numeric fields bound to a plain variable of the model. A commit writes the
// variable directly: no clock is ticked and no object is told. A field may
// instead go through a getter and a setter, for values a class keeps private.
#include "gui/WXField.h"

#include <functional>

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
    // Reads through `get` and commits through `set`; after a commit the field
    // shows what `get` returns, so a value the setter refused is replaced by
    // the model's.
    WXFieldPar(wxWindow* parent, const std::string& label, int fieldId, std::function<T()> get,
               std::function<void(T)> set, int width);

    // Refreshes itself at once on the GUI thread.
    void ReadModel() override;
    void RefreshControls() override;
    // Puts the previous value back into the bound variable.
    void RestorePrevious() override;
    void CommitInput() override;
    void ParseInput() override;

private:
    std::function<T()> get;
    std::function<void(T)> set;
    // Set for the getter-and-setter form.
    bool showModelAfterCommit;
    T cachedValue;
    T previousValue;
};

extern template class WXFieldPar<float>;
extern template class WXFieldPar<long>;

} // namespace Tessera
