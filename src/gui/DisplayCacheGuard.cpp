/*
 * A process-wide recursive lock paired with a per-thread count, so one thread may nest guards and
 * ask for its own depth.
 */
#include "gui/DisplayCacheGuard.h"

namespace Tessera {

namespace {

std::recursive_mutex& CacheMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

thread_local int depth = 0;

} // namespace

DisplayCacheGuard::DisplayCacheGuard() : lock_(CacheMutex())
{
    ++depth;
}

DisplayCacheGuard::~DisplayCacheGuard()
{
    --depth;
}

int DisplayCacheGuard::Depth()
{
    return depth;
}

} // namespace Tessera
