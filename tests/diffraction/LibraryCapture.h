#pragma once
// Library errors and user messages under test control.
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"

#include <string>
#include <vector>

// Library errors raised inside its lifetime save nothing, and the console
// report is captured instead of printed.
class SilentErrors {
public:
    SilentErrors() : save_([] { return true; }) {}
    std::string Console() const { return console_.Text(); }

private:
    ScopedSaveFunction save_;
    ConsoleCapture console_;
};

// Records every user message sent during its lifetime.
class MessageRecorder {
public:
    MessageRecorder() : saved_(Tessera::UserMessageHook)
    {
        Messages().clear();
        Tessera::UserMessageHook = [](const std::string& m) { Messages().push_back(m); };
    }
    ~MessageRecorder() { Tessera::UserMessageHook = saved_; }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    Tessera::UserMessageFunction saved_;
};
