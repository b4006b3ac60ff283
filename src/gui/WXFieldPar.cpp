#include "gui/WXFieldPar.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/FieldText.h"
#include "gui/GuiThread.h"
#include "gui/WindowIds.h"

#include <wx/textctrl.h>
#include <wx/valtext.h>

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

template <class T>
WXFieldPar<T>::WXFieldPar(wxWindow* parent, const std::string& labelText, int id, T* bound,
                          int width)
    : WXFieldParBase(parent, labelText, id, width), boundValue(bound), cachedValue(*bound),
      previousValue(*bound)
{
}

template <class T>
void WXFieldPar<T>::ReadModel()
{
    {
        const DisplayCacheGuard guard;
        if (*boundValue == cachedValue) return;
        previousValue = cachedValue;
        cachedValue = *boundValue;
        needsRefresh = true;
    }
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
    {
        const DisplayCacheGuard guard;
        *boundValue = previousValue;
        cachedValue = previousValue;
        needsRefresh = true;
    }
    if (IsGuiThread()) RefreshControls();
}

template <class T>
void WXFieldPar<T>::CommitInput()
{
    ParseInput();
}

template <class T>
void WXFieldPar<T>::ParseInput()
{
    const std::string text = ControlText();
    const DisplayCacheGuard guard;
    previousValue = *boundValue;
    ParseInto(text, *boundValue);
}

template class WXFieldPar<float>;
template class WXFieldPar<long>;

} // namespace Tessera
