#pragma once
// The base of every window that shows a model object, down to a single field.
// The refresh protocol: ReadModel copies model values into the window's cache
// (any thread, no control touched), RefreshControls writes what changed into
// the controls (GUI thread only).
#include "refinable/WindowPeer.h"

#include <wx/window.h>

#include <cstdint>

class wxMenu;

namespace Tessera {

class WXCrystObjBasic : public wxWindow, public WindowPeer {
public:
    explicit WXCrystObjBasic(wxWindow* parent);
    ~WXCrystObjBasic() override;
    WXCrystObjBasic(const WXCrystObjBasic&) = delete;
    WXCrystObjBasic& operator=(const WXCrystObjBasic&) = delete;

    // Copies the shown model values into the cache and marks what changed.
    void ReadModel() override = 0;
    // Writes the marked cached values into the controls. GUI thread only.
    virtual void RefreshControls() = 0;

    // Serves both the toolkit's Enable and the model's (around an optimization
    // run, called from the worker). On the GUI thread it acts at once; elsewhere
    // it posts the call, which acts only if the window still exists, and
    // returns false.
    bool Enable(bool enable = true) override;

    // Shows a pop-up menu at `pos` (client coordinates). A nested event loop
    // runs until the menu closes; tests replace it.
    virtual void ShowPopup(wxMenu* menu, const wxPoint& pos);

    // The LiveWindows serial of this window.
    std::uint64_t GetSerial() const { return serial_; }

protected:
    // For top object windows, after their ReadModel: RefreshControls at once on
    // the GUI thread, otherwise one posted refresh request (update-UI event
    // ID_REFRESH_REQUEST), which climbs to the nearest window binding it.
    void RefreshNowOrPost();

    wxWindow* parentWindow;
    // True when the cache holds something the controls do not show yet.
    // Written and read under DisplayCacheGuard.
    bool needsRefresh = true;

private:
    const std::uint64_t serial_;
};

// Sends the refresh request (update-UI event ID_REFRESH_REQUEST) to the window
// with this serial, later, on the GUI thread; nothing when it is gone by then.
void PostRefreshRequest(std::uint64_t serial);

} // namespace Tessera
