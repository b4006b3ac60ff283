#pragma once
// Library errors and user messages under test control.
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/MessageRecorder.h"
#include "support/ScopedSaveFunction.h"

#include <string>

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
