// The pattern window's plot: opening it once, its title, closing and
// reopening, the scale fits that act only on an open plot, tearing the window
// down with the plot open, and the curves handed over from other threads.
#include "PowderWindowFixture.h"

#include "diffraction/PowderPatternDiffraction.h"
#include "gui/PendingInput.h"
#include "gui/WXField.h"

#include <wx/app.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace PowderWindowTest;

namespace {

// Finds plots by looking at the direct children of the top-level windows. A destroyed frame can
// stay in that list until the event loop deletes it, so frames already being deleted are not
// counted.
std::vector<wxFrame*> PlotFrames()
{
    std::vector<wxFrame*> frames;
    for (wxWindow* top : wxTopLevelWindows) {
        for (wxWindow* child : top->GetChildren())
            if (dynamic_cast<Tessera::WXPowderPatternGraph*>(child) && !top->IsBeingDeleted())
                frames.push_back(dynamic_cast<wxFrame*>(top));
    }
    return frames;
}

// Clocks are compared through operator< alone: two are equal when neither is earlier than the
// other.
bool SameTime(const Tessera::RefinableObjClock& a, const Tessera::RefinableObjClock& b)
{
    return !(a < b) && !(b < a);
}

// Returns the first parameter whose name starts with "Scale_"; rfind with position 0 matches at
// the start only. The pointer refers to the pattern's own parameter, so it must not be deleted
// here, and null means that no such parameter exists.
Tessera::RefinablePar* ScaleOf(Tessera::PowderPattern& pattern)
{
    for (long i = 0; i < pattern.GetParameterCount(); ++i)
        if (pattern.GetPar(i).GetName().rfind("Scale_", 0) == 0) return &pattern.GetPar(i);
    return nullptr;
}

// Needs an open plot, since the graph pointer is used unchecked. A closed frame is destroyed later
// by the event loop, so events run until the window has dropped its pointer. A timeout is not
// reported here; callers that depend on it check GetGraph themselves.
void ClosePlot(Tessera::WXPowderPattern* window)
{
    window->GetGraph()->GetFrame()->Close(true);
    GuiTest::WaitFor([&] { return window->GetGraph() == nullptr; });
}

} // namespace

TEST_F(PowderWindow, ShowGraphOpensOnePlotThatFollowsTheName)
{
    pattern->SetName("quartz");
    Tessera::WXPowderPatternGraph* plot = OpenPlot();
    ASSERT_NE(plot, nullptr);
    // The same command again must keep the existing plot: the pointer is unchanged and one frame
    // is found.
    Command(Tessera::ID_POWDER_MENU_GRAPH);
    EXPECT_EQ(window->GetGraph(), plot);
    ASSERT_EQ(PlotFrames().size(), 1u);
    wxFrame* plotFrame = plot->GetFrame();
    EXPECT_EQ(plotFrame->GetTitle(), "quartz");
    EXPECT_EQ(plotFrame->GetParent(), window);
    ASSERT_NE(plotFrame->GetStatusBar(), nullptr);
    EXPECT_EQ(plotFrame->GetStatusBar()->GetFieldsCount(), 2);
    // Opening the plot has already handed curves over, so the generation is no longer that of an
    // empty snapshot.
    EXPECT_GE(plot->GetSnapshot()->generation, 1);

    GuiTest::EnterText(FieldLabelled(window, "PowderPattern"), "calcite");
    EXPECT_EQ(pattern->GetName(), "calcite");
    // Typing the name changes the pattern at once; the title is checked after this refresh has
    // carried the name to the plot frame.
    window->ReadModel();
    EXPECT_EQ(plotFrame->GetTitle(), "calcite");

    ClosePlot(window);
    EXPECT_EQ(window->GetGraph(), nullptr);
    EXPECT_NE(OpenPlot(), nullptr);
    EXPECT_EQ(PlotFrames().size(), 1u);
}

TEST_F(PowderWindow, FitScaleActsOnlyWithThePlotOpen)
{
    Tessera::PowderPatternDiffraction* phase = SimulateNaCl();
    ASSERT_NE(phase, nullptr);
    Tessera::RefinablePar* scale = ScaleOf(*pattern);
    ASSERT_NE(scale, nullptr);
    // The observed data become exactly three times the calculated ones, so the fit has a known
    // answer: a scale of 3 with an R factor of practically zero.
    CrystVector<float> obs = pattern->GetCalc();
    obs *= 3.0f;
    pattern->SetPowderPatternObs(obs);
    const float scaleBefore = scale->GetValue();
    const Tessera::RefinableObjClock calcClock = pattern->GetCalcClock();
    // With no plot open, both commands must leave the scale untouched and trigger no new
    // calculation, which the unchanged calculation clock shows.
    for (int id : {Tessera::ID_POWDER_MENU_FIT_SCALE_R, Tessera::ID_POWDER_MENU_FIT_SCALE_RW}) Command(id);
    EXPECT_EQ(scale->GetValue(), scaleBefore);
    EXPECT_TRUE(SameTime(calcClock, pattern->GetCalcClock()));

    Tessera::WXPowderPatternGraph* plot = OpenPlot();
    ASSERT_NE(plot, nullptr);
    // Remembered so that the growth of the generation proves that the fit handed new curves to the
    // plot, beyond changing the model.
    const long handOvers = plot->GetSnapshot()->generation;
    Command(Tessera::ID_POWDER_MENU_FIT_SCALE_R);
    EXPECT_NEAR(scale->GetValue(), 3.0f, 3e-5f);
    EXPECT_LT(pattern->R(), 1e-6f);
    EXPECT_GT(plot->GetSnapshot()->generation, handOvers);
    const CrystVector<float> shown = *plot->GetSnapshot()->calc;
    ASSERT_EQ(shown.GetElementCount(), pattern->GetCalc().GetElementCount());
    // The comparison is exact because the plot should hold the very values the pattern calculated,
    // not recomputed ones. The assertion stops at the first mismatch instead of reporting up to a
    // thousand.
    for (long i = 0; i < shown.GetElementCount(); ++i) ASSERT_EQ(shown(i), pattern->GetCalc()(i)) << i;
}

TEST_F(PowderWindow, WindowGoesFirstWithItsPlotOpen)
{
    ASSERT_NE(OpenPlot(), nullptr);
    // The plot's frame is a child of this window and has to go with it. Pumping lets pending
    // deletions finish before the check, and the pattern, which lives on until TearDown, must no
    // longer point to its destroyed window.
    window->Destroy();
    GuiTest::Pump();
    EXPECT_TRUE(PlotFrames().empty());
    EXPECT_EQ(pattern->WXGetPeer(), nullptr);
}

TEST_F(PowderWindow, ReadModelFromAnotherThreadLeavesTheControlsToTheGuiThread)
{
    wxWindow* zero = FieldLabelled(window, "2theta zero:");
    // The last argument leaves the text uncommitted, so the field is still the pending input when
    // the worker calls ReadModel.
    GuiTest::EnterText(zero, "0.01", false);
    ASSERT_EQ(Tessera::PendingInputField, zero);
    pattern->SetMaxSinThetaOvLambda(0.5f);
    std::thread worker([this] { window->ReadModel(); });
    // No events run between the start of the worker and the join, so the checks that follow see
    // the controls before the GUI thread has had a chance to update them. The old "10.000000" must
    // still be there, along with the half-typed "0.01".
    worker.join();
    EXPECT_EQ(Tessera::PendingInputField, zero);
    EXPECT_EQ(GuiTest::FieldText(zero), "0.01");
    EXPECT_EQ(FieldValue(window, "Max Sin(theta)/lambda:"), "10.000000");
    // Waiting runs the event loop, and only then does the new limit of 0.5 reach its field.
    EXPECT_TRUE(GuiTest::WaitFor([&] { return FieldValue(window, "Max Sin(theta)/lambda:") == "0.500000"; }));
    // Ends the pending input, which is state outside the fixture, before the field is destroyed.
    Tessera::CommitPendingInput();
}

TEST_F(PowderWindow, ReadModelDuringAnOptimizationComputesNothingOnTheGuiThread)
{
    Tessera::PowderPatternDiffraction* phase = SimulateNaCl();
    ASSERT_NE(phase, nullptr);
    Command(94);
    ASSERT_NE(OpenPlot(), nullptr);
    // The clocks are read after this call, so whatever entering the optimization does to them is
    // not mistaken for work done by ReadModel.
    pattern->EnterOptimization(false, false);
    const Tessera::RefinableObjClock calcClock = pattern->GetCalcClock();
    const Tessera::RefinableObjClock profileClock = phase->GetProfileClock();
    // Changes a setting the calculation depends on, to give ReadModel a reason to recompute.
    // During a run it must still leave both clocks alone.
    pattern->GetRadiation().SetTubeAlpha2Alpha1Ratio(1);
    window->ReadModel();
    EXPECT_TRUE(SameTime(calcClock, pattern->GetCalcClock()));
    EXPECT_TRUE(SameTime(profileClock, phase->GetProfileClock()));
    pattern->LeaveOptimization();
}

TEST_F(PowderWindow, CurvesHandedOverWhileThePlotOpensAndCloses)
{
    CrystVector<float> obs(100), calc(100);
    obs.Fill(2);
    calc.Fill(1);
    std::atomic<bool> done{false};
    // The vectors are filled before the thread starts and captured by reference; joining at the
    // end keeps them alive for as long as the worker reads them. Hand-overs can arrive with the
    // plot absent, opening, open or closing.
    std::thread worker([&] {
        for (int i = 0; i < 10000; ++i) window->HandCurvesToPlot(obs, calc, 0.1f, 0.01f);
        done = true;
    });
    // Twenty rounds of opening, pumping and closing run against the worker's 10000 hand-overs, to
    // give the two threads many chances to meet at awkward moments.
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(OpenPlot(), nullptr);
        GuiTest::Pump();
        ClosePlot(window);
    }
    worker.join();
    EXPECT_TRUE(done);
}
