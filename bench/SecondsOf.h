#pragma once
// Wall-clock seconds that one call of `work` takes, on the steady clock.
#include <chrono>

inline double SecondsOf(const auto& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
