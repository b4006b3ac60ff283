#pragma once
// Captures what the library writes to std::cout for the lifetime of the object,
// then restores both std::cout's buffer and its format state.
#include <iostream>
#include <sstream>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : saved_(std::cout.rdbuf(captured_.rdbuf())), savedFormat_(nullptr)
    {
        savedFormat_.copyfmt(std::cout);
    }
    ~ConsoleCapture()
    {
        std::cout.rdbuf(saved_);
        std::cout.copyfmt(savedFormat_);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text() const { return captured_.str(); }
    void Clear() { captured_.str(""); }

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
    std::ios savedFormat_;
};
