// A worker thread refreshes and disables windows only through posted calls,
// which find their window by serial and drop themselves once it is gone.
#include "TestObjectWindow.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/WXFieldOption.h"
#include "gui/WXFieldPar.h"
#include "gui/WXFieldRefPar.h"
#include "refinable/RefObjOpt.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <string>
#include <thread>

namespace {

// Changes a model on the test thread, calls the window from a worker that is joined at once, and
// only then pumps events. Between the join and the pump the request is still queued, which lets
// the tests check that nothing has changed yet, or delete the window first. The fixture holds
// three fields over a float, a refinable parameter and an option, and Shown() joins what they
// display into one string, such as "1.000000 2.000000 free 0".
struct WorkerFixture {
    WorkerFixture()
        : par("p", &parValue, 0, 10, Tessera::ParTypeRoot, 0, false, false, true, false, 1, 1)
    {
        option.Init(2, &optionName, optionChoices);
        plain = frame.window->AddField(
            new Tessera::WXFieldPar<float>(frame.window, "f:", -1, &plainValue, 80));
        parField = frame.window->AddField(new Tessera::WXFieldRefPar(frame.window, "p:", &par, 80));
        optionField = frame.window->AddField(new Tessera::WXFieldOption(frame.window, -1, &option));
        // This refresh runs on the GUI thread and is not counted as a request: the totals expected
        // later come from the worker's calls alone.
        frame.window->ReadModel();
    }
    void ChangeModel()
    {
        plainValue = 4;
        parValue = 5;
        par.SetFixed(true);
        option.SetChoice(1);
    }
    // Joining before returning means every call has been made while no event has been handled yet.
    // The depth check runs on the worker itself, after its last call, and shows that no guard was
    // left open.
    void ReadModelOnWorker(int times)
    {
        std::thread([this, times] {
            for (int i = 0; i < times; ++i) frame.window->ReadModel();
            EXPECT_EQ(Tessera::DisplayCacheGuard::Depth(), 0);
        }).join();
    }
    std::string Shown() const
    {
        const auto* choice = static_cast<wxChoice*>(GuiTest::FieldControl(optionField));
        return GuiTest::FieldText(plain) + " " + GuiTest::FieldText(parField) + " " +
               (static_cast<wxCheckBox*>(parField->FindWindow(Tessera::ID_REFPAR_REFINED_CHECKBOX))
                        ->GetValue()
                    ? "free"
                    : "fixed") +
               " " + std::to_string(choice->GetSelection());
    }

    inline static const std::string optionName = "Mode";
    inline static const std::string optionChoices[2] = {"one", "two"};
    // The values and the objects built on them are declared before the frame, so the frame with
    // its fields is destroyed first.
    float plainValue = 1;
    float parValue = 2;
    Tessera::RefinablePar par;
    Tessera::RefObjOpt option;
    TestFrame frame;
    wxWindow* plain;
    wxWindow* parField;
    wxWindow* optionField;
};

} // namespace

TEST(WorkerRefresh, ReadModelOnAWorkerPostsOneRequestPerCall)
{
    WorkerFixture f;
    const std::string before = "1.000000 2.000000 free 0";
    ASSERT_EQ(f.Shown(), before);
    f.ChangeModel();
    f.ReadModelOnWorker(1);
    EXPECT_EQ(f.Shown(), before);
    EXPECT_EQ(f.frame.window->RefreshRequests(), 0);
    ASSERT_TRUE(GuiTest::WaitFor([&] { return f.frame.window->RefreshRequests() == 1; }));
    EXPECT_EQ(f.Shown(), "4.000000 5.000000 fixed 1");

    f.ReadModelOnWorker(3);
    // One request came before and three are added, so 4 shows that requests are not merged; the
    // further pump shows that no fifth follows.
    ASSERT_TRUE(GuiTest::WaitFor([&] { return f.frame.window->RefreshRequests() == 4; }));
    GuiTest::Pump(20);
    EXPECT_EQ(f.frame.window->RefreshRequests(), 4);
}

TEST(WorkerRefresh, ARequestForADestroyedWindowIsDropped)
{
    WorkerFixture f;
    f.ChangeModel();
    f.ReadModelOnWorker(2);
    int reachedFrame = 0;
    f.frame.frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent&) { ++reachedFrame; },
                        Tessera::ID_REFRESH_REQUEST);
    // Both requests are still queued here. The handler bound on the frame would count one that
    // climbed to the parent instead of being dropped.
    delete f.frame.window;
    GuiTest::Pump(20);
    EXPECT_EQ(reachedFrame, 0);
}

namespace {

// An object window that binds no refresh request: its owner handles it.
class UnboundWindow : public Tessera::WXCrystObjBasic {
public:
    using WXCrystObjBasic::WXCrystObjBasic;
    // Both overrides stay empty because the test only watches which window the request reaches.
    void ReadModel() override {}
    void RefreshControls() override {}
};

} // namespace

TEST(WorkerRefresh, AnUnboundRequestClimbsToTheParent)
{
    TestFrame frame;
    auto* child = new UnboundWindow(frame.window);
    Tessera::PostRefreshRequest(child->GetSerial());
    ASSERT_TRUE(GuiTest::WaitFor([&] { return frame.window->RefreshRequests() == 1; }));
}

TEST(WorkerRefresh, EnableFromAWorkerActsOnlyAtThePumpAndNotOnceTheWindowIsGone)
{
    TestFrame frame;
    Tessera::WindowPeer* peer = frame.window;
    // Starts as true so that the false below must come from the call, which cannot report success
    // before the change has been made.
    bool returned = true;
    std::thread([&] { returned = peer->Enable(false); }).join();
    EXPECT_FALSE(returned);
    EXPECT_TRUE(frame.window->IsEnabled());
    ASSERT_TRUE(GuiTest::WaitFor([&] { return !frame.window->IsEnabled(); }));

    // Posted, then the window goes before the pump: the call finds nothing.
    std::thread([&] { peer->Enable(true); }).join();
    // From here on peer dangles and must not be used; the test passes if the pump handles the
    // queued call without reaching the deleted window.
    delete frame.window;
    GuiTest::Pump(20);
}
