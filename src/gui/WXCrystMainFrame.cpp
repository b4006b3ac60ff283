/*
 * Builds the main window, with a notebook page for each of four object registries, and carries out
 * its menu commands. Closing may span several events: OnClose destroys the frame at once when no
 * run is active, otherwise it requests a stop and starts a timer that polls AnyRunActive until the
 * frame can go. Loading consults the same test and is refused during a run. StartApplication
 * publishes the frame through TheMainFrame and installs the message hook; the destructor resets
 * both.
 */
#include "gui/WXCrystMainFrame.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/GuiThread.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WindowIds.h"
#include "gui/data/RunRegistry.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternComponent.h"
#include "io/SaveFile.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"
#include "optim/OptimizationObj.h"
#include "refinable/TesseraException.h"

#include <wx/filedlg.h>
#include <wx/layout.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <iostream>

namespace Tessera {

// Still null while the frame's constructor runs, including its About box, since StartApplication
// assigns it after the constructor returns.
WXCrystMainFrame* TheMainFrame = nullptr;

namespace {

constexpr int CloseTimerId = 1;
constexpr int CloseRecheckMs = 50;
// The close timer checks every 50 ms but the notice waits for this interval, so about 100 checks
// pass between two notices.
constexpr auto StopNoticeInterval = std::chrono::seconds(5);
const char* const StoppingText = "Stopping the optimization...";

void ShowWhooops(wxWindow* parent, const std::string& message)
{
    CurrentPrompts().ShowMessage(parent, message, "Whooops", wxOK | wxICON_EXCLAMATION);
}

// A notebook page showing one registry's window.
template <class T>
void AddRegistryPage(wxNotebook* notebook, ObjRegistry<T>& registry, const wxString& title, int rows)
{
    auto* page = new wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxHSCROLL | wxVSCROLL, "panel");
    // Scroll units are 10 pixels, so 1000 rows give a virtual height of 10000 pixels; 0 columns
    // leave no horizontal scrolling.
    page->SetScrollbars(10, 10, 0, rows);
    registry.WXCreate(page);
    // The last argument selects the page as it is added, so the page added last is in front at
    // start-up.
    notebook->AddPage(page, title, true);
}

template <class T>
void RefreshMembers(ObjRegistry<T>& registry)
{
    for (T* obj : registry.Snapshot()) obj->RefreshDisplay();
}

} // namespace

wxBEGIN_EVENT_TABLE(WXCrystMainFrame, wxFrame)
    EVT_MENU(ID_MAIN_MENU_EXIT, WXCrystMainFrame::OnMenuExit)
    EVT_MENU(ID_MAIN_MENU_ABOUT, WXCrystMainFrame::OnMenuAbout)
    EVT_MENU(ID_MAIN_MENU_LOAD, WXCrystMainFrame::OnMenuLoad)
    EVT_MENU(ID_MAIN_MENU_SAVE, WXCrystMainFrame::OnMenuSave)
    EVT_MENU(ID_MAIN_MENU_NEW_CRYSTAL, WXCrystMainFrame::OnMenuNewCrystal)
    EVT_MENU(ID_MAIN_MENU_NEW_POWDER_PATTERN, WXCrystMainFrame::OnMenuNewPowderPattern)
    EVT_MENU(ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA, WXCrystMainFrame::OnMenuNewSingleCrystalData)
    EVT_MENU(ID_MAIN_MENU_NEW_MONTE_CARLO, WXCrystMainFrame::OnMenuNewMonteCarloObj)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXCrystMainFrame::OnRefreshRequest)
    EVT_CLOSE(WXCrystMainFrame::OnClose)
    EVT_TIMER(CloseTimerId, WXCrystMainFrame::OnCloseTimer)
wxEND_EVENT_TABLE()

WXCrystMainFrame::WXCrystMainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE, "frame"),
      closeTimer_(this, CloseTimerId)
{
    auto* fileMenu = new wxMenu;
    fileMenu->Append(ID_MAIN_MENU_LOAD, "Load", "Load some objects");
    fileMenu->Append(ID_MAIN_MENU_SAVE, "Save", "Save Evrything...");
    fileMenu->Append(ID_MAIN_MENU_EXIT, "E&xit\tAlt-Q", "Quit ");
    auto* objectsMenu = new wxMenu(wxMENU_TEAROFF);
    objectsMenu->Append(ID_MAIN_MENU_NEW_CRYSTAL, "New Crystal", "Add a new Crystal structure");
    objectsMenu->Append(ID_MAIN_MENU_NEW_POWDER_PATTERN, "New PowderPattern",
                        "Add a new PowderPattern Object");
    objectsMenu->Append(ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA, "New Single Crystal Diffraction",
                        "Add a new Single Crystal Diffraction Object");
    objectsMenu->Append(ID_MAIN_MENU_NEW_MONTE_CARLO, "New Monte-Carlo Object",
                        "Add a new Monte-Carlo Object");
    auto* helpMenu = new wxMenu;
    helpMenu->Append(ID_MAIN_MENU_ABOUT, "&About...", "About Tessera...");
    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(objectsMenu, "&Objects");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);

    CreateStatusBar(1, wxST_SIZEGRIP, 0, "status_line");
    SetStatusText("Welcome to Tessera++!");

    auto* notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    auto* constraints = new wxLayoutConstraints;
    constraints->left.SameAs(this, wxLeft, 2);
    constraints->top.SameAs(this, wxTop, 2);
    constraints->right.SameAs(this, wxRight, 2);
    constraints->bottom.SameAs(this, wxBottom, 2);
    notebook->SetConstraints(constraints);

    AddRegistryPage(notebook, CrystalRegistry(), "Crystals", 1000);
    AddRegistryPage(notebook, PowderPatternRegistry(), "Powder Diffraction", 500);
    AddRegistryPage(notebook, SingleCrystalDataRegistry(), "Single Crystal Diffraction", 500);
    AddRegistryPage(notebook, OptimizationObjRegistry, "Global Optimization", 500);

    Show();
    Layout();
    // The handler ignores its event, so an empty one will do. The modal box comes after Show so
    // that it opens over a visible frame.
    wxCommandEvent about;
    OnMenuAbout(about);
}

WXCrystMainFrame::~WXCrystMainFrame()
{
    closeTimer_.Stop();
    if (TheMainFrame == this) TheMainFrame = nullptr;
    // Later messages go straight to PrintUserMessage instead of being posted for a frame that is
    // going away.
    UserMessageHook = &PrintUserMessage;
}

void WXCrystMainFrame::OnMenuExit(wxCommandEvent&)
{
    Close(true);
}

void WXCrystMainFrame::OnMenuAbout(wxCommandEvent&)
{
    CurrentPrompts().ShowMessage(this,
                                 "Orrery: Skyloom v1.2\n\n"
                                 "Solves crystal structures from diffraction data by global "
                                 "optimization in direct space.",
                                 "About Orrery", wxOK);
}

void WXCrystMainFrame::OnMenuLoad(wxCommandEvent&)
{
    // A load may attach to or refresh objects that a worker computes.
    if (AnyRunActive()) {
        CurrentPrompts().ShowMessage(this, "An optimization is running: stop it before loading !",
                                     "Huh ?", wxOK | wxICON_EXCLAMATION);
        return;
    }
    const auto path =
        CurrentPrompts().AskFilePath(this, "Choose File :", "*.xml", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    const LoadResult result = LoadAllObjectsFromXML(*path);
    // Comes before the result check so that objects a failed load did bring in or change are shown
    // as well.
    RefreshTopLevelWindows();
    if (!result.ok) ShowWhooops(this, result.message);
}

void WXCrystMainFrame::OnMenuSave(wxCommandEvent&)
{
    // Comes first so that text still being typed in a field is part of what gets saved.
    CommitPendingInput();
    const auto path = CurrentPrompts().AskFilePath(this, "Choose File to save all objects:", "*.xml",
                                                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!path) return;
    const SaveResult result = SaveAllObjectsToXML(*path);
    if (!result.ok) ShowWhooops(this, result.message);
}

void WXCrystMainFrame::OnMenuNewCrystal(wxCommandEvent&)
{
    // The frame keeps no pointer and does not delete the object; DeleteAllTopLevelObjects deletes
    // top-level objects through their registries.
    auto* crystal = new Crystal;
    crystal->SetName("Change Me!");
    crystal->RefreshDisplay();
}

void WXCrystMainFrame::OnMenuNewPowderPattern(wxCommandEvent&)
{
    auto* pattern = new PowderPattern;
    pattern->SetName("Change Me!");
    pattern->RefreshDisplay();
}

void WXCrystMainFrame::OnMenuNewSingleCrystalData(wxCommandEvent&)
{
    // The chooser lists crystals by name, so a name still being typed has to reach its object
    // first.
    CommitPendingInput();
    int index = -1;
    Crystal* crystal =
        ChooseFromRegistry(CrystalRegistry(), this, "Choose a Crystal Structure:", index);
    if (crystal == nullptr) return;
    auto* data = new DiffractionDataSingleCrystal(*crystal);
    data->SetName("Change Me!");
    data->RefreshDisplay();
}

void WXCrystMainFrame::OnMenuNewMonteCarloObj(wxCommandEvent&)
{
    new MonteCarloObj("Change Me!");
}

void WXCrystMainFrame::OnRefreshRequest(wxUpdateUIEvent&) {}

bool WXCrystMainFrame::AnyRunActive()
{
    // A run's worker still prints and posts after its optimizer released the
    // claim; the run counts until its "run ended" reached this thread.
    if (!ActiveRuns().IsEmpty()) return true;
    for (const OptimizationObj* optimizer : OptimizationObjRegistry.Snapshot()) {
        if (optimizer->IsOptimizing()) return true;
    }
    return false;
}

void WXCrystMainFrame::OnClose(wxCloseEvent& event)
{
    if (!AnyRunActive()) {
        // Destroy defers a frame's deletion until pending events are handled, so a running timer
        // could still fire in between.
        closeTimer_.Stop();
        Destroy();
        return;
    }
    // Stops are requested from both sources that AnyRunActive consults, as either one alone would
    // keep the close pending.
    for (OptimizationObj* optimizer : OptimizationObjRegistry.Snapshot()) {
        if (optimizer->IsOptimizing()) optimizer->RequestStop();
    }
    ActiveRuns().RequestStopAll();
    AnnounceStopping();
    // The Exit command forces the close, so its event cannot be vetoed; the frame stays open
    // regardless, because Destroy is not called on this path.
    if (event.CanVeto()) event.Veto();
    closePending_ = true;
    // A repeated close request leaves the running timer alone; restarting it would push the next
    // check back.
    if (!closeTimer_.IsRunning()) closeTimer_.Start(CloseRecheckMs);
}

void WXCrystMainFrame::OnCloseTimer(wxTimerEvent&)
{
    RecheckPendingClose();
}

// Polls instead of waiting for the workers: the "run ended" that counts for ActiveRuns arrives on
// this thread, and a blocking wait would keep it from being handled.
void WXCrystMainFrame::RecheckPendingClose()
{
    if (!closePending_) return;
    if (AnyRunActive()) {
        if (std::chrono::steady_clock::now() - lastStopNotice_ >= StopNoticeInterval) AnnounceStopping();
        return;
    }
    closeTimer_.Stop();
    Destroy();
}

void WXCrystMainFrame::AnnounceStopping()
{
    SetStatusText(StoppingText, 0);
    std::cout << StoppingText << std::endl;
    // Both callers restart the interval here, so a second close request also postpones the timer's
    // next notice.
    lastStopNotice_ = std::chrono::steady_clock::now();
}

void WXCrystMainFrame::RefreshTopLevelWindows()
{
    RefreshMembers(CrystalRegistry());
    RefreshMembers(PowderPatternRegistry());
    RefreshMembers(SingleCrystalDataRegistry());
    RefreshMembers(OptimizationObjRegistry);
}

void ShowUserMessageInStatusBar(const std::string& message)
{
    // Looks TheMainFrame up when it runs, not when the message is sent, so a frame destroyed in
    // the meantime is found null and the text is printed.
    const auto show = [](const std::string& text) {
        if (TheMainFrame != nullptr)
            TheMainFrame->SetStatusText(wxString::FromUTF8(text), 0);
        else
            PrintUserMessage(text);
    };
    // The posted call holds its own copy of the message, as the caller's string may be gone by
    // then.
    if (IsGuiThread())
        show(message);
    else
        PostToGui([show, message] { show(message); });
}

} // namespace Tessera
