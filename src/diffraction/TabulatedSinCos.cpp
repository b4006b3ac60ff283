/*
 * Fills one shared table of cosine and sine pairs once, whichever thread asks first, and then
 * hands out a pointer to it.
 */
#include "diffraction/TabulatedSinCos.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>

namespace Tessera {
namespace {

CosSinPair table[TabulatedSinCosSize];
std::once_flag filled;
std::atomic<bool> ready{false};

} // namespace

void InitTabulatedSinCos()
{
    std::call_once(filled, [] {
        std::cout << "Init tabulated sin and cosine functions." << std::endl;
        for (int i = 0; i < TabulatedSinCosSize; ++i) {
            const float angle = static_cast<float>(i) / 1591.5494f;
            table[i] = {std::cos(angle), std::sin(angle)};
        }
        // The release pairs with the acquire load below, so a thread that reads true also sees the
        // filled table.
        ready.store(true, std::memory_order_release);
    });
}

bool TabulatedSinCosReady()
{
    return ready.load(std::memory_order_acquire);
}

const CosSinPair* TabulatedSinCos()
{
    return table;
}

} // namespace Tessera
