/*
 * Shows the toolkit's modal dialogs behind the Prompts interface and tracks which Prompts is in
 * use. Each dialog lives on the stack for one call and blocks in ShowModal; text is converted from
 * UTF-8 on the way in and back on the way out. A null current pointer selects the built-in
 * dialogs, and ScopedPrompts swaps that pointer for its lifetime.
 */
#include "gui/Prompts.h"

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace Tessera {

namespace {

WxPrompts& ToolkitPrompts()
{
    static WxPrompts prompts;
    return prompts;
}

// Not owned: a replacement must stay alive for as long as it is current.
Prompts* current = nullptr;

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

std::string FromWx(const wxString& text)
{
    return std::string(text.utf8_str());
}

} // namespace

std::optional<std::string> WxPrompts::AskText(wxWindow* parent, const std::string& message,
                                              const std::string& caption,
                                              const std::string& defaultText, long style)
{
    wxTextEntryDialog dialog(parent, ToWx(message), ToWx(caption), ToWx(defaultText), style);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return FromWx(dialog.GetValue());
}

std::optional<int> WxPrompts::ChooseOne(wxWindow* parent, const std::string& message,
                                        const std::string& caption,
                                        const std::vector<std::string>& entries, bool resize300,
                                        long style)
{
    wxArrayString choices;
    for (const std::string& entry : entries) choices.Add(ToWx(entry));
    wxSingleChoiceDialog dialog(parent, ToWx(message), ToWx(caption), choices, nullptr, style);
    if (resize300) dialog.SetSize(300, 300);
    // OK alone is not enough, since the selection is negative when no entry is selected.
    if (dialog.ShowModal() != wxID_OK || dialog.GetSelection() < 0) return std::nullopt;
    return dialog.GetSelection();
}

void WxPrompts::ShowMessage(wxWindow* parent, const std::string& message,
                            const std::string& caption, long style)
{
    wxMessageDialog dialog(parent, ToWx(message), ToWx(caption), style);
    dialog.ShowModal();
}

std::optional<std::string> WxPrompts::AskFilePath(wxWindow* parent, const std::string& message,
                                                  const std::string& wildcard, long style)
{
    wxFileDialog dialog(parent, ToWx(message), wxEmptyString, wxEmptyString, ToWx(wildcard), style);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return FromWx(dialog.GetPath());
}

Prompts& CurrentPrompts()
{
    return current != nullptr ? *current : ToolkitPrompts();
}

// The saved pointer may be null, which later brings the toolkit's dialogs back. Nested scopes must
// end in reverse order, as each puts back what it found.
ScopedPrompts::ScopedPrompts(Prompts& prompts) : saved_(current)
{
    current = &prompts;
}

ScopedPrompts::~ScopedPrompts()
{
    current = saved_;
}

void RestoreDefaultPrompts()
{
    current = nullptr;
}

} // namespace Tessera
