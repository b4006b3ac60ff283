#pragma once
// The named colours that scatterers and scattering powers turn into red, green
// and blue for drawing. A constant table initialised at compile time, readable
// from any thread.
#include <string>

namespace Tessera {

struct ColourTableRow {
    const char* name;
    float red;
    float green;
    float blue;
};

inline constexpr int ColourTableSize = 130;
extern const ColourTableRow ColourTable[ColourTableSize];

// The first row whose name equals `name` exactly (case-sensitive), or null.
const ColourTableRow* FindColour(const std::string& name);

} // namespace Tessera
