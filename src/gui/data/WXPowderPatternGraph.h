#pragma once
// The plot of a powder pattern: observed (cyan) and calculated (red)
// intensities over 2theta, zoomed by dragging a rectangle with the left
// button, restored by a double click, with 2theta, intensity and point index
// under the pointer in the frame's status bar. Curves arrive from any thread
// as an immutable snapshot; the plot draws on the GUI thread.
#include "gui/data/PowderPlot.h"
#include "gui/data/PowderPlotSnapshot.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <atomic>

class wxDC;

namespace Tessera {

enum PowderPlotId : int {
    ID_POWDER_GRAPH_MENU_UPDATE = 103,
};

class WXPowderPatternGraph : public wxWindow, public PowderPlot {
public:
    WXPowderPatternGraph(wxFrame* frame, WXPowderPattern* owner);
    // Tells the pattern window first, unless it detached this plot: after
    // that no hand-over runs or starts.
    ~WXPowderPatternGraph() override;

    // Any thread: swaps in a snapshot of copies with the full ranges and
    // queues a redraw; never waits for the GUI thread.
    void SetCurves(const CrystVector<float>& obs, const CrystVector<float>& calc, float twoThetaMin,
                   float twoThetaStep) override;
    wxFrame* GetFrame() override { return frame_; }
    void DetachPattern() override { owner_ = nullptr; }

    // GUI thread: shows every point of the current curves again.
    void ResetZoom();
    SnapshotPtr GetSnapshot() const { return snapshot_.Current(); }

    // Draws `snapshot` as the plot would in a client area of `size`.
    static void Draw(wxDC& dc, wxSize size, const PowderPlotSnapshot& snapshot);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnRedrawRequest(wxUpdateUIEvent& event);
    void OnMenuUpdate(wxCommandEvent& event);
    void PostRedraw();

    wxFrame* frame_;
    WXPowderPattern* owner_;
    PlotSnapshotExchange snapshot_;
    std::atomic<long> handOvers_{0};
    wxMenu popup_;
    bool dragging_ = false;
    float dragTwoTheta_ = 0;
    float dragIntensity_ = 0;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
