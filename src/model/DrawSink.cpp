/*
 * Holds the one sink pointer, null at first, without owning it; callers can reinstall the returned
 * predecessor.
 */
#include "model/DrawSink.h"

namespace Tessera {
namespace {

DrawSink* installedSink = nullptr;

} // namespace

DrawSink* SetDrawSink(DrawSink* sink)
{
    DrawSink* previous = installedSink;
    installedSink = sink;
    return previous;
}

DrawSink* CurrentDrawSink() { return installedSink; }

} // namespace Tessera
