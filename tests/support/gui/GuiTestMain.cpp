// Test main of the window test programs. Listing the tests needs no display
// (ctest lists them at build time); running them starts the toolkit as the
// program does, turns toolkit asserts into test failures and, after each test,
// destroys leftover frames and puts the prompts and window hooks back.
// Toolkit asserts fail the test; toolkit log messages go to stderr.
#include "SuppressionLists.h"
#include "gui/GuiThread.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/ReportCaughtException.h"
#include "gui/WindowFactories.h"
#include "model/gl/GlutInit.h"
#include "support/ScratchDirectory.h"
#include "support/gui/GuiTestTools.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <clocale>
#include <iostream>
#include <vector>

// The system libraries behind the toolkit leak and (uninstrumented) look racy
// to the sanitizers; their lists are compiled in so every run uses them.
extern "C" const char* __lsan_default_suppressions()
{
    return LsanGuiSuppressions;
}

extern "C" const char* __tsan_default_suppressions()
{
    return TsanGuiSuppressions;
}

namespace {

class TestApp : public wxApp {
public:
    // The command line belongs to GoogleTest: no wxApp::OnInit.
    bool OnInit() override { return true; }
    bool OnExceptionInMainLoop() override
    {
        Tessera::ReportCaughtException(nullptr);
        return true;
    }
};

void FailOnToolkitAssert(const wxString& file, int line, const wxString& function,
                         const wxString& condition, const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "toolkit assert in " << function.utf8_str() << ": " << condition.utf8_str() << " "
        << message.utf8_str();
}

// After each test: no frame, pending field or replaced prompt or hook survives.
class CleanUpAfterEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const std::vector<wxWindow*> leftoverFrames(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        for (wxWindow* window : leftoverFrames) window->Destroy();
        GuiTest::Pump(10);
        if (Tessera::PendingInputField != nullptr) {
            std::cerr << test.test_suite_name() << "." << test.name()
                      << " left a pending input field" << std::endl;
            Tessera::PendingInputField = nullptr;
            leftovers = true;
        }
        Tessera::RestoreDefaultPrompts();
        Tessera::InstallWindowFactories();
    }
    bool leftovers = false;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    const ScratchDirectory scratch;
    if (!scratch.Ready()) return 2;

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::cerr << "cannot start the window toolkit (no display? run under xvfb-run)" << std::endl;
        return 2;
    }
    // GTK has set LC_ALL from the environment by now.
    std::setlocale(LC_NUMERIC, "C");
    Tessera::InitGlutOnce();
    wxInitAllImageHandlers();
    wxSetAssertHandler(&FailOnToolkitAssert);
    // Toolkit log messages go to stderr: a log dialog would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    Tessera::InstallWindowFactories();
    auto* cleanUp = new CleanUpAfterEachTest;
    ::testing::UnitTest::GetInstance()->listeners().Append(cleanUp);

    int result = RUN_ALL_TESTS();
    if (cleanUp->leftovers && result == 0) result = 1;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
