/*
 * Moves text between a field's control and a cached shown value, with a mark telling whether the
 * control is behind. Values from the model or owner enter the cache first and reach the control in
 * RefreshControls. Typed text goes the other way: it makes the field pending, and CommitInput
 * later takes it into the cache and tells the owner or writes the bound string. The choice field
 * keeps no cache and writes its button directly.
 */
#include "gui/WXField.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/GuiThread.h"
#include "gui/PendingInput.h"
#include "gui/WindowIds.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace Tessera {

WXField::WXField(wxWindow* parent, const std::string& labelText, int id)
    : WXCrystObjBasic(parent), sizer(new wxBoxSizer(wxHORIZONTAL)), fieldId(id)
{
    label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(labelText));
    // Clicks on the label count as clicks on the field (the parameter field's
    // pop-up menu). Bound, not a replaced handler: the label dies after the
    // field's own parts.
    label->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
        // The copy carries the field's identity, so the field's handlers see it as an event of
        // their own.
        wxMouseEvent forwarded(event);
        forwarded.SetEventObject(this);
        forwarded.SetId(GetId());
        HandleWindowEvent(forwarded);
    });
    sizer->Add(label, 0, wxALIGN_CENTER);
    SetSizer(sizer);
    Layout();
}

WXField::~WXField()
{
    // Without this the global pointer would outlive the field, and its next use would reach a
    // destroyed object.
    if (PendingInputField == this) PendingInputField = nullptr;
}

void WXField::ChangeLabel(const std::string& text)
{
    label->SetLabel(wxString::FromUTF8(text));
    sizer->SetItemMinSize(label, label->GetBestSize());
    Layout();
}

bool WXField::SetForegroundColour(const wxColour& colour)
{
    label->SetForegroundColour(colour);
    return wxWindow::SetForegroundColour(colour);
}

bool WXField::Layout()
{
    sizer->Layout();
    sizer->Fit(this);
    return wxWindow::Layout();
}

void WXField::AddControl(wxWindow* control)
{
    sizer->Add(control, 0, wxALIGN_CENTER);
    Layout();
}

wxTextCtrl* WXField::AddTextControl(int width, long style, const wxTextValidator& filter,
                                    const wxString& text)
{
    auto* control = new wxTextCtrl(this, ID_FIELD_CONTROL, text, wxDefaultPosition,
                                   wxSize(width, -1), style, filter);
    AddControl(control);
    return control;
}

void WXField::WriteOwnText(wxTextCtrl* control, const wxString& text)
{
    // ChangeValue itself sends no text-updated event; the flag makes OnTextUpdated ignore one that
    // arrives during the write all the same.
    selfUpdate = true;
    control->ChangeValue(text);
    selfUpdate = false;
}

void WXField::OnTextUpdated(wxCommandEvent&)
{
    // Once this field is pending, further keystrokes stop here, so typing does not commit the text
    // letter by letter.
    if (selfUpdate || PendingInputField == this) return;
    // Another field may still be pending; its text is committed before the single pointer moves to
    // this field.
    CommitPendingInput();
    PendingInputField = this;
}

void WXField::OnTextEnter(wxCommandEvent&)
{
    CommitPendingInput();
}

wxTextValidator WXField::NumericFilter()
{
    // wxFILTER_NUMERIC would also let '+', 'e' and 'E' through.
    wxTextValidator filter(wxFILTER_INCLUDE_CHAR_LIST);
    filter.SetCharIncludes("0123456789,-.");
    return filter;
}

wxTextValidator WXField::AsciiFilter()
{
    return wxTextValidator(wxFILTER_ASCII);
}

wxBEGIN_EVENT_TABLE(WXFieldText, WXField)
    EVT_TEXT(ID_FIELD_CONTROL, WXFieldText::OnTextUpdated)
    EVT_TEXT_ENTER(ID_FIELD_CONTROL, WXFieldText::OnTextEnter)
wxEND_EVENT_TABLE()

WXFieldText::WXFieldText(wxWindow* parent, const std::string& labelText, int id, int width,
                         bool editable, const wxString& shown)
    : WXField(parent, labelText, id), shownValue(shown)
{
    textCtrl = AddTextControl(width, editable ? wxTE_PROCESS_ENTER : wxTE_READONLY, AsciiFilter(),
                              shownValue);
}

void WXFieldText::RefreshControls()
{
    const DisplayCacheGuard guard;
    if (!needsRefresh) return;
    WriteOwnText(textCtrl, shownValue);
    needsRefresh = false;
}

void WXFieldText::RestorePrevious()
{
    const DisplayCacheGuard guard;
    shownValue = previousValue;
    needsRefresh = true;
}

void WXFieldText::SetValue(const std::string& text)
{
    const DisplayCacheGuard guard;
    const wxString value = wxString::FromUTF8(text);
    if (value == shownValue) return;
    shownValue = value;
    needsRefresh = true;
}

std::string WXFieldText::TakeControlText()
{
    const DisplayCacheGuard guard;
    // With "Fe" shown and "Cu" typed, previousValue becomes "Fe" and shownValue "Cu", and
    // RestorePrevious would bring "Fe" back. The refresh mark is not set, as the control already
    // shows the new text.
    previousValue = shownValue;
    shownValue = textCtrl->GetValue();
    return std::string(shownValue.utf8_str());
}

WXFieldName::WXFieldName(wxWindow* parent, const std::string& labelText, NameFieldOwner* nameOwner,
                         int id, int width, bool editable)
    : WXFieldText(parent, labelText, id, width, editable, wxString()), owner(nameOwner)
{
}

void WXFieldName::CommitInput()
{
    TakeControlText();
    // TakeControlText has released the guard by now, and the owner can fetch the new text with
    // GetValue.
    if (owner != nullptr) owner->OnNameFieldEdited(fieldId);
}

std::string WXFieldName::GetValue() const
{
    const DisplayCacheGuard guard;
    return std::string(shownValue.utf8_str());
}

// The field keeps the address of the string, which must therefore outlive it.
WXFieldString::WXFieldString(wxWindow* parent, std::string& bound, int id, int width, bool editable)
    : WXFieldText(parent, "", id, width, editable, wxString::FromUTF8(bound)), boundString(&bound)
{
}

void WXFieldString::ReadModel()
{
    {
        const DisplayCacheGuard guard;
        const wxString value = wxString::FromUTF8(*boundString);
        if (value == shownValue) return;
        previousValue = shownValue;
        shownValue = value;
        needsRefresh = true;
    }
    // This stands outside the block because RefreshControls takes the guard itself. On another
    // thread the mark stays set for a later refresh.
    if (IsGuiThread()) RefreshControls();
}

void WXFieldString::CommitInput()
{
    *boundString = TakeControlText();
}

WXFieldChoice::WXFieldChoice(wxWindow* parent, int id, const std::string& labelText, int width)
    : WXField(parent, labelText, id), buttonWidth(width)
{
    button = new wxButton(this, id, wxString::FromUTF8(labelText), wxDefaultPosition,
                          wxSize(width, -1), 0);
    AddControl(button);
}

bool WXFieldChoice::Layout()
{
    // The button's size becomes its minimum, but never below the size asked
    // for: while the field is still small the sizer squeezes the button below
    // its minimum, and taking that over would keep it squeezed for good.
    if (button != nullptr) {
        // With a width of 60, a button squeezed to 40 gets max(40, 60) = 60 and one grown to 80
        // keeps 80. With a width of -1 the caption's best width takes the place of the 60.
        const wxSize size = button->GetSize();
        const wxSize best = button->GetBestSize();
        sizer->SetItemMinSize(button, std::max(size.x, buttonWidth > 0 ? buttonWidth : best.x),
                              std::max(size.y, best.y));
    }
    return WXField::Layout();
}

void WXFieldChoice::SetValue(const std::string& text)
{
    // This changes the control at once, with no cached step between, so it belongs on the GUI
    // thread.
    button->SetLabel(wxString::FromUTF8(text));
}

} // namespace Tessera
