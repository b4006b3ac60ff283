#pragma once
// The 3-D view of a crystal: an OpenGL canvas that replays the crystal
// window's display list in perspective, turned with a virtual trackball (left
// drag, keys 8/2/4/6 or R/C/D/F), zoomed with the middle drag or '+' and '-',
// with a pop-up menu on the right button to redraw or set the display limits.
#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <memory>

namespace Tessera {

class WXCrystal;

// A box of fractional coordinates.
struct DisplayLimits {
    float xMin = -0.1f, xMax = 1.1f, yMin = -0.1f, yMax = 1.1f, zMin = -0.1f, zMax = 1.1f;
};

class WXGLCrystalCanvas : public wxGLCanvas {
public:
    WXGLCrystalCanvas(WXCrystal* crystalWindow, wxWindow* parentFrame, wxWindowID id = wxID_ANY,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    // Tells the crystal window that its view is gone.
    ~WXGLCrystalCanvas() override;

    // Asks for a repaint from the event loop.
    void PostPaintEvent();
    // Makes the canvas's context current, creating it once the frame is
    // shown; false when there is none yet.
    bool MakeContextCurrent();

    // The picture a paint would show, read from the back buffer without a
    // swap; empty when nothing can be drawn.
    wxImage CaptureFrame();

    // Shows the pop-up menu at `pos` (client coordinates); tests replace it.
    virtual void ShowPopup(wxMenu* menu, const wxPoint& pos);

    float GetDistance() const { return distance_; }
    float GetViewAngle() const { return viewAngle_; }
    const DisplayLimits& GetLimits() const { return limits_; }
    const float* GetQuaternion() const { return quaternion_; }
    // Paints that drew and swapped.
    int GetFramesShown() const { return framesShown_; }

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMenuUpdate(wxCommandEvent& event);
    void OnMenuChangeLimits(wxCommandEvent& event);
    // Bound to the character event only: GTK sends '+' only as a character,
    // and a handled key-down would suppress it, so each press acts once.
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    void InitGL();
    // The cleared frame with the list replayed, not swapped; false when the
    // list was locked and nothing was drawn.
    bool DrawScene();
    // Projection of a zoom step: clip planes that follow the distance.
    void ApplyZoomProjection();
    // Turns by the drag between two points in trackball coordinates.
    void Rotate(float fromX, float fromY, float toX, float toY);
    // Compiles with the canvas's limits, unless the crystal is being optimized.
    void RebuildWithLimits();
    // Prompts for the six limits; nothing on a refusal or Cancel.
    bool AskLimits(DisplayLimits& limits);

    WXCrystal* crystalWindow_;
    bool glInitialised_ = false;
    float quaternion_[4] = {0, 0, 0, 1};
    float lastX_ = 0, lastY_ = 0;
    float distance_ = 60;
    float viewAngle_ = 15;
    wxMenu popupMenu_;
    DisplayLimits limits_;
    std::unique_ptr<wxGLContext> context_;
    int framesShown_ = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
