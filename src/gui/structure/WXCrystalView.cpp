// The crystal window's side of its 3-D view: opening and forgetting the view,
// the display-list lock, and the compile of the list, on the GUI thread or
// handed to it by a worker.
#include "gui/structure/WXCrystal.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/GuiThread.h"
#include "gui/LiveWindows.h"
#include "gui/PendingInput.h"
#include "gui/structure/DisplayListHandover.h"
#include "gui/structure/WXGLCrystalCanvas.h"
#include "model/Crystal.h"

#include <GL/gl.h>
#include <wx/frame.h>

#include <cassert>
#include <chrono>
#include <thread>

namespace Tessera {

std::atomic<bool> CrystalDisplayListReady{false};

namespace {

constexpr auto LockPollInterval = std::chrono::milliseconds(5);

} // namespace

WXCrystal::~WXCrystal()
{
    // The view's frame is a child of this window, but the toolkit would
    // destroy it only after this window's members are gone: its canvas must
    // still find a whole window when it forgets the view.
    if (crystalView_ != nullptr) delete crystalView_->GetParent();
    handover_->SetViewOpen(false);
}

unsigned int WXCrystal::LockDisplayList()
{
    while (displayListLocked_.exchange(true)) std::this_thread::sleep_for(LockPollInterval);
    return displayListName_;
}

void WXCrystal::UnlockDisplayList()
{
    displayListLocked_ = false;
}

bool WXCrystal::IsDisplayListLocked() const
{
    return displayListLocked_;
}

void WXCrystal::ForgetCrystalView()
{
    crystalView_ = nullptr;
    handover_->SetViewOpen(false);
}

void WXCrystal::OnMenuOpen3DView(wxCommandEvent&)
{
    if (crystalView_ != nullptr) return;
    auto* frame = new wxFrame(this, wxID_ANY, crystal_->GetName());
    crystalView_ = new WXGLCrystalCanvas(this, frame);
    handover_->SetViewOpen(true);
    frame->Show();
    RebuildCrystalDisplayList(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f);
}

void WXCrystal::RebuildCrystalDisplayList(bool onlyIndependent, float xMin, float xMax, float yMin,
                                          float yMax, float zMin, float zMax)
{
    if (!IsGuiThread()) {
        // The worker's box is not used: the view compiles with its own limits.
        RequestCompileAndWait();
        return;
    }
    // With no view there is no list, and a refresh (after a load, say) must
    // not take over the user's typing: nothing is committed then.
    if (crystalView_ == nullptr) return;
    CommitPendingInput();
    CompileDisplayList(onlyIndependent, xMin, xMax, yMin, yMax, zMin, zMax);
}

void WXCrystal::CompileDisplayList(bool onlyIndependent, float xMin, float xMax, float yMin,
                                   float yMax, float zMin, float zMax)
{
    LockDisplayList();
    // Without a context yet (the frame not shown) there is nothing to compile
    // into; the first paint draws an empty list.
    if (crystalView_->MakeContextCurrent()) {
        if (displayListName_ == 0) displayListName_ = glGenLists(1);
        glNewList(displayListName_, GL_COMPILE);
        glPushMatrix();
        crystal_->DrawOpenGL(onlyIndependent, xMin, xMax, yMin, yMax, zMin, zMax);
        glPopMatrix();
        glEndList();
    }
    CrystalDisplayListReady = true;
    UnlockDisplayList();
    crystalView_->PostPaintEvent();
}

void WXCrystal::RequestCompileAndWait()
{
    // The GUI thread takes the cache guard for the refresh it may be running:
    // holding it here while waiting for that thread would deadlock.
    assert(DisplayCacheGuard::Depth() == 0);
    // Lets a compile or replay in progress end first.
    LockDisplayList();
    UnlockDisplayList();
    CrystalDisplayListReady = false;
    // The hand-over stays alive while this thread waits, even if the window goes.
    const std::shared_ptr<DisplayListHandover> handover = handover_;
    handover->RequestAndWait([serial = GetSerial()](DisplayListHandover::Ticket ticket) {
        PostToGui([serial, ticket] {
            auto* window = dynamic_cast<WXCrystal*>(FindLiveWindow(serial));
            if (window == nullptr || window->crystalView_ == nullptr) return;
            DisplayListHandover& handover = *window->handover_;
            // Once the view closed or the program is closing, the worker may
            // have stopped waiting and be changing the model again.
            if (!handover.AcceptsCompile()) return;
            const DisplayLimits& limits = window->crystalView_->GetLimits();
            window->CompileDisplayList(false, limits.xMin, limits.xMax, limits.yMin, limits.yMax,
                                       limits.zMin, limits.zMax);
            handover.MarkCompiled(ticket);
        });
    });
}

} // namespace Tessera
