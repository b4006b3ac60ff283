#pragma once
// Runs the library calls of a window command: an error is shown in a
// "Whooops" box with its message, and the command stops there. Typed values a
// command tests itself are refused the same way, before any library call.
#include "gui/ReportCaughtException.h"

#include <string>
#include <utility>

class wxWindow;

namespace Tessera {

// True when `call` returned; false when it raised (the error already shown,
// with `parent` as the dialog's parent).
template <class Call>
bool RunGuarded(wxWindow* parent, Call&& call)
{
    try {
        std::forward<Call>(call)();
        return true;
    } catch (...) {
        ReportCaughtException(parent);
        return false;
    }
}

// The "Whooops" box of a refused typed value.
void ReportBadInput(wxWindow* parent, const std::string& message);

// printf-style text of one value, for those messages.
std::string FormatMessage(const char* format, double value);
std::string FormatMessage(const char* format, long value);

} // namespace Tessera
