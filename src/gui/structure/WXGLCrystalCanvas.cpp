/*
 * Draws a crystal by replaying a display list that the crystal window compiles, and turns mouse,
 * key and menu input into a new camera or a new list. Rotation and zoom change only the
 * quaternion, distance and view angle and then ask for a repaint, so the list is reused; new
 * limits or an update go through the crystal window, which compiles it again. OpenGL set-up waits
 * for the first paint or capture that gets a context, because none can exist before the frame is
 * shown. Compile and replay share the crystal window's lock: a paint that finds it taken draws
 * nothing and tries again later.
 */
#include "gui/structure/WXGLCrystalCanvas.h"

#include "gui/FieldText.h"
#include "gui/Prompts.h"
#include "gui/WindowIds.h"
#include "gui/structure/ShowWhooops.h"
#include "gui/structure/Trackball.h"
#include "gui/structure/WXCrystal.h"
#include "model/Crystal.h"

#include <GL/glu.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/weakref.h>

#include <algorithm>
#include <vector>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXGLCrystalCanvas, wxGLCanvas)
    EVT_SIZE(WXGLCrystalCanvas::OnSize)
    EVT_PAINT(WXGLCrystalCanvas::OnPaint)
    EVT_ERASE_BACKGROUND(WXGLCrystalCanvas::OnEraseBackground)
    EVT_MOUSE_EVENTS(WXGLCrystalCanvas::OnMouse)
    EVT_MENU(ID_GLCANVAS_UPDATE, WXGLCrystalCanvas::OnMenuUpdate)
    EVT_MENU(ID_GLCANVAS_CHANGE_LIMITS, WXGLCrystalCanvas::OnMenuChangeLimits)
    EVT_CHAR(WXGLCrystalCanvas::OnKeyDown)
    EVT_KEY_UP(WXGLCrystalCanvas::OnKeyUp)
wxEND_EVENT_TABLE()

namespace {

// Without an explicit list this toolkit build gives no depth buffer.
wxGLAttributes ViewAttributes()
{
    wxGLAttributes attributes;
    // The double buffer is needed twice: painting ends with a swap, and a capture reads the back
    // buffer.
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    return attributes;
}

// A zoom step never turns the view inside out: the angle stays in this range.
constexpr float MinViewAngle = 1.0f;
constexpr float MaxViewAngle = 179.0f;

// The member pointer lets one loop in AskLimits read and write whichever limit a row names.
struct LimitPrompt {
    const char* caption;
    const char* message;
    float DisplayLimits::*field;
};

// Each minimum stands directly before its maximum: AskLimits takes odd rows as maxima and compares
// them with the row above.
const LimitPrompt LimitPrompts[6] = {
    {"x min", "Enter the minimum x value (reduced coords)", &DisplayLimits::xMin},
    {"x max", "Enter the maximum x value (reduced coords)", &DisplayLimits::xMax},
    {"y min", "Enter the minimum y value (reduced coords)", &DisplayLimits::yMin},
    {"y max", "Enter the maximum y value (reduced coords)", &DisplayLimits::yMax},
    {"z min", "Enter the minimum z value (reduced coords)", &DisplayLimits::zMin},
    {"z max", "Enter the maximum z value (reduced coords)", &DisplayLimits::zMax},
};

} // namespace

WXGLCrystalCanvas::WXGLCrystalCanvas(WXCrystal* crystalWindow, wxWindow* parentFrame, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size)
    : wxGLCanvas(parentFrame, ViewAttributes(), id, pos, size, 0, "GLCanvas"),
      crystalWindow_(crystalWindow), popupMenu_("Crystal")
{
    popupMenu_.Append(ID_GLCANVAS_UPDATE, "&Update", "");
    popupMenu_.Append(ID_GLCANVAS_CHANGE_LIMITS, "Change display &Limits", "");
}

// The crystal window must still be whole here, which is why its own destructor deletes the view's
// frame before anything else. Forgetting the view also releases workers that wait for a compile.
WXGLCrystalCanvas::~WXGLCrystalCanvas()
{
    crystalWindow_->ForgetCrystalView();
}

void WXGLCrystalCanvas::PostPaintEvent()
{
    Refresh(false);
}

bool WXGLCrystalCanvas::MakeContextCurrent()
{
    // The context needs the canvas's native window, which exists once shown.
    if (!IsShownOnScreen() || GetXWindow() == 0) return false;
    // The context is created once and kept. A failed attempt leaves context_ empty, so the next
    // call tries again.
    if (!context_) {
        auto context = std::make_unique<wxGLContext>(this);
        if (!context->IsOK()) return false;
        context_ = std::move(context);
    }
    return SetCurrent(*context_);
}

void WXGLCrystalCanvas::InitGL()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat diffuse[] = {0.6f, 0.6f, 0.6f, 1.0f};
    const GLfloat specular[] = {0.8f, 0.8f, 0.8f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    TrackballRotation(quaternion_, 0, 0, 0, 0);
    // Size events that came before the context existed set no viewport or projection, so the
    // current size is applied now.
    wxSizeEvent size(GetSize(), GetId());
    OnSize(size);
    PostPaintEvent();
}

void WXGLCrystalCanvas::OnSize(wxSizeEvent&)
{
    const wxSize client = GetClientSize();
    // The test of context_ comes first so that a mere resize never creates the context; that is
    // left to painting, capturing, compiling or zooming.
    if (!context_ || !MakeContextCurrent()) return;
    glViewport(0, 0, client.x, client.y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // An empty client area is skipped, as the aspect ratio would divide by zero. The far plane
    // lies at twice the distance: 120 for the initial 60.
    if (client.x > 0 && client.y > 0)
        gluPerspective(viewAngle_, double(client.x) / client.y, 1, 2 * distance_);
}

void WXGLCrystalCanvas::ApplyZoomProjection()
{
    const wxSize client = GetClientSize();
    if (!MakeContextCurrent()) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane stays 100 in front of the crystal's origin but never closer than 1 to the
    // camera: a distance of 60 gives planes at 1 and 160, a distance of 150 gives 50 and 250.
    if (client.x > 0 && client.y > 0)
        gluPerspective(viewAngle_, double(client.x) / client.y, distance_ > 100 ? distance_ - 100 : 1,
                       distance_ + 100);
}

bool WXGLCrystalCanvas::DrawScene()
{
    if (crystalWindow_->IsDisplayListLocked()) return false;
    // The resize and zoom code leave the projection matrix selected, so the model-view matrix has
    // to be chosen again before it is loaded.
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // OpenGL applies the last matrix first: the crystal is turned about its own origin and then
    // pushed away from the camera. The other order would swing it around the viewer.
    glTranslatef(0, 0, -distance_);
    float m[16];
    QuaternionToMatrix(m, quaternion_);
    glMultMatrixf(m);
    // The list may have been locked since the test above.
    if (crystalWindow_->IsDisplayListLocked()) return false;
    // Holding the lock during the replay keeps a compile from replacing the list halfway. The name
    // is 0 until a first compile, and calling list 0 draws nothing.
    glCallList(crystalWindow_->LockDisplayList());
    crystalWindow_->UnlockDisplayList();
    glFlush();
    return true;
}

void WXGLCrystalCanvas::OnPaint(wxPaintEvent&)
{
    // The paint context validates the window even when nothing is drawn.
    wxPaintDC dc(this);
    if (crystalWindow_->IsDisplayListLocked()) {
        // The list is being compiled: draw once it is free again.
        wxTheApp->CallAfter([canvas = wxWeakRef<WXGLCrystalCanvas>(this)] {
            if (canvas) canvas->Refresh(false);
        });
        return;
    }
    if (!MakeContextCurrent()) return;
    if (!glInitialised_) {
        glInitialised_ = true;
        InitGL();
    }
    if (!DrawScene()) return;
    SwapBuffers();
    ++framesShown_;
}

wxImage WXGLCrystalCanvas::CaptureFrame()
{
    if (!MakeContextCurrent()) return wxImage();
    if (!glInitialised_) {
        glInitialised_ = true;
        InitGL();
    }
    if (!DrawScene()) return wxImage();
    const wxSize client = GetClientSize();
    const int w = client.x, h = client.y;
    if (w <= 0 || h <= 0) return wxImage();
    std::vector<unsigned char> pixels(std::size_t(3) * w * h);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding to match the buffer and wxImage. With the default alignment
    // of 4, a width of 5 would take 16 bytes a row instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    wxImage image(w, h, false);
    unsigned char* data = image.GetData();
    // OpenGL's rows run bottom up, the image's top down.
    for (int row = 0; row < h; ++row)
        std::copy_n(&pixels[std::size_t(3) * w * (h - 1 - row)], 3 * w, data + std::size_t(3) * w * row);
    return image;
}

// Left empty so that the background is not painted before each frame, which would flicker;
// DrawScene clears the whole buffer itself.
void WXGLCrystalCanvas::OnEraseBackground(wxEraseEvent&) {}

void WXGLCrystalCanvas::ShowPopup(wxMenu* menu, const wxPoint& pos)
{
    PopupMenu(menu, pos);
}

void WXGLCrystalCanvas::Rotate(float fromX, float fromY, float toX, float toY)
{
    float spin[4];
    TrackballRotation(spin, fromX, fromY, toX, toY);
    // The new turn is combined with the accumulated orientation, so successive drags and key
    // presses add up.
    ComposeQuaternions(spin, quaternion_, quaternion_);
}

void WXGLCrystalCanvas::OnMouse(wxMouseEvent& event)
{
    const float x = event.GetX(), y = event.GetY();
    if (event.Dragging()) {
        const wxSize client = GetClientSize();
        const float w = client.x, h = client.y;
        if (w > 0 && h > 0) {
            if (event.LeftIsDown()) {
                // Maps pixels to about -1 to 1 with y pointing up: in a width of 400, pixel 300
                // becomes 200 / 400.001, about 0.5.
                const auto trackballX = [w](float px) { return (2 * px - w) / (w + 0.001f); };
                const auto trackballY = [h](float py) { return (h - 2 * py) / (h + 0.001f); };
                Rotate(trackballX(lastX_), trackballY(lastY_), trackballX(x), trackballY(y));
                Refresh(false);
            }
            if (event.MiddleIsDown()) {
                // Vertical motion changes the distance alone: dragging up a tenth of the height
                // takes 60 to 66. Horizontal motion trades distance for angle: dragging left a
                // tenth of the width gives 60 / 1.1, about 54.5, and widens 15 degrees to 16.5, so
                // the size stays nearly the same while the perspective grows stronger.
                const float a = (lastY_ - y) / h;
                const float b = (lastX_ - x) / w;
                const float distance = distance_ * (1 + a) / (1 + b);
                // A step that would pass through the camera or divide by
                // zero is dropped.
                if (1 + b > 0 && distance > 0) {
                    distance_ = distance;
                    viewAngle_ = std::clamp(viewAngle_ * (1 + b), MinViewAngle, MaxViewAngle);
                    ApplyZoomProjection();
                }
                Refresh(false);
            }
        }
    }
    if (event.RightDown()) ShowPopup(&popupMenu_, event.GetPosition());
    // Stored on every mouse event, with or without a button down, so a drag's first step starts
    // from the pointer's latest position.
    lastX_ = x;
    lastY_ = y;
}

void WXGLCrystalCanvas::OnKeyDown(wxKeyEvent& event)
{
    int code = event.GetKeyCode();
    // Folds lower case to upper, so 'r' and 'R' reach the same case.
    if (code >= 'a' && code <= 'z') code += 'A' - 'a';
    switch (code) {
    case '+':
        distance_ = static_cast<float>(distance_ * 0.95);
        ApplyZoomProjection();
        break;
    case '-':
        distance_ = static_cast<float>(distance_ * 1.05);
        ApplyZoomProjection();
        break;
    case '8':
    case 'R':
        Rotate(0, 0, 0, 0.05f);
        break;
    case '2':
    case 'C':
        Rotate(0, 0, 0, -0.05f);
        break;
    case '4':
    case 'D':
        Rotate(0, 0, -0.05f, 0);
        break;
    case '6':
    case 'F':
        Rotate(0, 0, 0.05f, 0);
        break;
    default:
        return;
    }
    Refresh(false);
}

void WXGLCrystalCanvas::OnKeyUp(wxKeyEvent&) {}

void WXGLCrystalCanvas::RebuildWithLimits()
{
    // The 3-D frame stays enabled during a run: the worker alone may have the
    // model drawn then, through its own requests.
    if (crystalWindow_->GetCrystal().IsInOptimization()) return;
    crystalWindow_->RebuildCrystalDisplayList(false, limits_.xMin, limits_.xMax, limits_.yMin,
                                              limits_.yMax, limits_.zMin, limits_.zMax);
}

void WXGLCrystalCanvas::OnMenuUpdate(wxCommandEvent&)
{
    RebuildWithLimits();
}

// Answers are written into the caller's struct one by one, so after a false return it may be
// partly changed; callers pass a copy.
bool WXGLCrystalCanvas::AskLimits(DisplayLimits& limits)
{
    for (int i = 0; i < 6; ++i) {
        const LimitPrompt& prompt = LimitPrompts[i];
        const auto text = CurrentPrompts().AskText(this, prompt.message, prompt.caption,
                                                   FormatFieldValue(limits.*prompt.field));
        if (!text) return false;
        limits.*prompt.field = ParseFieldFloat(*text);
        const bool isMax = i % 2 == 1;
        // Written as a negated "greater than" so that equal limits are refused, and a NaN as well:
        // a minimum of 1.1 with a maximum of 1.1 ends the prompts.
        if (isMax && !(limits.*prompt.field > limits.*LimitPrompts[i - 1].field)) {
            ShowWhooops(this, "max <= min !!!");
            return false;
        }
    }
    return true;
}

void WXGLCrystalCanvas::OnMenuChangeLimits(wxCommandEvent&)
{
    DisplayLimits limits = limits_;
    if (!AskLimits(limits)) return;
    // Stored even while an optimization makes the rebuild below do nothing: the worker's next
    // compile request reads these limits.
    limits_ = limits;
    RebuildWithLimits();
    PostPaintEvent();
}

} // namespace Tessera
