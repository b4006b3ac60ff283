// What a hand-over of curves to the powder pattern plot costs the worker: a
// 10,000-point pattern in a 1200 x 800 plot, SetCurves called from a worker
// (a) while the GUI thread repaints the plot without pause and (b) while it
// idles. Prints the median and 99th-percentile SetCurves times of both, their
// 99th-percentile ratio (target <= 2: a hand-over never waits for a paint)
// and the time of one paint. Asserts nothing.
//
// Usage: powder_plot [hand-overs], under an X display.
#include "GuiBenchToolkit.h"
#include "SecondsOf.h"

#include "diffraction/PowderPattern.h"
#include "gui/data/WXPowderPattern.h"
#include "gui/data/WXPowderPatternGraph.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace {

struct Times {
    double median;
    double p99;
};

Times Percentiles(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double q) { return seconds[std::size_t(q * double(seconds.size() - 1))]; };
    return {at(0.5), at(0.99)};
}

// SetCurves `count` times on a worker, each timed; the GUI thread repaints
// the plot meanwhile when `repaint` is set, or else sleeps.
Times HandOvers(Tessera::WXPowderPatternGraph* plot, long count, bool repaint, const CrystVector<float>& obs,
                const CrystVector<float>& calc)
{
    std::vector<double> seconds(static_cast<std::size_t>(count));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (long i = 0; i < count; ++i)
            seconds[std::size_t(i)] = SecondsOf([&] { plot->SetCurves(obs, calc, 0.1f, 0.0001f); });
        done = true;
    });
    while (!done) {
        if (repaint) {
            plot->Refresh(false);
            plot->Update();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    worker.join();
    wxTheApp->ProcessPendingEvents();
    return Percentiles(seconds);
}

} // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    if (!GuiBench::StartToolkit(argc, argv)) return 2;
    {
        constexpr long points = 10000;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "powder plot bench");
        auto* pattern = new Tessera::PowderPattern;
        auto* window = dynamic_cast<Tessera::WXPowderPattern*>(pattern->WXCreate(frame));
        pattern->Set2ThetaGrid(0.1f, 0.0001f, points);
        CrystVector<float> obs(points), calc(points);
        for (long i = 0; i < points; ++i) {
            obs(i) = 1000 + 800 * std::sin(float(i) * 0.01f);
            calc(i) = 1000 + 700 * std::cos(float(i) * 0.013f);
        }
        pattern->SetPowderPatternObs(obs);
        frame->Show();
        wxCommandEvent open(wxEVT_MENU, Tessera::ID_POWDER_MENU_GRAPH);
        window->GetEventHandler()->ProcessEvent(open);
        auto* plot = dynamic_cast<Tessera::WXPowderPatternGraph*>(window->GetGraph());
        if (plot == nullptr) {
            std::cerr << "the plot did not open" << std::endl;
            return 1;
        }
        plot->GetFrame()->SetClientSize(1200, 800);
        for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
        plot->SetCurves(obs, calc, 0.1f, 0.0001f);

        const double paint = SecondsOf([&] {
                                 for (int i = 0; i < 20; ++i) {
                                     plot->Refresh(false);
                                     plot->Update();
                                 }
                             }) / 20;
        const Times busy = HandOvers(plot, count, true, obs, calc);
        const Times idle = HandOvers(plot, count, false, obs, calc);
        std::cout << count << " hand-overs of " << points << " points, plot " << plot->GetClientSize().x << " x "
                  << plot->GetClientSize().y << "\n"
                  << "  while repainting: median " << busy.median * 1e6 << " us, 99% " << busy.p99 * 1e6 << " us\n"
                  << "  while idle:       median " << idle.median * 1e6 << " us, 99% " << idle.p99 * 1e6 << " us\n"
                  << "  99% ratio repainting/idle = " << busy.p99 / idle.p99 << " (target <= 2)\n"
                  << "  one paint: " << paint * 1e3 << " ms" << std::endl;
        // The windows go before the pattern they show.
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        delete pattern;
    }
    GuiBench::StopToolkit();
    return 0;
}
