// An object deleted while its window is open takes the window down while the
// parameters and options the fields show still exist.
#include "TestObjectWindow.h"

#include "diffraction/Radiation.h"
#include "gui/WXFieldOption.h"
#include "gui/WXFieldRefPar.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/WindowShot.h"

#include <gtest/gtest.h>

namespace {

// The radiation's window: a field for its parameter and one per option, built
// directly (none becomes the parameter's or option's own window).
Tessera::WindowPeer* MakeRadiationWindow(wxWindow* parent, Tessera::Radiation* radiation)
{
    auto* window = new TestObjectWindow(parent);
    Tessera::RefinableObj* shown = radiation;
    window->onDestroy = [shown] { shown->WXForgetPeer(); };
    window->AddField(new Tessera::WXFieldRefPar(window, "Wavelength:", &radiation->GetPar(0), 60));
    for (long i = 0; i < radiation->GetOptionCount(); ++i)
        window->AddField(new Tessera::WXFieldOption(window, -1, &radiation->GetOption(i)));
    window->ReadModel();
    return window;
}

class ScopedRadiationWindows {
public:
    ScopedRadiationWindows() : saved_(Tessera::RadiationWindowHook)
    {
        Tessera::RadiationWindowHook = &MakeRadiationWindow;
    }
    ~ScopedRadiationWindows() { Tessera::RadiationWindowHook = saved_; }

private:
    Tessera::RadiationWindowFactory saved_;
};

} // namespace

TEST(ObjectWindowDestruction, DeletingAShownRadiationTakesItsWindowFirst)
{
    const ScopedRadiationWindows hook;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "radiation");
    frame->Show();
    auto* radiation = new Tessera::Radiation;
    Tessera::WindowPeer* window = radiation->WXCreate(frame);
    ASSERT_NE(window, nullptr);
    frame->SetSize(300, 0, 360, 140);
    GuiTest::SaveWindowShot(frame, "radiation-fields");
    delete radiation; // the fields' destructors read the parameter and options
    EXPECT_TRUE(frame->GetChildren().IsEmpty());
    frame->Destroy();
    GuiTest::Pump();
}
