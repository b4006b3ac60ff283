#pragma once
// The modal box through which the structure windows report bad input.
#include <string>

class wxWindow;

namespace Tessera {

// "Whooops" caption, OK button, exclamation icon.
void ShowWhooops(wxWindow* parent, const std::string& message);

} // namespace Tessera
