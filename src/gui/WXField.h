#pragma once
// Fields: one model value on one line, a label followed by a control. Text
// typed into a field reaches the model only through the pending-input protocol
// (PendingInput.h): the first change makes the field pending, CommitInput takes
// the text over. This header holds the base and the fields of names, strings
// and chosen objects; the numeric fields are in WXFieldPar.h.
#include "gui/WXCrystObjBasic.h"

#include <wx/string.h>

#include <string>

class wxBoxSizer;
class wxButton;
class wxStaticText;
class wxTextCtrl;
class wxTextValidator;

namespace Tessera {

class WXField : public WXCrystObjBasic {
public:
    WXField(wxWindow* parent, const std::string& label, int fieldId);
    // A field destroyed while pending is forgotten: its text is dropped.
    ~WXField() override;

    // Makes the previous value the current one again.
    virtual void RestorePrevious() = 0;
    // Takes the control's text over into the cache and the bound model value.
    virtual void CommitInput() = 0;

    // Replaces the label text and re-fits the field.
    void ChangeLabel(const std::string& text);
    // The label's colour, then the field's own.
    bool SetForegroundColour(const wxColour& colour) override;
    // Lays out the sizer, fits the field to it, then the toolkit's layout.
    bool Layout() override;

    int GetFieldId() const { return fieldId; }

protected:
    // Puts a control after the label (and earlier controls) and lays out.
    void AddControl(wxWindow* control);
    // A text control of the given width (id ID_FIELD_CONTROL), added after the label.
    wxTextCtrl* AddTextControl(int width, long style, const wxTextValidator& filter,
                               const wxString& text = wxString());
    // Writes into one of the field's own text controls; neither the write nor
    // its events make the field pending.
    void WriteOwnText(wxTextCtrl* control, const wxString& text);

    // The text handlers of the text kinds, bound in their event tables to the
    // control's text-updated and text-enter events.
    void OnTextUpdated(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);

    // Only digits, ',', '-' and '.' can be typed (other keys beep).
    static wxTextValidator NumericFilter();
    // Only 7-bit ASCII can be typed.
    static wxTextValidator AsciiFilter();

    wxBoxSizer* sizer;
    wxStaticText* label;
    int fieldId;
    // Set while the field writes its own text control.
    bool selfUpdate = false;
};

// The window a name field reports its commits to (a titled panel); it returns
// true when it handled the field id.
class NameFieldOwner {
public:
    virtual bool OnNameFieldEdited(int fieldId) = 0;

protected:
    ~NameFieldOwner() = default;
};

// The common part of the name and string fields: a shown text, its previous
// value and an ASCII text control.
class WXFieldText : public WXField {
public:
    void RefreshControls() override;
    void RestorePrevious() override;
    // Sets the shown text from the owner's side; written by the next refresh.
    void SetValue(const std::string& text);

protected:
    WXFieldText(wxWindow* parent, const std::string& label, int fieldId, int width, bool editable,
                const wxString& shown);
    // previous := shown, shown := the control's text; returns the new text.
    std::string TakeControlText();

    wxString shownValue;
    wxTextCtrl* textCtrl;
    wxString previousValue;

    wxDECLARE_EVENT_TABLE();
};

// A name pushed by its owner with SetValue; a commit tells the owner.
class WXFieldName : public WXFieldText {
public:
    WXFieldName(wxWindow* parent, const std::string& label, NameFieldOwner* owner, int fieldId,
                int width, bool editable);
    void ReadModel() override {}
    void CommitInput() override;
    std::string GetValue() const;

private:
    NameFieldOwner* owner;
};

// A string of the model, read and written directly.
class WXFieldString : public WXFieldText {
public:
    WXFieldString(wxWindow* parent, std::string& boundString, int fieldId, int width, bool editable);
    void ReadModel() override;
    void CommitInput() override;

private:
    std::string* boundString;
};

// A button showing a chosen object; its click (id fieldId) climbs to the owner.
class WXFieldChoice : public WXField {
public:
    WXFieldChoice(wxWindow* parent, int fieldId, const std::string& label, int width);
    void ReadModel() override {}
    void RefreshControls() override {}
    void RestorePrevious() override {}
    void CommitInput() override {}
    bool Layout() override;
    // Sets the button's caption.
    void SetValue(const std::string& text);

private:
    wxButton* button = nullptr;
    // The width asked for at construction (-1: the caption's).
    int buttonWidth;
};

} // namespace Tessera
