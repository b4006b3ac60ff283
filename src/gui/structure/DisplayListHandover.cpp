/*
 * Blocks a worker until the GUI side reports its numbered compile as done. Each hand-over has one
 * mutex for its view flag and two ticket counters, and RequestAndWait sleeps on a condition that
 * MarkCompiled, SetViewOpen(false) and SetClosing can each fulfil. The constructor and destructor
 * keep a process-wide set of live hand-overs, through which SetClosing reaches every waiter.
 */
#include "gui/structure/DisplayListHandover.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace Tessera {
namespace {

std::atomic<bool> programClosing{false};

// Every live hand-over, so that the closing flag can wake all their waiters.
struct HandoverSet {
    std::mutex mutex;
    std::set<DisplayListHandover*> members;
};

HandoverSet& LiveHandovers()
{
    static HandoverSet* set = new HandoverSet; // never destroyed: workers may outlive static teardown
    return *set;
}

} // namespace

DisplayListHandover::DisplayListHandover()
{
    HandoverSet& live = LiveHandovers();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.members.insert(this);
}

DisplayListHandover::~DisplayListHandover()
{
    HandoverSet& live = LiveHandovers();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.members.erase(this);
}

void DisplayListHandover::SetViewOpen(bool open)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        viewOpen_ = open;
    }
    // Opening the view ends no wait, so only closing needs to wake anyone.
    if (!open) changed_.notify_all();
}

bool DisplayListHandover::IsViewOpen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return viewOpen_;
}

bool DisplayListHandover::RequestAndWait(const std::function<void(Ticket)>& post)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!viewOpen_ || IsClosing()) return false;
    const Ticket ticket = ++requested_;
    // The mutex is held and not recursive, so post must only queue the request: calling back into
    // this hand-over would deadlock.
    post(ticket);
    changed_.wait(lock, [&] { return WaitIsOverLocked(ticket); });
    // A ticket compiled before the view closed still counts as success.
    return compiled_ >= ticket;
}

bool DisplayListHandover::WaitIsOverLocked(Ticket ticket) const
{
    // Tickets are compared by order: with 3 and 4 waiting, MarkCompiled(4) frees both.
    return compiled_ >= ticket || !viewOpen_ || IsClosing();
}

bool DisplayListHandover::AcceptsCompile() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return viewOpen_ && !IsClosing();
}

void DisplayListHandover::MarkCompiled(Ticket ticket)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The counter never goes back: after 5, a late 4 leaves it at 5.
        compiled_ = std::max(compiled_, ticket);
    }
    changed_.notify_all();
}

DisplayListHandover::Ticket DisplayListHandover::CompiledTicket() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return compiled_;
}

DisplayListHandover::Ticket DisplayListHandover::RequestedTicket() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
}

void DisplayListHandover::SetClosing()
{
    programClosing = true;
    HandoverSet& live = LiveHandovers();
    // Destructors need this lock too, so no hand-over can vanish during the loop.
    std::lock_guard<std::mutex> setLock(live.mutex);
    for (DisplayListHandover* handover : live.members) {
        // A waiter tests the flag under its hand-over's lock: taking that lock
        // once here means it is either waiting already or sees the flag.
        { std::lock_guard<std::mutex> lock(handover->mutex_); }
        handover->changed_.notify_all();
    }
}

bool DisplayListHandover::IsClosing()
{
    return programClosing;
}

void DisplayListHandover::ClearClosingForTest()
{
    programClosing = false;
}

} // namespace Tessera
