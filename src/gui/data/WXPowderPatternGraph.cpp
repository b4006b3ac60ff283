/*
 * Draws the observed and calculated curves of a powder pattern and lets the mouse read values and
 * zoom. SetCurves may run on a worker thread, so it only stores a new snapshot and queues a redraw
 * request; painting happens later on the GUI thread. Curves and visible ranges travel together in
 * one snapshot, which is replaced as a whole and not edited. Painting and mouse handling each take
 * the current snapshot once and use it to the end, so they cannot mix two states.
 */
#include "gui/data/WXPowderPatternGraph.h"

#include "gui/WindowIds.h"
#include "gui/data/WXPowderPattern.h"
#include "diffraction/PowderPattern.h"

#include <wx/dcclient.h>
#include <wx/frame.h>

#include <cmath>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXPowderPatternGraph, wxWindow)
    EVT_PAINT(WXPowderPatternGraph::OnPaint)
    EVT_MOUSE_EVENTS(WXPowderPatternGraph::OnMouse)
    EVT_MENU(ID_POWDER_GRAPH_MENU_UPDATE, WXPowderPatternGraph::OnMenuUpdate)
    EVT_UPDATE_UI(ID_GRAPH_REDRAW_REQUEST, WXPowderPatternGraph::OnRedrawRequest)
wxEND_EVENT_TABLE()

namespace {

// The plot works in degrees and the pattern in radians; OnMouse converts before it asks for a
// point index.
constexpr float DegreeToRadian = float(M_PI / 180.0);

int Coordinate(long value)
{
    return static_cast<int>(value);  // already within +-PlotCoordinateLimit
}

void DrawCurve(wxDC& dc, const CrystVector<float>& curve, const PlotRanges& ranges, wxSize size)
{
    // Each polyline is drawn by its own call, so the end of one is not joined to the start of the
    // next.
    for (const std::vector<PlotPoint>& line : CurvePolylines(curve, ranges, size.x, size.y)) {
        std::vector<wxPoint> points;
        points.reserve(line.size());
        for (const PlotPoint& p : line) points.emplace_back(Coordinate(p.x), Coordinate(p.y));
        dc.DrawLines(int(points.size()), points.data());
    }
}

wxString TickLabel(float tick)
{
    return wxString::Format("%g", double(tick));
}

} // namespace

// Returns the plot through its interface, so the pattern window need not know the concrete class.
// The frame, as parent, destroys the plot.
PowderPlot* CreatePowderPlot(wxFrame* frame, WXPowderPattern* owner)
{
    return new WXPowderPatternGraph(frame, owner);
}

WXPowderPatternGraph::WXPowderPatternGraph(wxFrame* frame, WXPowderPattern* owner)
    : wxWindow(frame, -1, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      frame_(frame),
      owner_(owner),
      popup_("Crystal")
{
    popup_.Append(ID_POWDER_GRAPH_MENU_UPDATE, "&Update", "");
    owner_->ReadModel();
}

WXPowderPatternGraph::~WXPowderPatternGraph()
{
    if (owner_ != nullptr) owner_->ForgetGraph();
}

void WXPowderPatternGraph::SetCurves(const CrystVector<float>& obs, const CrystVector<float>& calc,
                                     float twoThetaMin, float twoThetaStep)
{
    const SnapshotPtr previous = snapshot_.Current();
    // The earlier snapshot goes into the new one, and the growing hand-over number tells
    // successive curves apart.
    snapshot_.Store(MakePlotSnapshot(*previous, obs, calc, twoThetaMin, twoThetaStep, ++handOvers_));
    PostRedraw();
}

void WXPowderPatternGraph::PostRedraw()
{
    // Thread-safe: the caller of a hand-over holds the pattern window's plot
    // lock, which the destructor takes before this window goes.
    QueueEvent(new wxUpdateUIEvent(ID_GRAPH_REDRAW_REQUEST));
}

// Replace succeeds only if the snapshot is still the one the ranges were computed from. If new
// curves land in between, the loop starts over with them, so old ranges never end up on new data.
void WXPowderPatternGraph::ResetZoom()
{
    for (;;) {
        const SnapshotPtr current = snapshot_.Current();
        if (snapshot_.Replace(current, WithRanges(*current, FullRanges(*current->obs, *current->calc,
                                                                       *current->axis))))
            break;
    }
}

void WXPowderPatternGraph::Draw(wxDC& dc, wxSize size, const PowderPlotSnapshot& snapshot)
{
    const int w = size.x, h = size.y, m = PlotMargin;
    const PlotRanges& ranges = snapshot.ranges;
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(m, h - m, m, m);
    dc.DrawLine(m, h - m, w, h - m);
    // An empty pattern still gets its two axes, but there are no ranges to place ticks by.
    if (snapshot.PointCount() == 0) return;

    for (float tick : Ticks(ranges.iMin, ranges.iMax)) {
        const int y = Coordinate(IntensityPixel(tick, ranges, h));
        dc.DrawLine(m - 3, y, m + 3, y);
        const wxString label = TickLabel(tick);
        const wxSize extent = dc.GetTextExtent(label);
        // The label ends at the left margin and is centred on its tick: a text 12 pixels high at y
        // = 100 starts at 94.
        dc.DrawText(label, m - extent.x, y - extent.y / 2);
    }
    for (float tick : Ticks(ranges.tMin, ranges.tMax)) {
        const int x = Coordinate(TwoThetaPixel(tick, ranges, w));
        dc.DrawLine(x, h - m - 3, x, h - m + 3);
        const wxString label = TickLabel(tick);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, x - extent.x / 2, h - m + extent.y);
    }
    // Observed goes first in cyan, so the red calculated curve lies on top where they meet.
    dc.SetPen(wxPen(wxColour(0, 255, 255), 1, wxPENSTYLE_SOLID));
    DrawCurve(dc, *snapshot.obs, ranges, size);
    dc.SetPen(wxPen(wxColour(255, 0, 0), 1, wxPENSTYLE_SOLID));
    DrawCurve(dc, *snapshot.calc, ranges, size);
}

void WXPowderPatternGraph::OnPaint(wxPaintEvent&)
{
    // wxWidgets requires a wxPaintDC in every paint handler, even when little is drawn, or the
    // paint request is not settled.
    wxPaintDC dc(this);
    const SnapshotPtr snapshot = snapshot_.Current();
    Draw(dc, GetClientSize(), *snapshot);
}

void WXPowderPatternGraph::OnMouse(wxMouseEvent& event)
{
    const wxSize size = GetClientSize();
    const wxPoint position = event.GetPosition();
    if (position.x > size.x || position.y > size.y) return;
    const SnapshotPtr snapshot = snapshot_.Current();
    if (snapshot->PointCount() == 0) {
        dragging_ = false;
        return;
    }
    const PlotRanges& ranges = snapshot->ranges;
    const float t = TwoThetaAt(position.x, ranges, size.x);
    const float i = IntensityAt(position.y, ranges, size.y);
    // The frame is shown before its status bar is created, so mouse events can arrive while there
    // is none.
    if (owner_ != nullptr && frame_->GetStatusBar() != nullptr) {
        const long k = owner_->GetPowderPattern().GetPointIndexOf2Theta(t * DegreeToRadian);
        frame_->SetStatusText(PointerReadOut(t, i, k), 0);
    }

    // A drag starts with the first movement while the left button is down, so a plain click never
    // zooms. The corner is kept in data units, which stay valid if the window is resized during
    // the drag.
    if (event.Dragging() && event.LeftIsDown() && !dragging_) {
        dragging_ = true;
        dragTwoTheta_ = t;
        dragIntensity_ = i;
        return;
    }
    if (event.LeftUp() && dragging_) {
        dragging_ = false;
        // A hand-over that lands meanwhile shows the full pattern: it wins.
        if (auto zoomed = ZoomedRanges(ranges, *snapshot->axis, dragTwoTheta_, dragIntensity_, t, i)) {
            snapshot_.Replace(snapshot, WithRanges(*snapshot, *zoomed));
            PostRedraw();
        }
        return;
    }
    // Ends a drag whose button release never reached this window, for example because it happened
    // outside; otherwise a later release would zoom from a stale corner.
    if (!event.Dragging()) dragging_ = false;
    if (event.LeftDClick()) {
        ResetZoom();
        PostRedraw();
    } else if (event.RightDown()) {
        PopupMenu(&popup_, position);
    }
}

void WXPowderPatternGraph::OnRedrawRequest(wxUpdateUIEvent&)
{
    // No background erase is asked for, since Draw clears the whole area itself; erasing first
    // would only add flicker.
    Refresh(false);
}

void WXPowderPatternGraph::OnMenuUpdate(wxCommandEvent&)
{
    // During a run the worker owns the pattern: only the view is reset.
    if (owner_ == nullptr || owner_->GetPowderPattern().IsInOptimization()) {
        ResetZoom();
        PostRedraw();
        return;
    }
    // A successful recalculation hands over new curves, which show the full pattern, so no
    // separate zoom reset is needed.
    owner_->ReadModel();
}

} // namespace Tessera
