// What a new best costs the worker in window refreshes, in trials: with the
// road's windows shown (main window, PbSO4 crystal, its powder pattern and the
// Monte-Carlo window; no plot, no 3-D view), a worker calls the optimizer's
// RefreshDisplay as often as it calls GetOverallCost on a moved structure,
// while the GUI thread pumps the posted refreshes. Prints the ratio; the
// target is at most 3 trials per refresh. Asserts nothing.
//
// Usage: gui_refresh_per_best [calls], under an X display.
#include "PbSO4Model.h"
#include "GuiBenchToolkit.h"
#include "SecondsOf.h"

#include "gui/MyApp.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMainFrame.h"
#include "optim/MonteCarloObj.h"

#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

namespace {

// Answers every prompt at once (the About box of the start-up).
class SilentPrompts : public Tessera::Prompts {
public:
    std::optional<std::string> AskText(wxWindow*, const std::string&, const std::string&,
                                       const std::string&, long) override
    {
        return std::nullopt;
    }
    std::optional<int> ChooseOne(wxWindow*, const std::string&, const std::string&,
                                 const std::vector<std::string>&, bool, long) override
    {
        return std::nullopt;
    }
    void ShowMessage(wxWindow*, const std::string&, const std::string&, long) override {}
    std::optional<std::string> AskFilePath(wxWindow*, const std::string&, const std::string&,
                                           long) override
    {
        return std::nullopt;
    }
};

// Runs `work` on a worker while this thread pumps; returns its seconds.
template <class Work>
double TimeOnWorker(Work work)
{
    std::atomic<bool> done{false};
    double seconds = 0;
    std::thread worker([&] {
        seconds = SecondsOf(work);
        done.store(true);
    });
    while (!done.load()) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
    worker.join();
    wxTheApp->ProcessPendingEvents();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const long calls = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    if (!GuiBench::StartToolkit(argc, argv)) return 2;
    double perBest = 0;
    {
        SilentPrompts prompts;
        const Tessera::ScopedPrompts scope(prompts);
        Tessera::WXCrystMainFrame* frame = Tessera::StartApplication();
        PbSO4::Model model = PbSO4::BuildModel();
        auto* optimizer = new Tessera::MonteCarloObj("PbSO4 solution");
        PbSO4::SetUpSolution(*optimizer, model);
        PbSO4::FixRunCommandTypes(*optimizer);
        optimizer->RefreshDisplay();
        wxTheApp->ProcessPendingEvents();

        Tessera::RefinablePar& x = model.atoms[0]->GetPar(0L);
        const float x0 = x.GetValue();
        const double costSeconds = TimeOnWorker([&] {
            for (long i = 0; i < calls; ++i) {
                x.SetValue(x0 + 0.001f * float(i % 7));
                optimizer->GetOverallCost();
            }
        });
        const double refreshSeconds = TimeOnWorker([&] {
            for (long i = 0; i < calls; ++i) optimizer->RefreshDisplay();
        });
        perBest = refreshSeconds / costSeconds;
        std::cout << calls << " refreshes: " << refreshSeconds << " s, " << calls
                  << " overall costs: " << costSeconds << " s" << std::endl;
        // The windows go before the objects they show.
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        delete optimizer;
    }
    std::cout << "refresh per best = " << perBest << " trials (target <= 3)" << std::endl;
    GuiBench::StopToolkit();
    return 0;
}
