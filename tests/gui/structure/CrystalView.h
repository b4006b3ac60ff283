#pragma once
// Driving a crystal's 3-D view from the tests: opening it, sending keys and
// mouse events as the toolkit delivers them, and reading the picture.
#include "ShownCrystal.h"

#include "gui/structure/WXCrystal.h"
#include "gui/structure/WXGLCrystalCanvas.h"

#include <wx/event.h>
#include <wx/image.h>

namespace Testing {

// A shown P1 cube of 10 A with one barium atom at (0.5, 0.5, z); its sphere
// spans well over 15 px in a 480 px view.
struct ViewedCube {
    explicit ViewedCube(float z = 0.5f);
    // "Set RGB Colour" of the atom's power window, then "&Update" of the view.
    void SetColourAndUpdate(Tessera::WXGLCrystalCanvas* canvas, float r, float g, float b);

    ShownCrystal shown;
    Tessera::ScatteringPowerAtom* barium = nullptr;
    Tessera::Atom* atom = nullptr;
    Tessera::WXCrystal* window = nullptr;
};

// Opens the view with "3D Display" and sizes its client area side x side.
Tessera::WXGLCrystalCanvas* Open3DView(Tessera::WXCrystal& window, int side = 480);
// Closes the view's frame as its close box does and lets it go.
void Close3DView(Tessera::WXCrystal& window);

// A character event (only these act), or a key-down event alone.
void SendKey(wxWindow* canvas, wxEventType type, int code);
inline void SendChar(wxWindow* canvas, int code) { SendKey(canvas, wxEVT_CHAR, code); }
inline void SendKeyDown(wxWindow* canvas, int code) { SendKey(canvas, wxEVT_KEY_DOWN, code); }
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
// Clearly red: the barium atom coloured (1, 0, 0).
bool IsReddish(const unsigned char* rgb);
// The centroid of the pixels whose colour `matches`; (-1, -1) when none does.
wxRealPoint Centroid(const wxImage& image, bool (*matches)(const unsigned char* rgb));
// Pixels that are not black, as a fraction of all.
double NonBlackFraction(const wxImage& image);

} // namespace Testing
