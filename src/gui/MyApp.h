#pragma once
// The application: its start-up opens the main window; an error that reaches
// the event loop is reported and the program goes on.
#include <wx/app.h>

namespace Tessera {

class WXCrystMainFrame;

class MyApp : public wxApp {
public:
    // Never wxApp::OnInit, which would parse the command line.
    bool OnInit() override;
    bool OnExceptionInMainLoop() override;
};

// Once the toolkit is up: the "C" numeric locale (GTK has set LC_ALL from the
// environment by now), GLUT, the window factories, the main window (which
// shows the About box before it returns), then the status bar as the
// user-message hook. Returns the main window.
WXCrystMainFrame* StartApplication();

// Deletes every object of the four top-level registries, optimizers first,
// crystals last. For the end of the program, once the windows are gone.
void DeleteAllTopLevelObjects();

} // namespace Tessera
