// An exception thrown by an event handler reaches the application's handler,
// which shows it; the program goes on.
#include "TestObjectWindow.h"

#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

bool SaveNothing()
{
    return true;
}

struct ThrowCase {
    std::function<void()> raise;
    std::string message;
};

} // namespace

TEST(ReportCaughtException, AHandlerErrorShowsWhooopsWithItsMessage)
{
    const ScopedSaveFunction noSave(&SaveNothing); // the library error would save everything
    const ThrowCase cases[] = {
        {[] { throw Tessera::TesseraException("abc"); }, "abc"},
        {[] { throw std::runtime_error("bad thing"); }, "bad thing"},
        {[] { throw 0; }, "internal error 0"},
        {[] { throw 'x'; }, "unknown error"},
    };
    for (const ThrowCase& c : cases) {
        TestFrame frame;
        frame.window->Bind(wxEVT_MENU, [&c](wxCommandEvent&) { c.raise(); }, 500);
        ScriptedPrompts prompts;
        prompts.ExpectMessage(c.message, "Whooops");
        ConsoleCapture console;
        GuiTest::SendCommand(frame.window, wxEVT_MENU, 500);
        EXPECT_NE(console.Text().find(c.message), std::string::npos) << console.Text();
    }
}
