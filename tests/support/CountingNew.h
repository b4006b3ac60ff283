#pragma once
// Replaces the global operator new and delete with versions that count every
// allocation, for the allocation tests. Include it in exactly one source file
// of a test program: a program has one global operator new.
#include <atomic>
#include <cstdlib>
#include <new>

namespace CountingNew {
inline std::atomic<long> allocations{0};
inline long Allocations() { return allocations.load(); }
} // namespace CountingNew

void* operator new(std::size_t size)
{
    CountingNew::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
