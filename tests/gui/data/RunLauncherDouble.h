#pragma once
// Records what the run command hands to its worker, then starts the real
// worker unless a creation failure is scripted.
#include "gui/data/OptimRunThread.h"

#include <vector>

namespace OptimTest {

class RecordingLauncher {
public:
    RecordingLauncher() : saved_(Tessera::SetRunThreadLauncher(&Launch)) { Current() = this; }
    ~RecordingLauncher()
    {
        Tessera::SetRunThreadLauncher(saved_);
        Current() = nullptr;
    }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    // The goal cost and the counter at each start.
    std::vector<float> goals;
    std::vector<long> trials;
    // Anything else makes the creation fail with it.
    wxThreadError result = wxTHREAD_NO_ERROR;

private:
    static RecordingLauncher*& Current()
    {
        static RecordingLauncher* current = nullptr;
        return current;
    }
    static wxThreadError Launch(const Tessera::RunStart& start)
    {
        RecordingLauncher& self = *Current();
        self.goals.push_back(start.goalCost);
        self.trials.push_back(start.state->LoadTrials());
        if (self.result != wxTHREAD_NO_ERROR) return self.result;
        return Tessera::LaunchRunThread(start);
    }

    Tessera::RunThreadLauncher saved_;
};

} // namespace OptimTest
