/*
 * Plays the user's part in prompts: a test queues expectations, and each prompt that is raised
 * takes the front one from the queue. The Expect functions and the overrides fill the same record
 * in the same layout, so a single comparison serves every kind. Replies travel only in the queued
 * record. Order matters, since an expectation is compared only when it reaches the front, and the
 * destructor reports those left over.
 */
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <sstream>

// scope_ is the last member, so expected_ already exists when this object is handed over, and
// scope_ is destroyed before expected_.
ScriptedPrompts::ScriptedPrompts() : scope_(*this) {}

ScriptedPrompts::~ScriptedPrompts()
{
    // ADD_FAILURE does not stop the function, so each leftover prompt gets its own report.
    for (const Prompt& prompt : expected_) ADD_FAILURE() << "prompt never shown: " << Describe(prompt);
}

ScriptedPrompts& ScriptedPrompts::ExpectText(const std::string& message, const std::string& caption,
                                             const std::string& defaultText,
                                             std::optional<std::string> reply, long style)
{
    // The values follow the member order of Prompt. The last two are the text reply and the index
    // reply, and a text prompt leaves the index empty.
    expected_.push_back({"text", message, caption, defaultText, {}, false, style, std::move(reply), {}});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectChoice(const std::string& message, const std::string& caption,
                                               const std::vector<std::string>& entries,
                                               std::optional<int> reply, bool resize300, long style)
{
    expected_.push_back({"choice", message, caption, "", entries, resize300, style, {}, reply});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectMessage(const std::string& message,
                                                const std::string& caption, long style)
{
    // A message has no answer, so both reply slots stay empty and it only has to appear.
    expected_.push_back({"message", message, caption, "", {}, false, style, {}, {}});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::ExpectFilePath(const std::string& message,
                                                 const std::string& wildcard,
                                                 std::optional<std::string> reply, long style)
{
    // The wildcard takes the caption's place, so Match compares it without a case of its own.
    expected_.push_back({"file", message, wildcard, "", {}, false, style, std::move(reply), {}});
    return *this;
}

std::optional<std::string> ScriptedPrompts::AskText(wxWindow*, const std::string& message,
                                                    const std::string& caption,
                                                    const std::string& defaultText, long style)
{
    // The reply slots are empty here because the answer comes from the queued record. A failed
    // match and a scripted Cancel both return nullopt; only the recorded failure tells them apart.
    const std::optional<Prompt> prompt = Match({"text", message, caption, defaultText, {}, false, style, {}, {}});
    return prompt ? prompt->textReply : std::nullopt;
}

std::optional<int> ScriptedPrompts::ChooseOne(wxWindow*, const std::string& message,
                                              const std::string& caption,
                                              const std::vector<std::string>& entries,
                                              bool resize300, long style)
{
    const std::optional<Prompt> prompt = Match({"choice", message, caption, "", entries, resize300, style, {}, {}});
    return prompt ? prompt->indexReply : std::nullopt;
}

void ScriptedPrompts::ShowMessage(wxWindow*, const std::string& message, const std::string& caption,
                                  long style)
{
    // The result can be dropped, because Match has already recorded a failure if there was one.
    Match({"message", message, caption, "", {}, false, style, {}, {}});
}

std::optional<std::string> ScriptedPrompts::AskFilePath(wxWindow*, const std::string& message,
                                                        const std::string& wildcard, long style)
{
    const std::optional<Prompt> prompt = Match({"file", message, wildcard, "", {}, false, style, {}, {}});
    return prompt ? prompt->textReply : std::nullopt;
}

std::optional<ScriptedPrompts::Prompt> ScriptedPrompts::Match(const Prompt& shown)
{
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << Describe(shown);
        return std::nullopt;
    }
    // The expectation leaves the queue before the comparison, so a mismatch uses it up. With A and
    // B queued, showing X and then B fails once, for X against A, and B still matches.
    Prompt next = std::move(expected_.front());
    expected_.pop_front();
    // The replies are not compared, since the shown prompt does not carry any.
    if (next.kind != shown.kind || next.message != shown.message || next.caption != shown.caption ||
        next.defaultText != shown.defaultText || next.entries != shown.entries ||
        next.resize300 != shown.resize300 || next.style != shown.style) {
        ADD_FAILURE() << "prompt " << Describe(shown) << " shown where " << Describe(next)
                      << " was expected";
        return std::nullopt;
    }
    return next;
}

std::string ScriptedPrompts::Describe(const Prompt& prompt)
{
    std::ostringstream text;
    text << prompt.kind << " \"" << prompt.message << "\" / \"" << prompt.caption << "\"";
    if (!prompt.defaultText.empty()) text << " default \"" << prompt.defaultText << "\"";
    for (const std::string& entry : prompt.entries) text << " [" << entry << "]";
    // The size flag is printed for choices only; the other kinds just hold false there.
    if (prompt.kind == "choice") text << (prompt.resize300 ? " 300x300" : " default size");
    text << " style " << prompt.style;
    return text.str();
}
