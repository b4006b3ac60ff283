/*
 * Shows refused input in an exclamation box and formats the one number its message names.
 */
#include "gui/data/CommandGuard.h"

#include "gui/Prompts.h"

#include <cstdio>

namespace Tessera {

void ReportBadInput(wxWindow* parent, const std::string& message)
{
    CurrentPrompts().ShowMessage(parent, message, "Whooops", wxOK | wxICON_EXCLAMATION);
}

std::string FormatMessage(const char* format, double value)
{
    char text[256];
    // The format needs one double conversion such as %g; text past 255 characters is cut.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatMessage(const char* format, long value)
{
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace Tessera
