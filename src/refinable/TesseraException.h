#pragma once
// The one exception type of the library, and the user-message hook.
//
// Constructing a TesseraException reports the message on the console and, before
// anything unwinds, saves every object of the program to a new XML file in the
// current directory, so that an internal error never costs the user their work.
#include <atomic>
#include <exception>
#include <string>

namespace Tessera {

class TesseraException : public std::exception {
public:
    explicit TesseraException(const std::string& message);
    // A copy reports and saves nothing.
    TesseraException(const TesseraException&) = default;
    TesseraException& operator=(const TesseraException&) = default;

    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// True while an emergency save runs; an error raised meanwhile, on any thread,
// is reported but starts no second save.
inline constinit std::atomic<bool> EmergencySaveRunning{false};

// Saves every object to a new "Tessera<UTC date and time>.xml" in the current
// directory through the emergency save function, and reports a failed save.
// Does nothing when a save is already running. Never throws.
void EmergencySave();

// The function that writes the emergency save file and announces its name;
// returns whether every object was saved. EmergencySaveNow of the save-file
// code by default.
using EmergencySaveFunction = bool (*)();
// Replaces the save function and returns the previous one (for tests).
EmergencySaveFunction SetEmergencySaveFunction(EmergencySaveFunction function);

// Writes the message and a line end on standard output.
void PrintUserMessage(const std::string& message);

// Shows a short message to the user; never null. The application points it at
// the status bar once the main window exists.
using UserMessageFunction = void (*)(const std::string& message);
inline constinit UserMessageFunction UserMessageHook = &PrintUserMessage;

// For internal checks that end with a plain integer error: writes the line on
// standard output and throws 0, without an emergency save.
[[noreturn]] void RaisePlainIntegerError(const std::string& consoleLine);

} // namespace Tessera
