#pragma once
// Start and end of the window toolkit for the benchmarks that need windows:
// an application without a main window, "C" numbers, log lines on stderr and
// the model's window factories.
#include "gui/WindowFactories.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <iostream>

namespace GuiBench {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// False, with a message, when there is no display.
inline bool StartToolkit(int& argc, char** argv)
{
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::cerr << "cannot start the window toolkit (no display?)" << std::endl;
        return false;
    }
    std::setlocale(LC_NUMERIC, "C");
    delete wxLog::SetActiveTarget(new wxLogStderr);
    Tessera::InstallWindowFactories();
    return true;
}

inline void StopToolkit()
{
    wxTheApp->OnExit();
    wxEntryCleanup();
}

} // namespace GuiBench
