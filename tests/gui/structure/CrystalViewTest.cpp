// The 3-D view of a crystal: opening and closing it, its title, its pop-up
// menu, the zoom and turn of keys and mouse, and the display-limit prompts.
#include "CrystalView.h"

#include "gui/structure/DisplayListHandover.h"
#include "support/RecordingDrawSink.h"
#include "support/gui/ScriptedPrompts.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>

using namespace Tessera;
using namespace Testing;

namespace {

// The frames whose parent is `window`.
int ChildFrames(wxWindow* window)
{
    int frames = 0;
    // Only direct children are looked at, and the cast leaves out the window's fields; each frame
    // adds 1.
    for (wxWindow* child : window->GetChildren()) frames += dynamic_cast<wxFrame*>(child) != nullptr;
    return frames;
}

// Stands in for the real canvas and writes down the menu it is asked to show, so no menu opens
// that somebody would have to dismiss.
class PopupRecordingCanvas : public WXGLCrystalCanvas {
public:
    using WXGLCrystalCanvas::WXGLCrystalCanvas;
    void ShowPopup(wxMenu* menu, const wxPoint& pos) override
    {
        title = menu->GetTitle().utf8_string();
        at = pos;
        items = "";
        // Each entry becomes "id label|help;", with the & of the label kept. Items with a negative
        // id, such as separators, are left out.
        for (const wxMenuItem* item : menu->GetMenuItems())
            if (item->GetId() >= 0)
                items += std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string() + "|" +
                         item->GetHelp().utf8_string() + ";";
    }
    std::string title, items;
    wxPoint at;
};

} // namespace

TEST(CrystalView, OpensOneFrameWithDepthBufferAndReopensAtConstructionDefaults)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    auto* frame = dynamic_cast<wxFrame*>(canvas->GetParent());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetParent(), cube.window);
    EXPECT_EQ(frame->GetTitle(), "cube");
    EXPECT_EQ(frame->GetChildren().GetCount(), 1u);
    EXPECT_EQ(canvas->GetName(), "GLCanvas");
    // glGetIntegerv answers for the current context only, so the canvas's context has to be made
    // current first.
    ASSERT_TRUE(canvas->MakeContextCurrent());
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);

    // Choosing "3D Display" again while the view is open must keep the same canvas and not add a
    // second frame.
    GuiTest::SendCommand(cube.window->GetMenuBar(), wxEVT_MENU, ID_CRYSTAL_MENU_DISPLAY_3D);
    EXPECT_EQ(cube.window->GetCrystalView(), canvas);
    EXPECT_EQ(ChildFrames(cube.window), 1);

    // Zooming and turning first moves the view away from its defaults; otherwise the checks after
    // reopening would pass even if the old state were kept.
    SendChar(canvas, '+');
    SendChar(canvas, '6');
    Drag(canvas, 240, 240, 300, 200, false);
    EXPECT_NE(canvas->GetDistance(), 60.0f);
    Close3DView(*cube.window);
    EXPECT_EQ(ChildFrames(cube.window), 0);
    EXPECT_FALSE(cube.window->GetDisplayListHandover()->IsViewOpen());

    canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetDistance(), 60.0f);
    EXPECT_EQ(canvas->GetViewAngle(), 15.0f);
    EXPECT_EQ(canvas->GetLimits().xMin, -0.1f);
    EXPECT_EQ(canvas->GetLimits().zMax, 1.1f);
    // The fourth component is the scalar part. For a unit quaternion a value of 1 forces the other
    // three to 0, which means no rotation.
    const float* q = canvas->GetQuaternion();
    EXPECT_EQ(q[3], 1.0f);
    EXPECT_TRUE(canvas->CaptureFrame().IsOk()) << "the display list name survives the closed view";
}

TEST(CrystalView, RenamedCrystalRetitlesTheFrameAtTheNextRefresh)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    cube.shown.crystal->SetName("renamed cube");
    EXPECT_EQ(canvas->GetParent()->GetLabel(), "cube");
    // Renaming the crystal does not touch the frame by itself; the title is taken over when the
    // crystal window reads its model.
    cube.window->ReadModel();
    EXPECT_EQ(canvas->GetParent()->GetLabel(), "renamed cube");
}

TEST(CrystalView, DeletingTheCrystalWithItsViewOpenOrClosingIsClean)
{
    for (const bool closeFirst : {false, true}) {
        ViewedCube cube;
        WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
        ASSERT_NE(canvas, nullptr);
        // This shared pointer keeps the handover alive after the crystal and its window are gone,
        // so its state can still be asked for below.
        const std::shared_ptr<DisplayListHandover> handover = cube.window->GetDisplayListHandover();
        // A closed frame is destroyed only when the loop is idle again.
        if (closeFirst) canvas->GetParent()->Close(true);
        delete cube.shown.crystal;
        // Leaves `shown` holding a live crystal when the cube is destroyed at the end of the turn.
        cube.shown.crystal = new Crystal;
        // Checked before the loop runs: deleting the crystal must itself mark the view as closed,
        // without waiting for idle time.
        EXPECT_FALSE(handover->IsViewOpen());
        GuiTest::Pump(20);
    }
}

TEST(CrystalView, RightPressAsksForTheCrystalMenuAtThePointer)
{
    ViewedCube cube;
    // The canvas gets a frame of its own and is not opened through "3D Display", since that
    // command would create the ordinary canvas class.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "popup", wxPoint(0, 0), wxSize(200, 200));
    auto* canvas = new PopupRecordingCanvas(cube.window, frame);
    frame->Show();
    GuiTest::Pump(20);
    SendMouse(canvas, wxEVT_RIGHT_DOWN, 37, 81, false, false, true);
    EXPECT_EQ(canvas->title, "Crystal");
    EXPECT_EQ(canvas->at, wxPoint(37, 81));
    // 58 and 59 are the command ids, and nothing between | and ; means that the item has no help
    // text.
    EXPECT_EQ(canvas->items, "58 &Update|;59 Change display &Limits|;");
    // Destroy() on a frame only schedules the deletion. Pumping carries it out while the crystal
    // window given to the canvas still exists.
    frame->Destroy();
    GuiTest::Pump(20);
}

TEST(CrystalView, KeysZoomAndTurnOnCharacterEventsOnly)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    for (int i = 0; i < 5; ++i) SendChar(canvas, '+');
    // Each '+' multiplies the distance by 0.95: 60 * 0.95^5 = 46.4269. Each '-' multiplies it by
    // 1.05, giving 60 * 1.05^5 = 76.5769 below. The two do not cancel, so the view is reopened in
    // between to start from 60 again.
    EXPECT_EQ(canvas->GetDistance(), 46.426857f);
    Close3DView(*cube.window);
    canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    for (int i = 0; i < 5; ++i) SendChar(canvas, '-');
    EXPECT_EQ(canvas->GetDistance(), 76.5769043f);

    // Captures `canvas` by reference, so after a reopening it reads the new canvas. The four
    // floats are copied because the array belongs to a canvas that may be closed before they are
    // compared.
    const auto quaternion = [&] {
        const float* q = canvas->GetQuaternion();
        return std::vector<float>(q, q + 4);
    };
    const std::vector<float> before = quaternion();
    // Key-down events must do nothing even for mapped keys, and neither must character events for
    // an unmapped letter or an arrow key.
    for (int code : {'6', '8', '+', '-', 'F'}) SendKeyDown(canvas, code);
    SendChar(canvas, 'x');
    SendChar(canvas, WXK_LEFT);
    EXPECT_EQ(quaternion(), before);
    EXPECT_EQ(canvas->GetDistance(), 76.5769043f);

    // A letter acts like its digit, in either case.
    struct Case {
        int digit, upper, lower;
    } cases[] = {{'8', 'R', 'r'}, {'2', 'C', 'c'}, {'4', 'D', 'd'}, {'6', 'F', 'f'}};
    for (const Case& c : cases) {
        std::vector<float> turned[3];
        int n = 0;
        // A fresh view for each key makes the three turns start from the same orientation; in a
        // single view they would accumulate and differ.
        for (int code : {c.digit, c.upper, c.lower}) {
            Close3DView(*cube.window);
            canvas = Open3DView(*cube.window);
            SendChar(canvas, code);
            turned[n++] = quaternion();
        }
        EXPECT_NE(turned[0], before) << char(c.digit);
        EXPECT_EQ(turned[1], turned[0]) << char(c.upper);
        EXPECT_EQ(turned[2], turned[0]) << char(c.lower);
    }
}

TEST(CrystalView, MiddleDragZoomsWithinBounds)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    // Up by a tenth of the height: a = 0.1, b = 0.
    SendMouse(canvas, wxEVT_MIDDLE_DOWN, 100, 240, false, true);
    SendMouse(canvas, wxEVT_MOTION, 100, 192, false, true);
    EXPECT_FLOAT_EQ(canvas->GetDistance(), 60.0f * 1.1f);
    EXPECT_EQ(canvas->GetViewAngle(), 15.0f);

    // A step of a whole width to the right gives 1 + b = 0: skipped.
    const float distance = canvas->GetDistance();
    SendMouse(canvas, wxEVT_MOTION, 580, 192, false, true);
    EXPECT_EQ(canvas->GetDistance(), distance);
    EXPECT_EQ(canvas->GetViewAngle(), 15.0f);

    // Long drags either way stop the angle at 179 and 1 degrees.
    for (int i = 0; i < 20; ++i) {
        SendMouse(canvas, wxEVT_MOTION, 400, 192, false, true);
        SendMouse(canvas, wxEVT_MOTION, 100, 192, false, true);
    }
    // Ends the drag begun above, because Drag below sends a complete drag of its own.
    SendMouse(canvas, wxEVT_MIDDLE_UP, 100, 192, false, false);
    // One move of 440 px in a width of 480 is a step of about 0.92, large but short of the whole
    // width that would be skipped. Dragging left widens the angle up to 179, dragging right
    // narrows it down to 1.
    for (int i = 0; i < 20; ++i) Drag(canvas, 460, 200, 20, 200, false, 1);
    EXPECT_EQ(canvas->GetViewAngle(), 179.0f);
    for (int i = 0; i < 20; ++i) Drag(canvas, 20, 200, 460, 200, false, 1);
    EXPECT_EQ(canvas->GetViewAngle(), 1.0f);
    // Zooming changes the distance together with the angle, so the extreme drags must not drive it
    // to zero or infinity.
    EXPECT_TRUE(std::isfinite(canvas->GetDistance()));
    EXPECT_GT(canvas->GetDistance(), 0.0f);
}

TEST(CrystalView, LimitPromptsRefuseAnEmptyBoxAndCompileWithSixAcceptedValues)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    const char* const captions[6] = {"x min", "x max", "y min", "y max", "z min", "z max"};
    const char* const messages[6] = {
        "Enter the minimum x value (reduced coords)", "Enter the maximum x value (reduced coords)",
        "Enter the minimum y value (reduced coords)", "Enter the maximum y value (reduced coords)",
        "Enter the minimum z value (reduced coords)", "Enter the maximum z value (reduced coords)"};
    const char* const defaults[6] = {"-0.100000", "1.100000", "-0.100000", "1.100000", "-0.100000", "1.100000"};
    // Each reply answers one prompt in the order x min, x max, y min and so on, so the number of
    // replies is also the number of prompts expected; nullopt cancels. The defaults stay the same
    // for every call, which also shows that a refused or cancelled round leaves the limits alone.
    const auto changeLimits = [&](std::vector<std::optional<std::string>> replies, bool whooops) {
        ScriptedPrompts prompts;
        for (std::size_t i = 0; i < replies.size(); ++i)
            prompts.ExpectText(messages[i], captions[i], defaults[i], replies[i]);
        if (whooops) prompts.ExpectMessage("max <= min !!!", "Whooops");
        GuiTest::SendCommand(canvas, wxEVT_MENU, ID_GLCANVAS_CHANGE_LIMITS);
    };
    // Declared after the view has opened, so the first compile is not among the recorded calls.
    RecordingDrawSink recording;
    // A maximum equal to the minimum is refused as soon as the x pair is complete, and y is not
    // asked for.
    changeLimits({"0", "0"}, true);
    // Cancelling at y max gives no message and also drops the x values already typed, so xMin is
    // still -0.1 below.
    changeLimits({"0", "1", "0.2", std::nullopt}, false);
    changeLimits({"0", "1", "0.5", "junk"}, true); // no number reads as 0
    EXPECT_EQ(canvas->GetLimits().xMin, -0.1f);
    EXPECT_EQ(canvas->GetLimits().yMax, 1.1f);
    EXPECT_TRUE(recording.Calls().empty());

    changeLimits({"0", "0.5", "0.25", "0.75", "0.4", "0.6"}, false);
    const DisplayLimits& limits = canvas->GetLimits();
    EXPECT_EQ((std::vector<float>{limits.xMin, limits.xMax, limits.yMin, limits.yMax, limits.zMin, limits.zMax}),
              (std::vector<float>{0, 0.5f, 0.25f, 0.75f, 0.4f, 0.6f}));
    // Copied before Clear(), so that the compile can be compared with a direct drawing of the same
    // box.
    const std::vector<DrawCall> compiled = recording.Calls();
    recording.Clear();
    cube.shown.crystal->DrawOpenGL(false, 0, 0.5f, 0.25f, 0.75f, 0.4f, 0.6f);
    EXPECT_FALSE(compiled.empty());
    EXPECT_EQ(compiled.size(), recording.Calls().size());
    EXPECT_TRUE(std::equal(compiled.begin(), compiled.end(), recording.Calls().begin(), recording.Calls().end(),
                           [](const DrawCall& a, const DrawCall& b) { return a.kind == b.kind && a.values == b.values; }));

    // A refresh of the crystal window on this thread draws the default box again.
    recording.Clear();
    // The limits just typed do not apply to this refresh: it matches a direct drawing from -0.1 to
    // 1.1 along each axis.
    cube.window->ReadModel();
    const std::vector<DrawCall> refreshed = recording.Calls();
    recording.Clear();
    cube.shown.crystal->DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f);
    ASSERT_FALSE(refreshed.empty());
    EXPECT_EQ(refreshed.front().values, recording.Calls().front().values);
    EXPECT_EQ(refreshed.size(), recording.Calls().size());
}

TEST(CrystalView, UpdateAndLimitsCompileNothingWhileTheCrystalIsOptimized)
{
    ViewedCube cube;
    WXGLCrystalCanvas* canvas = Open3DView(*cube.window);
    ASSERT_NE(canvas, nullptr);
    RecordingDrawSink recording;
    cube.shown.crystal->EnterOptimization(false, false);
    // While the crystal is being optimized the command is accepted but draws nothing, as the empty
    // recording below confirms for this and for the new limits.
    GuiTest::SendCommand(canvas, wxEVT_MENU, ID_GLCANVAS_UPDATE);
    {
        ScriptedPrompts prompts;
        const char* const captions[6] = {"x min", "x max", "y min", "y max", "z min", "z max"};
        const char* const replies[6] = {"0", "1", "0", "1", "0", "0.5"};
        // Indexed by prompt number: i = 3 picks 'y' and, being odd, "maximum", giving "Enter the
        // maximum y value (reduced coords)".
        const char* const axes = "xxyyzz";
        for (int i = 0; i < 6; ++i)
            prompts.ExpectText(std::string("Enter the ") + (i % 2 ? "maximum " : "minimum ") + axes[i] +
                                   " value (reduced coords)",
                               captions[i], i % 2 ? "1.100000" : "-0.100000", replies[i]);
        GuiTest::SendCommand(canvas, wxEVT_MENU, ID_GLCANVAS_CHANGE_LIMITS);
    }
    EXPECT_TRUE(recording.Calls().empty());
    EXPECT_EQ(canvas->GetLimits().zMax, 0.5f) << "kept for the next compile";
    cube.shown.crystal->LeaveOptimization();
    // The same command compiles once the optimization has ended, so the earlier silence came from
    // that state and not from the command.
    GuiTest::SendCommand(canvas, wxEVT_MENU, ID_GLCANVAS_UPDATE);
    EXPECT_FALSE(recording.Calls().empty());
}
