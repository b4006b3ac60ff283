#pragma once
// The main window: the program's menu bar and status bar, and a notebook with
// one page per global registry (crystals, powder patterns, single-crystal data
// sets, optimizers), each listing every member from its construction on.
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <string>

namespace Tessera {

enum MainMenuId : int {
    ID_MAIN_MENU_EXIT = 0,
    ID_MAIN_MENU_ABOUT = 1,
    ID_MAIN_MENU_LOAD = 2,
    ID_MAIN_MENU_SAVE = 4,
    ID_MAIN_MENU_NEW_CRYSTAL = 5,
    ID_MAIN_MENU_NEW_POWDER_PATTERN = 6,
    ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA = 7,
    ID_MAIN_MENU_NEW_MONTE_CARLO = 8,
};

class WXCrystMainFrame : public wxFrame {
public:
    // Builds and shows the window, then shows the About box (modal) before
    // it returns.
    WXCrystMainFrame(const wxString& title, const wxPoint& position, const wxSize& size);
    // Clears TheMainFrame and sends user messages back to the console.
    ~WXCrystMainFrame() override;

    void OnMenuExit(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnMenuLoad(wxCommandEvent& event);
    void OnMenuSave(wxCommandEvent& event);
    void OnMenuNewCrystal(wxCommandEvent& event);
    void OnMenuNewPowderPattern(wxCommandEvent& event);
    void OnMenuNewSingleCrystalData(wxCommandEvent& event);
    void OnMenuNewMonteCarloObj(wxCommandEvent& event);
    // A refresh request that climbed this far ends here.
    void OnRefreshRequest(wxUpdateUIEvent& event);

    // Whether an optimization runs; the window does not close while one does.
    static bool AnyRunActive();
    // Re-tests a close that waits for the runs to stop, and destroys the
    // window once none runs.
    void RecheckPendingClose();
    bool IsClosePending() const { return closePending_; }

private:
    // Closing while a run goes on asks every run to stop and waits for them
    // on a timer, with the event loop running on (a run may wait for the GUI
    // thread); a vetoable close is vetoed, a forced one keeps the window too.
    void OnClose(wxCloseEvent& event);
    void OnCloseTimer(wxTimerEvent& event);
    void AnnounceStopping();
    // The objects' windows may have been built before their element was read.
    void RefreshTopLevelWindows();

    wxTimer closeTimer_;
    bool closePending_ = false;
    std::chrono::steady_clock::time_point lastStopNotice_;

    wxDECLARE_EVENT_TABLE();
};

// The one main window while it exists, else null. GUI thread only.
extern WXCrystMainFrame* TheMainFrame;

// The user-message hook of the application: field 0 of the status bar. From
// another thread the message is posted to the GUI thread; with no main window
// it goes to the console.
void ShowUserMessageInStatusBar(const std::string& message);

} // namespace Tessera
