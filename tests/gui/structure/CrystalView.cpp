/*
 * Sets up a cubic crystal with one atom and lets tests work its 3D view and measure the pictures
 * taken of it. Open3DView comes first and returns the canvas that the key, mouse and drag helpers
 * then feed with made-up events, delivered straight to its handlers. The image helpers know
 * nothing of the view: they take a wxImage and reduce it to a colour, a position or a fraction.
 * Close3DView returns only when the window has let go of its canvas or the wait has run out.
 */
#include "CrystalView.h"

#include "gui/WXCrystMenuBar.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>
#include <cstdio>

using namespace Tessera;

namespace Testing {

ViewedCube::ViewedCube(float z)
{
    constexpr float Right = float(M_PI / 2);
    // P1 has no symmetry beyond the lattice, so the one atom gets no symmetry copies; a z of 0.5
    // puts it in the middle of the cell.
    shown.crystal->Init(10, 10, 10, Right, Right, Right, "P1", "cube");
    barium = new ScatteringPowerAtom("Ba", "Ba", 1.0f);
    shown.crystal->AddScatteringPower(barium);
    atom = new Atom(0.5f, 0.5f, z, "Ba1", barium);
    shown.crystal->AddScatterer(atom);
    window = shown.Window();
}

void ViewedCube::SetColourAndUpdate(WXGLCrystalCanvas* canvas, float r, float g, float b)
{
    const char* const prompts[3][2] = {{"Enter Red component (0.<r<1.)", "Red"},
                                       {"Enter Green component (0.<g<1.)", "Green"},
                                       {"Enter Blue component (0.<b<1.)", "Blue"}};
    const float entered[3] = {r, g, b};
    {
        ScriptedPrompts scripted;
        for (int i = 0; i < 3; ++i) {
            char current[32], reply[32];
            // Each prompt is expected to offer the present component, so the colour is read before
            // the command changes it.
            std::snprintf(current, sizeof current, "%g", double(barium->GetRGBColour()[i]));
            std::snprintf(reply, sizeof reply, "%g", double(entered[i]));
            scripted.ExpectText(prompts[i][0], prompts[i][1], current, std::string(reply));
        }
        ChooseMenuItem(WindowOf<WXScatteringPowerAtom>(*barium), ID_POWER_MENU_SET_COLOUR);
    }
    // The canvas is told to update after the colour is set, so that it draws the new one.
    GuiTest::SendCommand(canvas, wxEVT_MENU, ID_GLCANVAS_UPDATE);
}

WXGLCrystalCanvas* Open3DView(WXCrystal& window, int side)
{
    GuiTest::SendCommand(window.GetMenuBar(), wxEVT_MENU, ID_CRYSTAL_MENU_DISPLAY_3D);
    WXGLCrystalCanvas* canvas = window.GetCrystalView();
    EXPECT_NE(canvas, nullptr);
    // ASSERT cannot be used in a function that returns a value, hence the expectation followed by
    // a plain return; callers must check for null.
    if (canvas == nullptr) return nullptr;
    canvas->GetParent()->SetClientSize(side, side);
    // The first paint initialises the view (and resets its rotation): keys
    // and drags count only after it, at the final size.
    EXPECT_TRUE(GuiTest::WaitFor([&] {
        return canvas->GetClientSize() == wxSize(side, side) && canvas->GetFramesShown() > 0;
    }));
    // Gives a late resize the chance to arrive, which the second size check would then catch.
    GuiTest::Pump(50);
    EXPECT_EQ(canvas->GetClientSize(), wxSize(side, side));
    return canvas;
}

void Close3DView(WXCrystal& window)
{
    if (WXGLCrystalCanvas* canvas = window.GetCrystalView()) canvas->GetParent()->Close(true);
    EXPECT_TRUE(GuiTest::WaitFor([&] { return window.GetCrystalView() == nullptr; }));
}

void SendKey(wxWindow* canvas, wxEventType type, int code)
{
    wxKeyEvent event(type);
    event.m_keyCode = code;
    // Both codes are set, so a handler sees the key whichever of them it reads.
    event.m_uniChar = code;
    event.SetEventObject(canvas);
    canvas->HandleWindowEvent(event);
}

void SendMouse(wxWindow* canvas, wxEventType type, int x, int y, bool left, bool middle, bool right)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = left;
    event.m_middleDown = middle;
    event.m_rightDown = right;
    event.SetEventObject(canvas);
    canvas->HandleWindowEvent(event);
}

void Drag(wxWindow* canvas, int fromX, int fromY, int toX, int toY, bool left, int steps)
{
    const wxEventType down = left ? wxEVT_LEFT_DOWN : wxEVT_MIDDLE_DOWN;
    const wxEventType up = left ? wxEVT_LEFT_UP : wxEVT_MIDDLE_UP;
    SendMouse(canvas, down, fromX, fromY, left, !left);
    // Multiplying before dividing keeps the integer steps even and ends exactly on the target:
    // from 10 to 20 in 4 steps gives 12, 15, 17, 20.
    for (int i = 1; i <= steps; ++i)
        SendMouse(canvas, wxEVT_MOTION, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps,
                  left, !left);
    SendMouse(canvas, up, toX, toY, false, false);
}

Rgb PixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y) / 255.0f, image.GetGreen(x, y) / 255.0f, image.GetBlue(x, y) / 255.0f};
}

bool IsReddish(const unsigned char* rgb)
{
    // The lead of 40 rules out greys and pale tints: (120, 70, 70) passes, (255, 220, 220) does
    // not.
    return rgb[0] > 60 && rgb[0] > rgb[1] + 40 && rgb[0] > rgb[2] + 40;
}

wxRealPoint Centroid(const wxImage& image, bool (*matches)(const unsigned char* rgb))
{
    double sumX = 0, sumY = 0;
    long count = 0;
    const unsigned char* rgb = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x, rgb += 3)
            if (matches(rgb)) {
                sumX += x;
                sumY += y;
                ++count;
            }
    // No pixel lies at (-1, -1), so this result can only mean that nothing matched.
    if (count == 0) return {-1, -1};
    return {sumX / count, sumY / count};
}

double NonBlackFraction(const wxImage& image)
{
    const long pixels = long(image.GetWidth()) * image.GetHeight();
    if (pixels == 0) return 0;
    long painted = 0;
    const unsigned char* rgb = image.GetData();
    for (long i = 0; i < pixels; ++i, rgb += 3) painted += rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0;
    return double(painted) / pixels;
}

} // namespace Testing
