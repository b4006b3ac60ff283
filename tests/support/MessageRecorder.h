#pragma once
// Records every user message the library sends during its lifetime, instead of
// showing it, then restores the previous hook.
#include "refinable/TesseraException.h"

#include <string>
#include <vector>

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
