/*
 * Lets other threads address a window by its serial instead of its pointer: the constructor
 * registers the serial, the destructor withdraws it, and posted calls look it up when they run on
 * the GUI thread.
 */
#include "gui/WXCrystObjBasic.h"

#include "gui/GuiThread.h"
#include "gui/LiveWindows.h"
#include "gui/WindowIds.h"

#include <wx/event.h>

namespace Tessera {

WXCrystObjBasic::WXCrystObjBasic(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"), parentWindow(parent),
      serial_(RegisterLiveWindow(this))
{
}

WXCrystObjBasic::~WXCrystObjBasic()
{
    ForgetLiveWindow(serial_);
}

bool WXCrystObjBasic::Enable(bool enable)
{
    if (IsGuiThread()) return wxWindow::Enable(enable);
    // The lambda captures the serial and not `this`, because the window may be destroyed before
    // the call runs.
    PostToGui([serial = serial_, enable] {
        if (WXCrystObjBasic* window = FindLiveWindow(serial)) window->wxWindow::Enable(enable);
    });
    return false;
}

void WXCrystObjBasic::ShowPopup(wxMenu* menu, const wxPoint& pos)
{
    PopupMenu(menu, pos);
}

void WXCrystObjBasic::RefreshNowOrPost()
{
    if (IsGuiThread())
        RefreshControls();
    else
        PostRefreshRequest(serial_);
}

void PostRefreshRequest(std::uint64_t serial)
{
    PostToGui([serial] {
        WXCrystObjBasic* window = FindLiveWindow(serial);
        if (window == nullptr) return;
        wxUpdateUIEvent request(ID_REFRESH_REQUEST);
        request.SetEventObject(window);
        // A wxUpdateUIEvent is a command event, so it climbs to the parent windows while
        // unhandled.
        window->HandleWindowEvent(request);
    });
}

} // namespace Tessera
