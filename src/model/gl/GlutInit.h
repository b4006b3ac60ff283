#pragma once
// GLUT must be initialised once per process before any of its calls (the
// bitmap labels of the 3-D view end the process otherwise).

namespace Tessera {

// Calls glutInit once, with the program name as the only argument; later calls
// do nothing. Needs a display.
void InitGlutOnce();

} // namespace Tessera
