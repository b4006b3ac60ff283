// The road of a structure solution, as a user takes it: start the program,
// load a displaced PbSO4, build its powder pattern, set up a Monte-Carlo
// optimizer on the pattern's Rw, run, watch, stop, run again and close the
// program while the run goes on.
#include "gui/data/OptimizationWindowFixture.h"

#include "diffraction/PowderPattern.h"
#include "gui/MyApp.h"
#include "gui/WXCrystMainFrame.h"
#include "gui/WindowIds.h"
#include "gui/data/WXPowderPattern.h"
#include "gui/data/WXPowderPatternGraph.h"
#include "refinable/RefParType.h"
#include "support/ConsoleCapture.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// The directory macro must expand to a string literal, because it is joined to the path by literal
// concatenation.
const std::string SaveFile = ORRERY_TEST_DATA_DIR "/gui/PbSO4_displaced.xml";
const std::string PatternFile = ORRERY_TEST_DATA_DIR "/powder/PbSO4_calc.txt";
const long OpenStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;

// Keeps the registry's order, so a position in the result is also the position in the snapshot.
// With the prefix "Crystal:", a member named PbSO4 becomes "Crystal:PbSO4".
template <class T>
std::vector<std::string> Entries(const ObjRegistry<T>& registry, const std::string& prefix)
{
    std::vector<std::string> entries;
    for (const T* member : registry.Snapshot()) entries.push_back(prefix + member->GetName());
    return entries;
}

// Gives null both when the object has no peer and when the peer is not a wxWindow. The calls that
// use the result directly rely on the object being shown.
wxWindow* WindowOf(const RefinableObj& obj)
{
    return dynamic_cast<wxWindow*>(obj.WXGetPeer());
}

// Pixels of the image inside `area` for which `test` holds.
template <class Test>
int CountPixels(const wxImage& image, const wxRect& area, Test test)
{
    int count = 0;
    // The area is clipped to the image, so it may reach past the edges. GetBottom and GetRight are
    // inclusive, hence the + 1: y 10 with height 5 has bottom 14, and the loop stops before 15.
    for (int y = std::max(area.y, 0); y < std::min(area.GetBottom() + 1, image.GetHeight()); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.GetRight() + 1, image.GetWidth()); ++x)
            count += test(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return count;
}

// The shown value of the first cost-function line.
std::string ShownCost(wxWindow* line)
{
    for (wxWindow* child : line->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text->GetValue().utf8_string();
    }
    // Callers pass the result to std::stod, which throws on an empty string, so a line without a
    // text control ends the test there.
    return "";
}

// One walk through the program: the constructor starts it, SetUp fills the pointers in the order
// the steps create the objects, and the destructor ends whatever still runs. The raw pointers are
// only borrowed; nothing here deletes the crystal, pattern or optimizer.
struct Road {
    Road()
    {
        // The about box opens during the start, so its answer must be in place before
        // StartApplication is called.
        ScriptedPrompts prompts;
        prompts.ExpectMessage(
            "Orrery: Skyloom v1.2\n\nSolves crystal structures from diffraction data by global "
            "optimization in direct space.",
            "About Orrery", wxOK);
        frame = StartApplication();
        alive = frame;
    }
    ~Road()
    {
        // A failed assertion can leave a test in the middle of a run. The run is stopped and
        // waited for before the frame goes, since its thread works on objects the windows show.
        // After a test that closed the program itself, this block is skipped.
        if (alive) {
            ActiveRuns().RequestStopAll();
            OptimTest::WaitForRunsToEnd();
            alive->Destroy();
        }
        // wxWidgets deletes top-level windows some time after Destroy, so events are pumped once
        // more to let that happen.
        GuiTest::Pump();
    }
    void MainCommand(int id) { GuiTest::SendCommand(frame, wxEVT_MENU, id); }

    // Load, pattern, optimizer: steps 2 to 4.
    void SetUp()
    {
        {
            ScriptedPrompts prompts;
            prompts.ExpectFilePath("Choose File :", "*.xml", SaveFile, OpenStyle);
            MainCommand(ID_MAIN_MENU_LOAD);
        }
        // A failed ASSERT leaves only SetUp, not the test that called it. Callers therefore wrap
        // the call in ASSERT_NO_FATAL_FAILURE, or they would go on with null pointers.
        ASSERT_EQ(made.crystals.Count(), 1);
        crystal = made.crystals.Created().front();
        ASSERT_EQ(crystal->GetName(), "PbSO4");

        MainCommand(ID_MAIN_MENU_NEW_POWDER_PATTERN);
        ASSERT_EQ(made.patterns.Count(), 1);
        pattern = made.patterns.Created().front();
        wxWindow* patternWindow = WindowOf(*pattern);
        ASSERT_NE(patternWindow, nullptr);
        {
            ScriptedPrompts prompts;
            prompts.ExpectText("new Wavelength:", "Enter new Wavelength (Angstroems)", "1", "1.5406")
                .ExpectFilePath("Choose a file", "*.*", PatternFile, OpenStyle);
            const std::vector<std::string> crystals = Entries(CrystalRegistry(), "Crystal:");
            // The position is searched for, as the registry may hold other crystals. The loop has
            // no end check and relies on PbSO4 being registered, which the assertions on the
            // loaded crystal establish.
            int index = 0;
            while (crystals[std::size_t(index)] != "Crystal:PbSO4") ++index;
            prompts.ExpectChoice("Choose a Crystal Structure:", "Choose", crystals, index);
            // The three commands run in the order their answers were scripted: the wavelength, the
            // pattern file, the crystal. The third radiation entry is the one that asks for a
            // wavelength.
            GuiTest::SendCommand(patternWindow, wxEVT_MENU, ID_POWDER_MENU_RADIATION_FIRST + 2);
            GuiTest::SendCommand(patternWindow, wxEVT_MENU, ID_POWDER_MENU_IMPORT_2THETA_OBS);
            GuiTest::SendCommand(patternWindow, wxEVT_MENU, ID_POWDER_MENU_ADD_PHASE);
        }
        ASSERT_EQ(pattern->GetPointCount(), 2501);
        EXPECT_EQ(pattern->GetWavelength(), 1.5406f);

        MainCommand(ID_MAIN_MENU_NEW_MONTE_CARLO);
        ASSERT_EQ(made.optimizers.Count(), 1);
        optimizer = dynamic_cast<MonteCarloObj*>(made.optimizers.Created().front());
        window = dynamic_cast<WXMonteCarloObj*>(optimizer->WXGetPeer());
        ASSERT_NE(window, nullptr);
        // Both objects must be in the optimizer before the cost function is chosen, because the
        // list offered below is made of entries from the crystal and from the pattern.
        OptimTest::AddObjectThroughChooser(window, *crystal);
        OptimTest::AddObjectThroughChooser(window, *pattern);
        {
            ScriptedPrompts prompts;
            // One entry comes from the crystal and four from the pattern, which still bears the
            // name "Change Me!". Index 2 picks its Best Rw, and the line that appears for it is
            // looked up next.
            prompts.ExpectChoice("Choose a new cost function", "Choose",
                                 {"PbSO4:BumpMergeCost()", "Change Me!:Best R", "Change Me!:Best Rw",
                                  "Change Me!:Best R, integrated", "Change Me!:Best Rw,integrated"},
                                 2);
            GuiTest::SendCommand(window, wxEVT_MENU, ID_MENU_ADD_COST_FUNCTION);
        }
        costLine = OptimTest::FieldOf(window, "Change Me!:Best Rw=");
        ASSERT_NE(costLine, nullptr);
        GuiTest::EnterText(TrialsField(), std::to_string(Budget));
    }
    WXField* TrialsField() const { return OptimTest::FieldOf(window, "Number of trials to go:"); }
    void Run() { GuiTest::SendCommand(window, wxEVT_MENU, ID_MENU_RUN_OPTIMIZATION); }

    // Far more trials than the observation takes: the run must still be going
    // when it is stopped, however fast a trial is.
    static constexpr long Budget = 1000000000;
    NewTopLevelObjects made;
    WXCrystMainFrame* frame = nullptr;
    // Turns null when the frame is destroyed, while `frame` keeps the old address. Check this one
    // before using the frame at a point where it may have closed.
    wxWeakRef<WXCrystMainFrame> alive;
    Crystal* crystal = nullptr;
    PowderPattern* pattern = nullptr;
    MonteCarloObj* optimizer = nullptr;
    WXMonteCarloObj* window = nullptr;
    WXField* costLine = nullptr;
};

// The flag goes to Close: true is a close that no handler can veto, false is the ordinary one.
// Either way the frame must outlast the run, so both callers expect the same behaviour.
void TakeTheRoad(bool forceClose)
{
    Road road;
    // Only while no other thread prints: the capture's buffer is not shared safely.
    auto console = std::make_unique<ConsoleCapture>();
    ASSERT_NO_FATAL_FAILURE(road.SetUp());

    // Step 5: the fields follow the run.
    road.Run();
    // Holds each distinct count once, with the smallest in front. `costs` instead keeps the shown
    // costs in order, leaving out immediate repeats.
    std::set<long> trials;
    std::vector<double> costs;
    bool falling = true;
    bool disabled = false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Ends early once three trial counts, two costs and the disabled windows have been seen;
    // otherwise the deadline ends it and the expectations below tell what was lacking.
    while (Clock::now() < deadline && (trials.size() < 3 || costs.size() < 2 || !disabled)) {
        GuiTest::Pump(20);
        const long shownTrials = std::stol(GuiTest::FieldText(road.TrialsField()));
        // Compares with the smallest count so far: after 900 and 700, a shown 800 clears the flag.
        // An unchanged count passes and is not inserted twice.
        if (!trials.empty() && shownTrials > *trials.begin()) falling = false;
        trials.insert(shownTrials);
        const double cost = std::stod(ShownCost(road.costLine));
        // Exact comparison is right here, since the same shown text parses to the same double.
        if (costs.empty() || cost != costs.back()) {
            if (!costs.empty() && cost > costs.back()) falling = false;
            costs.push_back(cost);
        }
        // Set anew in each pass, so it tells the state at the last look and not whether the
        // windows were ever disabled.
        disabled = !WindowOf(*road.crystal)->IsEnabled() && !WindowOf(*road.pattern)->IsEnabled();
    }
    EXPECT_GE(trials.size(), 3u);
    // The start and at least one new best; how many distinct bests a run
    // shows depends on its clock-seeded random path.
    EXPECT_GE(costs.size(), 2u);
    EXPECT_TRUE(falling);
    EXPECT_TRUE(disabled);

    // Step 6: stop.
    GuiTest::SendCommand(road.window, wxEVT_MENU, ID_MENU_STOP_OPTIMIZATION);
    OptimTest::WaitForRunsToEnd();
    // Polled rather than checked once, because the windows may be enabled a little after the run
    // has ended.
    EXPECT_TRUE(GuiTest::WaitFor([&] {
        return WindowOf(*road.crystal)->IsEnabled() && WindowOf(*road.pattern)->IsEnabled();
    }));
    // A count strictly between 0 and the budget shows that the run did some work and was cut
    // short: 0 would mean it had used up its trials, the full budget that it had done none. The
    // second run is measured against it too.
    const long left = road.window->GetRunState()->LoadTrials();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, Road::Budget);
    road.window->ReadModel();
    EXPECT_EQ(GuiTest::FieldText(road.TrialsField()), std::to_string(left));
    // After the stop, the cell and scale parameters of all refined objects, nested ones included,
    // must be fixed. BelongsTo also accepts types derived from the two listed.
    for (const RefParType* type : {ParTypeUnitCell, ParTypeScaleFactor}) {
        for (RefinableObj* obj : road.optimizer->GetRecursiveRefinedObjects().Snapshot()) {
            for (long i = 0; i < obj->GetParameterCount(); ++i) {
                if (obj->GetPar(i).GetType()->BelongsTo(type)) {
                    EXPECT_TRUE(obj->GetPar(i).IsFixed()) << obj->GetPar(i).GetName();
                }
            }
        }
    }
    // The text is copied out before the capture is dropped, and the capture is dropped before the
    // second run starts a thread that prints.
    const std::string text = console->Text();
    console.reset();
    EXPECT_NE(text.find("\nEntering refinement thread \n\n"), std::string::npos);
    EXPECT_NE(text.find("\nExiting refinement thread \n\n"), std::string::npos);
    EXPECT_NE(text.find("Refinement Stopped"), std::string::npos);

    // Step 7: run again and close while it runs.
    road.Run();
    // A count below `left` shows that the second run carries on from where the first stopped and
    // is really working. Closing earlier might meet a run that has not begun.
    ASSERT_TRUE(GuiTest::WaitFor(
        [&] { return std::stol(GuiTest::FieldText(road.TrialsField())) < left; }, 60000));
    road.frame->Close(forceClose);
    // The frame is read right after Close, so the close must have been put off and the message set
    // at once.
    EXPECT_EQ(road.frame->GetStatusBar()->GetStatusText(0), "Stopping the optimization...");
    bool runsEndedFirst = true;
    const auto closeDeadline = Clock::now() + std::chrono::seconds(30);
    while (road.alive && Clock::now() < closeDeadline) {
        // Sampled before the pump and again after it. If runs were active both times and the frame
        // has gone, it closed too early. A run that ends within the same pump as the frame is
        // accepted.
        const bool running = !ActiveRuns().IsEmpty();
        GuiTest::Pump(5);
        if (!road.alive && running && !ActiveRuns().IsEmpty()) runsEndedFirst = false;
    }
    EXPECT_FALSE(road.alive);
    EXPECT_TRUE(runsEndedFirst);
    EXPECT_TRUE(ActiveRuns().IsEmpty());
}

} // namespace

TEST(SolutionRoad, RunStopRunAndExit)
{
    TakeTheRoad(true);
}

TEST(SolutionRoad, RunStopRunAndCloseTheWindow)
{
    TakeTheRoad(false);
}

// The plot opened before the run follows it, stays usable during it and
// shows the final pattern after the stop.
TEST(SolutionRoad, PlotFollowsTheRun)
{
    Road road;
    ASSERT_NO_FATAL_FAILURE(road.SetUp());
    road.frame->Move(50, 50);
    auto* patternWindow = dynamic_cast<WXPowderPattern*>(WindowOf(*road.pattern));
    ASSERT_NE(patternWindow, nullptr);
    GuiTest::SendCommand(patternWindow, wxEVT_MENU, ID_POWDER_MENU_GRAPH);
    auto* plot = dynamic_cast<WXPowderPatternGraph*>(patternWindow->GetGraph());
    ASSERT_NE(plot, nullptr);
    wxFrame* plotFrame = plot->GetFrame();
    // A set size gives the plot a known extent, on which the pixel counts below depend.
    plotFrame->SetSize(620, 50, 640, 480);
    GuiTest::Pump(50);
    const long before = plot->GetSnapshot()->generation;

    road.Run();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // Measures how long a single turn of the event loop takes. A redraw or a lock that held up the
    // interface during the run would show here as one long pump.
    auto longestPump = Clock::duration::zero();
    // Three newer generations are asked for, so a single redraw at the start of the run does not
    // pass as following it.
    while (Clock::now() < deadline && plot->GetSnapshot()->generation < before + 3) {
        const auto start = Clock::now();
        GuiTest::Pump(20);
        longestPump = std::max(longestPump, Clock::now() - start);
    }
    EXPECT_GE(plot->GetSnapshot()->generation, before + 3);
    EXPECT_LT(longestPump, std::chrono::seconds(2));

    const wxImage shot = GuiTest::SaveWindowShot(plotFrame, "powder-plot-during-run");
    ASSERT_TRUE(shot.IsOk());
    // The picture covers the whole frame, so the plot's place in it is the difference of the two
    // screen positions.
    const wxPoint origin = plot->GetScreenPosition() - plotFrame->GetScreenPosition();
    const wxSize size = plot->GetClientSize();
    // Leaves out the margin at the left, top and bottom, where axes and labels could add coloured
    // pixels; the right side has none. Hence the width loses one margin and the height two.
    const wxRect area(origin.x + PlotMargin, origin.y + PlotMargin, size.x - PlotMargin, size.y - 2 * PlotMargin);
    // Counts pixels in which red leads both other channels by 60, which greys never do. The next
    // line asks green and blue both to lead red, so cyan counts and pure blue does not.
    EXPECT_GE(CountPixels(shot, area, [](int r, int g, int b) { return r - std::max(g, b) >= 60; }), 200);
    EXPECT_GE(CountPixels(shot, area, [](int r, int g, int b) { return std::min(g, b) - r >= 60; }), 200);
    // All 100 pixels of this 10 by 10 square must be pure white, so no curve or text may reach the
    // top right corner.
    const wxRect corner(origin.x + size.x - 10, origin.y, 10, 10);
    EXPECT_EQ(CountPixels(shot, corner, [](int r, int g, int b) { return r == 255 && g == 255 && b == 255; }),
              100);

    // "&Update" during the run shows the whole pattern again.
    const wxPoint from(size.x / 3, size.y / 3), to(size.x / 2, size.y / 2);
    // A drag from a third to the middle of the plot, for instance from (200, 100) to (300, 150) at
    // 600 by 300. Made-up events carry no button state, so it is set by hand and cleared for the
    // release.
    for (auto [type, at, down] : {std::tuple{wxEVT_LEFT_DOWN, from, true}, {wxEVT_MOTION, from, true},
                                  {wxEVT_MOTION, to, true}, {wxEVT_LEFT_UP, to, false}}) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = down;
        plot->GetEventHandler()->ProcessEvent(event);
    }
    GuiTest::SendCommand(plot, wxEVT_MENU, ID_POWDER_GRAPH_MENU_UPDATE);
    // Holding one snapshot keeps the ranges and the data they are compared with together, even if
    // the run hands over a newer one meanwhile.
    const SnapshotPtr reset = plot->GetSnapshot();
    const PlotRanges full = FullRanges(*reset->obs, *reset->calc, *reset->axis);
    EXPECT_EQ(reset->ranges.first, full.first);
    EXPECT_EQ(reset->ranges.last, full.last);
    EXPECT_EQ(reset->ranges.iMax, full.iMax);

    GuiTest::SendCommand(road.window, wxEVT_MENU, ID_MENU_STOP_OPTIMIZATION);
    OptimTest::WaitForRunsToEnd();
    GuiTest::Pump(50);
    // The run's last hand-over comes before its components leave the
    // optimization (and their approximations): "&Update" shows the final
    // pattern.
    GuiTest::SendCommand(plot, wxEVT_MENU, ID_POWDER_GRAPH_MENU_UPDATE);
    const CrystVector<float>& calc = road.pattern->GetCalc();
    const SnapshotPtr last = plot->GetSnapshot();
    // Equal lengths are asserted first so that the index is valid in both. Using ASSERT inside the
    // loop stops at the first differing point instead of reporting thousands.
    ASSERT_EQ(last->calc->GetElementCount(), calc.GetElementCount());
    for (long i = 0; i < calc.GetElementCount(); ++i) ASSERT_EQ((*last->calc)(i), calc(i)) << i;
}
