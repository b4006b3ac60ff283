#pragma once
// The save command of a text listing: a save dialog ("*.txt", with a prompt
// before overwriting), the file written in the classic locale, and a
// "Whooops" box when the file cannot be opened or written.
#include <functional>
#include <iosfwd>
#include <string>

class wxWindow;

namespace Tessera {

// Nothing on Cancel. Library errors of `write` are shown like other command errors.
void SaveTextFile(wxWindow* parent, const std::string& dialogMessage,
                  const std::function<void(std::ostream&)>& write);

} // namespace Tessera
