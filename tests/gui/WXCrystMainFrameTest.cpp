// The main window as the program starts it: the About box first, the pages
// and menus, the commands of the File and Objects menus, the status bar as the
// user-message hook, an error in a command, and closing while a run goes on.
#include "gui/MyApp.h"
#include "gui/PendingInput.h"
#include "gui/WXCrystMainFrame.h"
#include "gui/WXCrystObj.h"
#include "gui/WindowIds.h"
#include "io/SaveFile.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "optim/MonteCarloObj.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The full text is given to the prompt expectation below, line breaks included.
const std::string AboutText =
    "Orrery: Skyloom v1.2\n\nSolves crystal structures from diffraction data by global optimization "
    "in direct space.";
// The dialog flags each file prompt is expected to carry: saving asks before overwriting, loading
// accepts only a file that exists.
const long SaveStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
const long OpenStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;

// Answers the About box and, while it is open, sends a user message.
class AboutPrompts : public ScriptedPrompts {
public:
    // The answer is queued in the constructor because StartApplication opens the box before it
    // returns, when no test body has run yet.
    AboutPrompts() { ExpectMessage(AboutText, "About Orrery", wxOK); }
    void ShowMessage(wxWindow* parent, const std::string& message, const std::string& caption,
                     long style) override
    {
        if (caption == "About Orrery") {
            // Recorded at the moment the box opens; looking at the frame after the start could not
            // tell whether it was already visible then.
            aboutParentShown = parent != nullptr && parent->IsShown();
            // Sent before the base class answers the box, so the message arrives while
            // StartApplication is still running.
            Tessera::UserMessageHook("during the About box");
        }
        // Any other caption comes straight here and is checked against the script.
        ScriptedPrompts::ShowMessage(parent, message, caption, style);
    }
    bool aboutParentShown = false;
};

// The application started as the program starts it; the objects it made are
// deleted after the window.
struct Application {
    // The capture covers the whole start and ends with the constructor, so its text is copied into
    // a member for the tests to read.
    Application()
    {
        ConsoleCapture console;
        frame = Tessera::StartApplication();
        consoleAtStart = console.Text();
        alive = frame;
    }
    // A test may have closed the window already; the weak reference is then null and only the pump
    // runs. Otherwise Destroy merely schedules the deletion of a top-level window, and the pump
    // carries it out before the members go.
    ~Application()
    {
        if (alive) alive->Destroy();
        GuiTest::Pump();
    }
    void Command(int id) { GuiTest::SendCommand(frame, wxEVT_MENU, id); }
    // The cast is unchecked and passes on a null pointer when no window has that name.
    wxNotebook* Notebook() const { return static_cast<wxNotebook*>(frame->FindWindow("notebook")); }
    // The column of the registry window on page `page`.
    std::vector<wxWindow*> PageColumn(size_t page) const
    {
        // Relies on the layout of a page: its first child is the registry window, whose second
        // sizer item is a nested sizer holding the column. The column starts with a label followed
        // by one window per object, so two crystals give three entries.
        wxWindow* registryWindow = Notebook()->GetPage(page)->GetChildren().front();
        std::vector<wxWindow*> column;
        for (wxSizerItem* item : registryWindow->GetSizer()->GetItem(size_t(1))->GetSizer()->GetChildren())
            column.push_back(item->GetWindow());
        return column;
    }
    std::string Status() const { return frame->GetStatusBar()->GetStatusText(0).utf8_string(); }

    // Members are destroyed in reverse order, so this one, declared first, outlasts the prompts.
    // Both have to exist before the constructor body starts the application.
    NewTopLevelObjects made;
    AboutPrompts prompts;
    Tessera::WXCrystMainFrame* frame;
    // Becomes null once the window is really deleted, which the raw pointer above cannot show.
    // Tests check this one before deciding that the window is gone.
    wxWeakRef<Tessera::WXCrystMainFrame> alive;
    std::string consoleAtStart;
};

// Looks at direct children only, not at deeper levels, and returns null when none is a name field.
Tessera::WXFieldName* TitleOf(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<Tessera::WXFieldName*>(child)) return field;
    }
    return nullptr;
}

// Resolves the name against the current directory; the file need not exist, which the unwritable
// save path below depends on.
std::string Absolute(const std::string& name)
{
    return std::filesystem::absolute(name).string();
}

} // namespace

TEST(WXCrystMainFrame, StartsWithTheAboutBoxThenShowsPagesMenusAndStatus)
{
    Application app;
    EXPECT_TRUE(app.prompts.aboutParentShown) << "the frame is shown under the About box";
    // The early message is looked for in the console; the status bar shows the welcome text after
    // the start and takes the messages sent from then on.
    EXPECT_NE(app.consoleAtStart.find("during the About box"), std::string::npos);
    EXPECT_EQ(Tessera::TheMainFrame, app.frame);
    EXPECT_EQ(app.frame->GetTitle(), "Orrery: Skyloom v1.2");
    EXPECT_EQ(app.Status(), "Welcome to Tessera++!");
    Tessera::UserMessageHook("after start");
    // On the GUI thread the text is there at once, without a pump, unlike a message from a worker.
    EXPECT_EQ(app.Status(), "after start");

    wxNotebook* notebook = app.Notebook();
    ASSERT_NE(notebook, nullptr);
    const char* const pages[] = {"Crystals", "Powder Diffraction", "Single Crystal Diffraction",
                                 "Global Optimization"};
    ASSERT_EQ(notebook->GetPageCount(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(notebook->GetPageText(i), pages[i]);
    // Pages count from zero, so 3 is "Global Optimization".
    EXPECT_EQ(notebook->GetSelection(), 3);
    EXPECT_EQ(static_cast<wxStaticText*>(app.PageColumn(0).front())->GetLabel(), "List of all Crystals");

    struct Item {
        size_t menu;
        int id;
        const char* text;
        const char* help;
    };
    // Rows of the same menu must stand in the order the menu shows them, since the loop below
    // derives each position from the row order. The texts are raw labels, with the ampersand and
    // the accelerator after the tab.
    const Item items[] = {
        {0, Tessera::ID_MAIN_MENU_LOAD, "Load", "Load some objects"},
        {0, Tessera::ID_MAIN_MENU_SAVE, "Save", "Save Evrything..."},
        {0, Tessera::ID_MAIN_MENU_EXIT, "E&xit\tAlt-Q", "Quit "},
        {1, Tessera::ID_MAIN_MENU_NEW_CRYSTAL, "New Crystal", "Add a new Crystal structure"},
        {1, Tessera::ID_MAIN_MENU_NEW_POWDER_PATTERN, "New PowderPattern", "Add a new PowderPattern Object"},
        {1, Tessera::ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA, "New Single Crystal Diffraction",
         "Add a new Single Crystal Diffraction Object"},
        {1, Tessera::ID_MAIN_MENU_NEW_MONTE_CARLO, "New Monte-Carlo Object", "Add a new Monte-Carlo Object"},
        {2, Tessera::ID_MAIN_MENU_ABOUT, "&About...", "About Tessera..."},
    };
    wxMenuBar* bar = app.frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Objects");
    EXPECT_EQ(bar->GetMenuLabel(2), "&Help");
    // The next position to check in each menu. The third row of menu 0 is compared with position
    // 2, and the counters end at 3, 4 and 1, which must equal the item counts, so an additional
    // item in a menu fails too.
    size_t position[3] = {0, 0, 0};
    for (const Item& item : items) {
        const wxMenu* menu = bar->GetMenu(item.menu);
        const wxMenuItem* shown = menu->FindItemByPosition(position[item.menu]++);
        EXPECT_EQ(shown->GetId(), item.id) << item.text;
        EXPECT_EQ(shown->GetItemLabel(), item.text);
        EXPECT_EQ(shown->GetHelp(), item.help);
    }
    for (size_t menu = 0; menu < 3; ++menu) EXPECT_EQ(bar->GetMenu(menu)->GetMenuItemCount(), position[menu]);

    app.Command(Tessera::ID_MAIN_MENU_NEW_CRYSTAL);
    for (size_t i = 0; i < 4; ++i) {
        notebook->SetSelection(i);
        // The digit is the page number from one: i = 0 gives main_window_page1.
        const wxImage shot = GuiTest::SaveWindowShot(app.frame, std::string("main_window_page") + char('1' + i));
        // A page that painted nothing would be a single colour.
        EXPECT_GT(GuiTest::DistinctColours(shot), 2u) << pages[i];
    }
}

TEST(WXCrystMainFrame, ObjectsMenuCreatesNamedObjectsOnTheirPages)
{
    Application app;
    app.Command(Tessera::ID_MAIN_MENU_NEW_CRYSTAL);
    app.Command(Tessera::ID_MAIN_MENU_NEW_CRYSTAL);
    const std::vector<Tessera::Crystal*> crystals = app.made.crystals.Created();
    ASSERT_EQ(crystals.size(), 2u);
    for (const Tessera::Crystal* crystal : crystals) EXPECT_EQ(crystal->GetName(), "Change Me!");
    const std::vector<wxWindow*> column = app.PageColumn(0);
    ASSERT_EQ(column.size(), 3u);
    // The column holds the label, the first crystal's window and the second's, so index 2 belongs
    // to crystals[1].
    EXPECT_EQ(column[2], dynamic_cast<wxWindow*>(crystals[1]->WXGetPeer())) << "the newest window is last";
    EXPECT_EQ(GuiTest::FieldText(TitleOf(column[2])), "Change Me!");
    EXPECT_EQ(app.Notebook()->GetSelection(), 3) << "new objects do not change the page";

    app.Command(Tessera::ID_MAIN_MENU_NEW_POWDER_PATTERN);
    app.Command(Tessera::ID_MAIN_MENU_NEW_MONTE_CARLO);
    EXPECT_EQ(app.made.patterns.Created().at(0)->GetName(), "Change Me!");
    EXPECT_EQ(app.made.optimizers.Created().at(0)->GetName(), "Change Me!");
    EXPECT_EQ(app.PageColumn(1).size(), 2u);
    ASSERT_EQ(app.PageColumn(3).size(), 2u);
    // Without the false argument the text is committed as by Enter, so the new name is in the
    // object on the next line.
    GuiTest::EnterText(TitleOf(app.PageColumn(3)[1]), "Renamed");
    EXPECT_EQ(app.made.optimizers.Created().at(0)->GetName(), "Renamed");

    // Both crystals still have the default name, so the strings cannot tell them apart. Only the
    // index in the answer can, and answering 1 must attach crystals[1].
    const std::vector<std::string> choices = {"Crystal:Change Me!", "Crystal:Change Me!"};
    // The first command gets no choice, as if cancelled, and must create nothing; the second gets
    // index 1.
    app.prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", choices, std::nullopt)
        .ExpectChoice("Choose a Crystal Structure:", "Choose", choices, 1);
    app.Command(Tessera::ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA);
    EXPECT_EQ(app.made.singleCrystalData.Count(), 0) << "cancelled";
    app.Command(Tessera::ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA);
    ASSERT_EQ(app.made.singleCrystalData.Count(), 1);
    const Tessera::DiffractionDataSingleCrystal* data = app.made.singleCrystalData.Created()[0];
    EXPECT_EQ(&data->GetAttachedCrystal(), crystals[1]);
    EXPECT_EQ(data->GetName(), "Change Me!");
    EXPECT_EQ(app.PageColumn(2).size(), 2u);
}

TEST(WXCrystMainFrame, SaveCommitsTheEditedFieldLoadAndExitDoNot)
{
    Application app;
    app.Command(Tessera::ID_MAIN_MENU_NEW_CRYSTAL);
    // Taken before the load, which adds another crystal.
    Tessera::Crystal* crystal = app.made.crystals.Created().at(0);
    Tessera::WXFieldName* title = TitleOf(dynamic_cast<wxWindow*>(crystal->WXGetPeer()));
    const std::string saved = Absolute("all.xml");
    const std::string loaded = Absolute("one.xml");
    WriteFileText(loaded, "<Tessera>\n<Crystal Name=\"Loaded\" SpaceGroup=\"P 1\">\n</Crystal>\n</Tessera>\n");

    // The false leaves the text typed but uncommitted, so the field is still pending when the next
    // command comes.
    GuiTest::EnterText(title, "Edited", false);
    app.prompts.ExpectFilePath("Choose File :", "*.xml", loaded, OpenStyle);
    app.Command(Tessera::ID_MAIN_MENU_LOAD);
    EXPECT_EQ(crystal->GetName(), "Change Me!");
    EXPECT_NE(Tessera::PendingInputField, nullptr);

    app.prompts.ExpectFilePath("Choose File to save all objects:", "*.xml", saved, SaveStyle);
    app.Command(Tessera::ID_MAIN_MENU_SAVE);
    // Saving commits the pending text first, so the edited name has reached the crystal by the
    // time the command returns.
    EXPECT_EQ(crystal->GetName(), "Edited");
    EXPECT_TRUE(std::filesystem::exists(saved));

    GuiTest::EnterText(title, "Not committed", false);
    app.Command(Tessera::ID_MAIN_MENU_EXIT);
    GuiTest::Pump();
    EXPECT_FALSE(app.alive);
    // The crystal can still be read because it is deleted after the window. The name is the one
    // from the save: the text typed later was dropped.
    EXPECT_EQ(crystal->GetName(), "Edited");
}

TEST(WXCrystMainFrame, LoadAddsTheFilesObjectsEachTimeAndReportsAFailure)
{
    Application app;
    const std::string one = Absolute("one.xml");
    WriteFileText(one, "<Tessera>\n<Crystal Name=\"Loaded\" SpaceGroup=\"P 1\">\n</Crystal>\n</Tessera>\n");
    // One answer for each of the three commands below, the last one cancelled. Loading the same
    // file twice adds two crystals instead of replacing the first, and the cancelled load adds
    // none.
    app.prompts.ExpectFilePath("Choose File :", "*.xml", one, OpenStyle)
        .ExpectFilePath("Choose File :", "*.xml", one, OpenStyle)
        .ExpectFilePath("Choose File :", "*.xml", std::nullopt, OpenStyle);
    app.Command(Tessera::ID_MAIN_MENU_LOAD);
    app.Command(Tessera::ID_MAIN_MENU_LOAD);
    app.Command(Tessera::ID_MAIN_MENU_LOAD);
    EXPECT_EQ(app.made.crystals.Count(), 2);
    EXPECT_EQ(app.PageColumn(0).size(), 3u);

    // A file cut off inside its second element: the first object stays.
    const std::string cut = Absolute("cut.xml");
    // The text ends inside the Name attribute of the second crystal.
    WriteFileText(cut, "<Tessera>\n<Crystal Name=\"Whole\" SpaceGroup=\"P 1\">\n</Crystal>\n<Crystal Name=\"Cut");
    std::string message;
    {
        // The expected message comes from a trial load of the same file, so its wording is not
        // repeated here. The block ends the probe before the real command runs.
        NewTopLevelObjects probe;
        message = Tessera::LoadAllObjectsFromXML(cut).message;
    }
    ASSERT_FALSE(message.empty());
    app.prompts.ExpectFilePath("Choose File :", "*.xml", cut, OpenStyle).ExpectMessage(message, "Whooops");
    app.Command(Tessera::ID_MAIN_MENU_LOAD);
    // Two crystals from before plus "Whole" make three. The lower bound leaves open whether the
    // cut element leaves a crystal too.
    EXPECT_GE(app.made.crystals.Count(), 3);

    // A save that cannot be written is reported.
    const std::string missing = Absolute("no/such/dir/all.xml");
    // The directory does not exist, so the save fails; this direct call supplies the text the
    // command has to show.
    const std::string saveMessage = Tessera::SaveAllObjectsToXML(missing).message;
    app.prompts.ExpectFilePath("Choose File to save all objects:", "*.xml", missing, SaveStyle)
        .ExpectMessage(saveMessage, "Whooops");
    app.Command(Tessera::ID_MAIN_MENU_SAVE);
}

TEST(WXCrystMainFrame, UserMessagesFromAWorkerReachTheStatusBarAtThePumpAndTheConsoleAfterTheClose)
{
    Application app;
    // The thread is joined before the status is read, so the message has been sent for certain,
    // yet the old text stays until the GUI thread pumps.
    std::thread([] { Tessera::UserMessageHook("x"); }).join();
    EXPECT_EQ(app.Status(), "Welcome to Tessera++!");
    GuiTest::Pump();
    EXPECT_EQ(app.Status(), "x");

    app.frame->Close(false);
    GuiTest::Pump();
    ASSERT_FALSE(app.alive);
    EXPECT_EQ(Tessera::TheMainFrame, nullptr);
    // Opened after the close, so the exact comparison below sees nothing but the second message.
    ConsoleCapture console;
    std::thread([] { Tessera::UserMessageHook("y"); }).join();
    GuiTest::Pump();
    EXPECT_EQ(console.Text(), "y\n");
}

TEST(WXCrystMainFrame, AnErrorInACommandIsReportedAndTheWindowWorksOn)
{
    Application app;
    app.prompts.ExpectMessage("broken command", "Whooops");
    wxAppConsole* const running = wxApp::GetInstance();
    {
        // The program's application class; its destruction clears the
        // toolkit's instance, which is put back after it.
        Tessera::MyApp application;
        try {
            // OnExceptionInMainLoop takes no argument and can reach the error only as the
            // exception being handled, so it has to be called inside the catch block. Returning
            // true tells the toolkit to keep the main loop going.
            throw std::runtime_error("broken command");
        } catch (...) {
            ConsoleCapture console;
            EXPECT_TRUE(application.OnExceptionInMainLoop());
        }
    }
    wxApp::SetInstance(running);
    // A command after the report shows that the window still responds.
    app.Command(Tessera::ID_MAIN_MENU_NEW_CRYSTAL);
    EXPECT_EQ(app.made.crystals.Count(), 1);
}

namespace {

// A shown one-atom crystal optimized on its anti-bump cost on a worker thread,
// for as long as nothing stops it.
struct RunningOptimization {
    explicit RunningOptimization(Application& app) : optimizer("run")
    {
        app.Command(Tessera::ID_MAIN_MENU_NEW_CRYSTAL);
        Tessera::Crystal* crystal = app.made.crystals.Created().at(0);
        auto* power = new Tessera::ScatteringPowerAtom("O", "O", 1);
        crystal->AddScatteringPower(power);
        crystal->AddScatterer(new Tessera::Atom(0.1f, 0.2f, 0.3f, "O1", power));
        crystal->SetAntiBumpDistance(*power, *power, 2.5f);
        optimizer.GetOption(0).SetChoice(Tessera::MonteCarloObj::SimulatedAnnealing);
        optimizer.AddObjectToOptimize(*crystal);
        optimizer.AddWeightedCostFunction(*crystal, 0, 1);
        // Started last, because the worker uses the optimizer as soon as it runs. The trial count
        // is large enough that the run is ended by a stop request, not by finishing.
        worker = std::thread([this] {
            long trials = 100000000;
            optimizer.RunOptimization(trials, true, 0);
        });
        // Waits up to five seconds for the run to begin; a close sent earlier would find nothing
        // to stop and take the other path.
        EXPECT_TRUE(GuiTest::WaitFor([this] { return optimizer.IsOptimizing(); }, 5000));
    }
    ~RunningOptimization()
    {
        // The request must precede the join, which would otherwise wait for all the trials.
        // Destroying a thread that is still joinable would end the program.
        optimizer.RequestStop();
        worker.join();
    }
    Tessera::MonteCarloObj optimizer;
    std::thread worker;
};

} // namespace

TEST(WXCrystMainFrame, ClosingDuringARunWaitsForItsEndWithTheLoopRunning)
{
    for (const bool force : {false, true}) {
        Application app;
        // Declared after the application and so destroyed first: the worker has ended before the
        // crystal it optimizes is deleted.
        RunningOptimization run(app);
        ConsoleCapture console;
        const bool closed = app.frame->Close(force);
        // Close(false) returns false because the request is refused for now, while Close(true)
        // returns true. In both cases the frame is still there, waiting for the run.
        EXPECT_EQ(closed, force) << "a vetoable close is vetoed";
        EXPECT_TRUE(app.frame->IsClosePending());
        EXPECT_EQ(app.Status(), "Stopping the optimization...");
        EXPECT_NE(console.Text().find("Stopping the optimization..."), std::string::npos);

        // Pumping: the window goes only once the run has ended, soon after.
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> runEnded;
        bool destroyedDuringRun = false;
        // Bounds the loop, so a window that never goes fails the test instead of hanging it.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (app.alive && Clock::now() < deadline) {
            // Sampled before the pump and again after it. The window counts as destroyed too early
            // only if the run was going on both times, since a run that ended within the pump may
            // rightly take the window with it.
            const bool optimizing = run.optimizer.IsOptimizing();
            if (!optimizing && !runEnded) runEnded = Clock::now();
            GuiTest::Pump(5);
            if (!app.alive && optimizing && run.optimizer.IsOptimizing()) destroyedDuringRun = true;
            // A slow build may see the run end and the window go in one pump.
            if (!run.optimizer.IsOptimizing() && !runEnded) runEnded = Clock::now();
        }
        EXPECT_FALSE(app.alive) << "force " << force;
        EXPECT_FALSE(destroyedDuringRun);
        ASSERT_TRUE(runEnded.has_value());
        // The loop stops when the window goes, so this is the time from the noticed end of the run
        // to the destruction.
        EXPECT_LT(Clock::now() - *runEnded, std::chrono::seconds(1));
    }
}

TEST(WXCrystMainFrame, ClosingWithoutARunClosesAtOnce)
{
    Application app;
    EXPECT_TRUE(app.frame->Close(false));
    // The frame may still be used here, as its deletion waits for the pump on the next line.
    EXPECT_FALSE(app.frame->IsClosePending());
    GuiTest::Pump();
    EXPECT_FALSE(app.alive);
}

TEST(WXCrystMainFrame, AfterTheCloseDeletingAllTopLevelObjectsEmptiesTheRegistries)
{
    {
        Application app;
        // Two loads of the example give two crystals of the same name; the first is then chosen
        // for the new data object.
        app.prompts.ExpectFilePath("Choose File :", "*.xml", ORRERY_EXAMPLE_FILE, OpenStyle)
            .ExpectFilePath("Choose File :", "*.xml", ORRERY_EXAMPLE_FILE, OpenStyle)
            .ExpectChoice("Choose a Crystal Structure:", "Choose", {"Crystal:PbSO4", "Crystal:PbSO4"}, 0);
        app.Command(Tessera::ID_MAIN_MENU_LOAD);
        app.Command(Tessera::ID_MAIN_MENU_LOAD);
        app.Command(Tessera::ID_MAIN_MENU_NEW_SINGLE_CRYSTAL_DATA);
        // Loading the file twice contributes an even number to each count, so the 1 is the
        // single-crystal data made by the menu command.
        EXPECT_EQ(app.made.Counts(), (std::vector<long>{2, 1, 2, 2}));
        app.frame->Close(false);
        GuiTest::Pump();
        ASSERT_FALSE(app.alive);
        // Runs after the window is gone but before the application object ends, whose own clean-up
        // then has to cope with objects already deleted.
        Tessera::DeleteAllTopLevelObjects();
    }
    // These are counts for the whole program, so an object left behind by an earlier test would
    // show up here too.
    EXPECT_EQ(Tessera::CrystalRegistry().GetCount(), 0);
    EXPECT_EQ(Tessera::PowderPatternRegistry().GetCount(), 0);
    EXPECT_EQ(Tessera::SingleCrystalDataRegistry().GetCount(), 0);
    EXPECT_EQ(Tessera::OptimizationObjRegistry.GetCount(), 0);
}
