/*
 * Edits one number of the model as text. A bound pointer is wrapped into a getter and a setter, so
 * both kinds of field run the same code and differ only after a commit. The model's value travels
 * through a guarded cache to the text control, while typed text is parsed and handed to the setter
 * with the guard released.
 */
#include "gui/WXFieldPar.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/FieldText.h"
#include "gui/GuiThread.h"
#include "gui/WindowIds.h"

#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <utility>

namespace Tessera {

namespace {

void ParseInto(const std::string& text, float& value)
{
    value = ParseFieldFloat(text);
}

void ParseInto(const std::string& text, long& value)
{
    value = ParseFieldLong(text);
}

} // namespace

wxBEGIN_EVENT_TABLE(WXFieldParBase, WXField)
    EVT_TEXT(ID_FIELD_CONTROL, WXFieldParBase::OnTextUpdated)
    EVT_TEXT_ENTER(ID_FIELD_CONTROL, WXFieldParBase::OnTextEnter)
wxEND_EVENT_TABLE()

WXFieldParBase::WXFieldParBase(wxWindow* parent, const std::string& labelText, int id, int width)
    : WXField(parent, labelText, id)
{
    textCtrl = AddTextControl(width, wxTE_PROCESS_ENTER, NumericFilter());
}

std::string WXFieldParBase::ControlText() const
{
    return std::string(textCtrl->GetValue().utf8_str());
}

// The lambdas keep the raw pointer, so the bound variable has to outlive the field.
template <class T>
WXFieldPar<T>::WXFieldPar(wxWindow* parent, const std::string& labelText, int id, T* bound,
                          int width)
    : WXFieldParBase(parent, labelText, id, width), get([bound] { return *bound; }),
      set([bound](T value) { *bound = value; }), showModelAfterCommit(false), cachedValue(*bound),
      previousValue(*bound)
{
}

// Members are initialized in declaration order: get must stay declared before cachedValue, and
// cachedValue before previousValue.
template <class T>
WXFieldPar<T>::WXFieldPar(wxWindow* parent, const std::string& labelText, int id,
                          std::function<T()> getter, std::function<void(T)> setter, int width)
    : WXFieldParBase(parent, labelText, id, width), get(std::move(getter)), set(std::move(setter)),
      showModelAfterCommit(true), cachedValue(get()), previousValue(cachedValue)
{
}

template <class T>
void WXFieldPar<T>::ReadModel()
{
    {
        const DisplayCacheGuard guard;
        const T value = get();
        if (value == cachedValue) return;
        previousValue = cachedValue;
        cachedValue = value;
        needsRefresh = true;
    }
    // RefreshControls takes the guard itself, hence the block above ends first. On a worker thread
    // the control waits for a later refresh.
    if (IsGuiThread()) RefreshControls();
}

template <class T>
void WXFieldPar<T>::RefreshControls()
{
    const DisplayCacheGuard guard;
    if (!needsRefresh) return;
    WriteOwnText(textCtrl, FormatFieldValue(cachedValue));
    needsRefresh = false;
}

template <class T>
void WXFieldPar<T>::RestorePrevious()
{
    T value;
    {
        const DisplayCacheGuard guard;
        value = previousValue;
    }
    set(value);
    {
        const DisplayCacheGuard guard;
        cachedValue = get();
        needsRefresh = true;
    }
    if (IsGuiThread()) RefreshControls();
}

template <class T>
void WXFieldPar<T>::CommitInput()
{
    ParseInput();
    // A pointer field keeps the text as typed. With 1.0 cached and 2.0 committed, the next
    // ReadModel finds the difference, keeps 1.0 as previous and caches 2.0.
    if (!showModelAfterCommit) return;
    {
        const DisplayCacheGuard guard;
        cachedValue = get();
        needsRefresh = true;
    }
    RefreshControls();
}

template <class T>
void WXFieldPar<T>::ParseInput()
{
    const std::string text = ControlText();
    T value{};
    ParseInto(text, value);
    {
        const DisplayCacheGuard guard;
        // Taken from the model rather than the cache, which may lag behind it.
        previousValue = get();
    }
    // Outside the guard: a setter may refuse the value with a message box.
    set(value);
}

// The member bodies live in this source file, so a further T needs its own line here and a
// ParseInto overload.
template class WXFieldPar<float>;
template class WXFieldPar<long>;

} // namespace Tessera
