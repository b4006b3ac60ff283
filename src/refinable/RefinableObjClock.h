#pragma once
// Change stamps for lazy recomputation. Every input that can change carries a
// clock ticked on each change; every cached result carries a clock ticked when
// it is recomputed. All clocks draw from one process-wide counter, so any two
// ticks, on any objects and threads, are ordered.
#include <atomic>
#include <cstdint>

namespace Tessera {

// Only grows; stamp 0 is reserved for "never ticked".
inline constinit std::atomic<std::uint64_t> GlobalTickCounter{0};

class RefinableObjClock {
public:
    RefinableObjClock() = default;

    // One indivisible increment-and-read, so no two ticks share a stamp even
    // when the GUI and the optimization worker tick at the same time.
    void Tick() { stamp_ = GlobalTickCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Older than every ticked clock again.
    void Reset() { stamp_ = 0; }

    bool operator<(const RefinableObjClock& other) const { return stamp_ < other.stamp_; }
    bool operator>(const RefinableObjClock& other) const { return stamp_ > other.stamp_; }

    std::uint64_t Stamp() const { return stamp_; }

private:
    std::uint64_t stamp_ = 0;
};

// Test support: moves the counter forward to at least `value`, never back, so
// that a test can reach the 32-bit boundary of the stamp.
inline void MoveGlobalTickCounterForwardTo(std::uint64_t value)
{
    std::uint64_t current = GlobalTickCounter.load(std::memory_order_relaxed);
    while (current < value
           && !GlobalTickCounter.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}

} // namespace Tessera
