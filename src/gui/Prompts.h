#pragma once
// Every modal prompt of the windows goes through the current Prompts, which
// shows the toolkit's dialogs unless a test has replaced it. GUI thread only.
#include <wx/choicdlg.h> // wxCHOICEDLG_STYLE

#include <optional>
#include <string>
#include <vector>

class wxWindow;

namespace Tessera {

class Prompts {
public:
    virtual ~Prompts() = default;
    // A text-entry dialog; the entered text, or nothing on Cancel.
    virtual std::optional<std::string> AskText(wxWindow* parent, const std::string& message,
                                               const std::string& caption,
                                               const std::string& defaultText,
                                               long style = wxOK | wxCANCEL) = 0;
    // A single-choice dialog over `entries` (300 x 300 when `resize300`); the
    // chosen index, or nothing on Cancel or without a selection.
    virtual std::optional<int> ChooseOne(wxWindow* parent, const std::string& message,
                                         const std::string& caption,
                                         const std::vector<std::string>& entries, bool resize300,
                                         long style = wxCHOICEDLG_STYLE) = 0;
    // A message box.
    virtual void ShowMessage(wxWindow* parent, const std::string& message,
                             const std::string& caption, long style = wxOK) = 0;
    // A file dialog (wxFD_OPEN or wxFD_SAVE styles); the chosen path, or nothing.
    virtual std::optional<std::string> AskFilePath(wxWindow* parent, const std::string& message,
                                                   const std::string& wildcard, long style) = 0;
};

// The toolkit's dialogs.
class WxPrompts : public Prompts {
public:
    std::optional<std::string> AskText(wxWindow* parent, const std::string& message,
                                       const std::string& caption, const std::string& defaultText,
                                       long style) override;
    std::optional<int> ChooseOne(wxWindow* parent, const std::string& message,
                                 const std::string& caption, const std::vector<std::string>& entries,
                                 bool resize300, long style) override;
    void ShowMessage(wxWindow* parent, const std::string& message, const std::string& caption,
                     long style) override;
    std::optional<std::string> AskFilePath(wxWindow* parent, const std::string& message,
                                           const std::string& wildcard, long style) override;
};

// The prompts in use; a WxPrompts unless replaced.
Prompts& CurrentPrompts();

// Makes `prompts` the current ones for its lifetime, then puts the previous back.
class ScopedPrompts {
public:
    explicit ScopedPrompts(Prompts& prompts);
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    Prompts* saved_;
};

// Makes the toolkit's dialogs current again (after a test that left a replacement).
void RestoreDefaultPrompts();

} // namespace Tessera
