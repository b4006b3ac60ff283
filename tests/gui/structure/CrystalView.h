#pragma once
// Driving a crystal's 3-D view from the tests: opening it, sending keys and
// mouse events as the toolkit delivers them, and reading the picture.
#include "gui/structure/WXCrystal.h"
#include "gui/structure/WXGLCrystalCanvas.h"

#include <wx/event.h>
#include <wx/image.h>

namespace Testing {

// Opens the view with "3D Display" and sizes its client area side x side.
Tessera::WXGLCrystalCanvas* Open3DView(Tessera::WXCrystal& window, int side = 480);
// Closes the view's frame as its close box does and lets it go.
void Close3DView(Tessera::WXCrystal& window);

// A character event (only these act), or a key-down event alone.
void SendChar(wxWindow* canvas, int code);
void SendKeyDown(wxWindow* canvas, int code);
// A mouse event at (x, y) with the given buttons held.
void SendMouse(wxWindow* canvas, wxEventType type, int x, int y, bool left, bool middle = false,
               bool right = false);
// A left or middle drag in `steps` equal moves.
void Drag(wxWindow* canvas, int fromX, int fromY, int toX, int toY, bool left, int steps = 10);

// The colour of a pixel as fractions.
struct Rgb {
    float r, g, b;
};
Rgb PixelAt(const wxImage& image, int x, int y);
// The centroid of the pixels whose colour `matches`; (-1, -1) when none does.
wxRealPoint Centroid(const wxImage& image, bool (*matches)(const unsigned char* rgb));
// Pixels that are not black, as a fraction of all.
double NonBlackFraction(const wxImage& image);

} // namespace Testing
