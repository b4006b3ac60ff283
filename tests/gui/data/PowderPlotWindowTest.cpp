// The plot in its frame, driven by mouse events and its menu: zoom and its
// reset, the text under the pointer, "&Update" with and without a run.
#include "PowderWindowFixture.h"

#include "gui/WindowIds.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstdio>

using namespace PowderWindowTest;

namespace {

// Delivers the event synchronously through the plot's own handlers, so its effect can be checked
// as soon as the call returns. The button state is set by hand because a made-up motion event does
// not know that the button is held.
void SendMouse(wxWindow* plot, wxEventType type, wxPoint at, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetEventObject(plot);
    event.SetPosition(at);
    event.m_leftDown = leftDown;
    plot->GetEventHandler()->ProcessEvent(event);
}

// Presses at `from`, moves through the middle to `to` and releases there.
void Drag(wxWindow* plot, wxPoint from, wxPoint to)
{
    SendMouse(plot, wxEVT_LEFT_DOWN, from, true);
    // The first motion stays at `from`, so the rectangle starts at that corner whether the plot
    // takes it from the press or from the first motion.
    SendMouse(plot, wxEVT_MOTION, from, true);
    SendMouse(plot, wxEVT_MOTION, (from + to) / 2, true);
    SendMouse(plot, wxEVT_MOTION, to, true);
    // On release the button is already up, hence false for leftDown, as in a real event.
    SendMouse(plot, wxEVT_LEFT_UP, to, false);
}

// Exact float comparison is intended: a reset range is derived from the same data as the full one
// and should match it bit for bit.
bool SameRanges(const Tessera::PlotRanges& a, const Tessera::PlotRanges& b)
{
    return a.iMin == b.iMin && a.iMax == b.iMax && a.tMin == b.tMin && a.tMax == b.tMax && a.first == b.first &&
           a.last == b.last;
}

// Adds an open plot of the simulated NaCl pattern to the powder window, at a fixed size. Its 1000
// points from 0 to 100 degrees give the tests known numbers, and `full` is the unzoomed range that
// they compare with.
class PowderPlotWindow : public PowderWindow {
protected:
    void SetUp() override
    {
        PowderWindow::SetUp();
        ASSERT_NE(SimulateNaCl(), nullptr);
        // Opened after the simulation, so the first snapshot already holds the pattern. The pump
        // that follows the resize lets the new client size take effect before the tests compute
        // positions from it.
        plot = OpenPlot();
        ASSERT_NE(plot, nullptr);
        plot->GetFrame()->SetSize(620, 50, 640, 480);
        GuiTest::Pump(50);
        full = plot->GetSnapshot()->ranges;
        ASSERT_EQ(full.last, 999);
    }
    // A drag over the middle of the plot area.
    void ZoomIn()
    {
        // Positions scale with the client size. In a 600 by 400 area the drag would run from (200,
        // 133) to (300, 200), about 18 degrees wide, which is far above the smallest zoom and
        // clear of both ends of the data.
        const wxSize size = plot->GetClientSize();
        Drag(plot, wxPoint(size.x / 3, size.y / 3), wxPoint(size.x / 2, size.y / 2));
    }

    // Belongs to its frame; the fixture must not delete it.
    Tessera::WXPowderPatternGraph* plot = nullptr;
    Tessera::PlotRanges full;
};

} // namespace

TEST_F(PowderPlotWindow, DragZoomsAndDoubleClickRestores)
{
    const Tessera::SnapshotPtr before = plot->GetSnapshot();
    ZoomIn();
    const Tessera::SnapshotPtr zoomed = plot->GetSnapshot();
    EXPECT_FALSE(SameRanges(zoomed->ranges, full));
    // The rectangle starts right of the intensity axis, ends left of the last point and has its
    // top below the highest intensity, so all three bounds must move inwards.
    EXPECT_GT(zoomed->ranges.first, 0);
    EXPECT_LT(zoomed->ranges.last, 999);
    EXPECT_LT(zoomed->ranges.iMax, full.iMax);
    EXPECT_EQ(zoomed->calc, before->calc);  // the curves are shared, not copied
    EXPECT_EQ(zoomed->generation, before->generation);

    // A press and release without motion is no drag.
    const wxSize size = plot->GetClientSize();
    // The two places are far apart, so treating this as a drag would give a zoom. Comparing the
    // snapshot pointers shows that nothing was replaced at all.
    SendMouse(plot, wxEVT_LEFT_DOWN, wxPoint(100, 100), true);
    SendMouse(plot, wxEVT_LEFT_UP, wxPoint(size.x - 10, size.y - 60), false);
    EXPECT_EQ(plot->GetSnapshot(), zoomed);

    SendMouse(plot, wxEVT_LEFT_DCLICK, wxPoint(100, 100), false);
    EXPECT_TRUE(SameRanges(plot->GetSnapshot()->ranges, full));
}

TEST_F(PowderPlotWindow, StatusBarReadsOutUnderThePointer)
{
    const wxSize size = plot->GetClientSize();
    // The middle of the plot area, not of the window: half the width left over after the margin.
    // On a range of 0 to 100 degrees this is about 50 degrees, near point 500.
    const wxPoint at(Tessera::PlotMargin + (size.x - Tessera::PlotMargin) / 2, size.y / 2);
    SendMouse(plot, wxEVT_MOTION, at, false);
    const std::string text = plot->GetFrame()->GetStatusBar()->GetStatusText(0).ToStdString();
    const float t = Tessera::TwoThetaAt(at.x, full, size.x), i = Tessera::IntensityAt(at.y, full, size.y);
    // The axis is in degrees while the pattern looks up its points in radians.
    const long k = pattern->GetPointIndexOf2Theta(t * float(M_PI / 180));
    EXPECT_EQ(text, Tessera::PointerReadOut(t, i, k));
    // The expected text above is built with the plot's own helpers and would share their mistakes.
    // Parsing the numbers back and comparing them with 50 and 500 checks them independently; the
    // tolerances leave room for a few pixels, each worth about 0.2 degrees.
    float readT = 0, readI = 0;
    long readK = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "2Theta=%f    ,I=%f.   pixel=#%ld", &readT, &readI, &readK), 3) << text;
    EXPECT_NEAR(readT, 50, 0.5);
    EXPECT_NEAR(double(readK), 500, 6);

    // Beyond the window: nothing changes.
    SendMouse(plot, wxEVT_MOTION, wxPoint(size.x + 5, 10), false);
    EXPECT_EQ(plot->GetFrame()->GetStatusBar()->GetStatusText(0).ToStdString(), text);
}

TEST_F(PowderPlotWindow, UpdateRereadsTheModelAndResetsTheZoom)
{
    ZoomIn();
    // A higher generation afterwards tells a real hand-over of curves from a mere change of
    // ranges.
    const long generation = plot->GetSnapshot()->generation;
    ASSERT_FALSE(SameRanges(plot->GetSnapshot()->ranges, full));
    // The command goes to the plot itself, not to the pattern window that the fixture's Command
    // helper addresses.
    GuiTest::SendCommand(plot, wxEVT_MENU, Tessera::ID_POWDER_GRAPH_MENU_UPDATE);
    EXPECT_TRUE(SameRanges(plot->GetSnapshot()->ranges, full));
    EXPECT_GT(plot->GetSnapshot()->generation, generation);
}

TEST_F(PowderPlotWindow, UpdateDuringARunOnlyResetsTheZoom)
{
    ZoomIn();
    const Tessera::SnapshotPtr zoomed = plot->GetSnapshot();
    ASSERT_FALSE(SameRanges(zoomed->ranges, full));
    // Marks the pattern as being optimized without starting an optimizer, which is enough to put
    // the update command on its restricted path.
    pattern->EnterOptimization(false, false);
    const Tessera::RefinableObjClock calcClock = pattern->GetCalcClock();
    GuiTest::SendCommand(plot, wxEVT_MENU, Tessera::ID_POWDER_GRAPH_MENU_UPDATE);
    const Tessera::SnapshotPtr reset = plot->GetSnapshot();
    EXPECT_TRUE(SameRanges(reset->ranges, full));
    // Shared pointers and an unchanged generation show that the curves were not handed over again,
    // and the clock that nothing was recalculated. The full range therefore comes from the data
    // already shown.
    EXPECT_EQ(reset->calc, zoomed->calc);
    EXPECT_EQ(reset->obs, zoomed->obs);
    EXPECT_EQ(reset->generation, zoomed->generation);
    EXPECT_FALSE(calcClock < pattern->GetCalcClock());
    pattern->LeaveOptimization();
}

TEST_F(PowderPlotWindow, HandOverDuringADragKeepsTheDragAndShowsTheFullPattern)
{
    const wxSize size = plot->GetClientSize();
    const wxPoint from(size.x / 3, size.y / 3), to(size.x / 2, size.y / 2);
    SendMouse(plot, wxEVT_LEFT_DOWN, from, true);
    SendMouse(plot, wxEVT_MOTION, from, true);
    // New curves arrive between the press and the release. They must not cancel the drag: the
    // release still has to zoom, now on the new snapshot.
    window->HandCurvesToPlot(pattern->GetObs(), pattern->GetCalc(), pattern->Get2ThetaMin(),
                             pattern->Get2ThetaStep());
    SendMouse(plot, wxEVT_MOTION, to, true);
    SendMouse(plot, wxEVT_LEFT_UP, to, false);
    EXPECT_FALSE(SameRanges(plot->GetSnapshot()->ranges, full));
    // With no drag under way, a hand-over drops the zoom and shows the whole pattern again.
    window->HandCurvesToPlot(pattern->GetObs(), pattern->GetCalc(), pattern->Get2ThetaMin(),
                             pattern->Get2ThetaStep());
    EXPECT_TRUE(SameRanges(plot->GetSnapshot()->ranges, full));
}

TEST_F(PowderPlotWindow, PaintsToTheNewSizeAfterAResize)
{
    wxFrame* plotFrame = plot->GetFrame();
    plotFrame->SetClientSize(800, 500);
    // A resize may take effect later through the event loop. The result of the wait is ignored
    // because the assertion after it reports a size that never arrived.
    GuiTest::WaitFor([&] { return plot->GetClientSize() == wxSize(800, 500); });
    ASSERT_EQ(plot->GetClientSize(), wxSize(800, 500));
    // What the paint draws, into a bitmap: the 2theta axis moved to y 450.
    wxBitmap bitmap(800, 500, 24);
    {
        wxMemoryDC dc(bitmap);
        Tessera::WXPowderPatternGraph::Draw(dc, plot->GetClientSize(), *plot->GetSnapshot());
    }
    const wxImage image = bitmap.ConvertToImage();
    int drawn = 0;
    // Samples 17 places on the axis and counts those where at least one channel is dark, which
    // takes in the axis and a red or cyan curve lying over it. Two misses are tolerated.
    for (int x = 100; x < 780; x += 40)
        drawn += std::min({image.GetRed(x, 450), image.GetGreen(x, 450), image.GetBlue(x, 450)}) < 150;
    EXPECT_GE(drawn, 15);
    // Five pixels under the axis and between the sampled places, where an axis left at a wrong
    // height or a filled area would show.
    EXPECT_EQ(image.GetRed(60, 455), 255);  // below the axis: white
}
