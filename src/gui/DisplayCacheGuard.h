#pragma once
// The cached values of the windows are written by ReadModel on whichever thread
// refreshes the model and read by RefreshControls on the GUI thread; this one
// process-wide lock orders them. Hold it only while copying values, never while
// waiting (a dialog, a display-list hand-over, a join).
#include <mutex>

namespace Tessera {

class DisplayCacheGuard {
public:
    DisplayCacheGuard();
    ~DisplayCacheGuard();
    DisplayCacheGuard(const DisplayCacheGuard&) = delete;
    DisplayCacheGuard& operator=(const DisplayCacheGuard&) = delete;

    // How many guards the calling thread holds; a thread about to wait for the
    // GUI thread checks that it holds none.
    static int Depth();

private:
    std::unique_lock<std::recursive_mutex> lock_;
};

} // namespace Tessera
