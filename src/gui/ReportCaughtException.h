#pragma once
// Reports the exception being handled: one console line and a "Whooops" box.

#include <string>

class wxWindow;

namespace Tessera {

// Call only inside a catch block: the message of a TesseraException or a
// std::exception, "internal error <code>" for a plain integer, else
// "unknown error".
std::string DescribeCaughtException();

// Call only inside a catch block. Shows the message of a TesseraException or a
// std::exception, the code of a plain integer error, or that the error is
// unknown; the dialog's parent is `parent` (may be null).
void ReportCaughtException(wxWindow* parent);

} // namespace Tessera
