#pragma once
// Answers the windows' prompts from a script while it lives: each prompt must
// match the next expected one (kind, texts, default or entries, style) and gets
// its scripted reply. A mismatch or an unexpected prompt fails the test and is
// answered with Cancel; prompts still expected at the end fail it too.
#include "gui/Prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class ScriptedPrompts : public Tessera::Prompts {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // nullopt as reply means Cancel.
    ScriptedPrompts& ExpectText(const std::string& message, const std::string& caption,
                                const std::string& defaultText, std::optional<std::string> reply,
                                long style = wxOK | wxCANCEL);
    ScriptedPrompts& ExpectChoice(const std::string& message, const std::string& caption,
                                  const std::vector<std::string>& entries, std::optional<int> reply,
                                  bool resize300 = true, long style = wxCHOICEDLG_STYLE);
    ScriptedPrompts& ExpectMessage(const std::string& message, const std::string& caption,
                                   long style = wxOK | wxICON_EXCLAMATION);
    ScriptedPrompts& ExpectFilePath(const std::string& message, const std::string& wildcard,
                                    std::optional<std::string> reply, long style);

    // The prompts not shown yet.
    std::size_t Remaining() const { return expected_.size(); }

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

private:
    struct Prompt {
        std::string kind;
        std::string message;
        std::string caption; // or the wildcard
        std::string defaultText;
        std::vector<std::string> entries;
        bool resize300 = false;
        long style = 0;
        std::optional<std::string> textReply;
        std::optional<int> indexReply;
    };

    // Takes the next expected prompt when it matches `shown`; fails otherwise.
    std::optional<Prompt> Match(const Prompt& shown);
    static std::string Describe(const Prompt& prompt);

    std::deque<Prompt> expected_;
    Tessera::ScopedPrompts scope_;
};
