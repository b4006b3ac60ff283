#pragma once
// How a worker thread has a crystal view's display list compiled on the GUI
// thread and waits for it. One per crystal window, shared with every waiting
// worker so it outlives the window. Each request takes a ticket; the GUI side
// marks tickets compiled in order. A wait also ends when the view closes or
// the program is closing, so a compile that never comes never holds a worker.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Tessera {

class DisplayListHandover {
public:
    using Ticket = std::uint64_t;

    DisplayListHandover();
    ~DisplayListHandover();
    DisplayListHandover(const DisplayListHandover&) = delete;
    DisplayListHandover& operator=(const DisplayListHandover&) = delete;

    // GUI thread: the view opened or closed. Closing wakes every waiter.
    void SetViewOpen(bool open);
    bool IsViewOpen() const;

    // Worker: when the view is open and the program is not closing, takes the
    // next ticket and hands it to `post` (under the lock, so posts are queued
    // in ticket order), then waits until that ticket is compiled, the view
    // closes or the program is closing. Returns whether it was compiled.
    bool RequestAndWait(const std::function<void(Ticket)>& post);

    // GUI thread: whether a posted ticket should still be compiled (the view
    // is open and the program is not closing).
    bool AcceptsCompile() const;
    // GUI thread: the ticket's compile is done; wakes its waiter.
    void MarkCompiled(Ticket ticket);
    Ticket CompiledTicket() const;
    Ticket RequestedTicket() const;

    // Process-wide: the program is closing. Every present and later wait ends
    // at once, and later requests post nothing.
    static void SetClosing();
    static bool IsClosing();
    // Tests run many closings in one process.
    static void ClearClosingForTest();

private:
    bool WaitIsOverLocked(Ticket ticket) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Ticket requested_ = 0;
    Ticket compiled_ = 0;
    bool viewOpen_ = false;
};

} // namespace Tessera
