#pragma once
// Saving every object of the program into one XML file.
#include <string>

namespace Tessera {

// Writes the root element of a save file (dated in UTC) with every saved object
// inside it. Returns whether the file was opened and written completely.
bool SaveAllObjectsToXML(const std::string& fileName);

} // namespace Tessera
