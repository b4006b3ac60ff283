#pragma once
// Every object window gets a serial number at construction; a call posted to
// the GUI thread finds its window again by that number, or learns that it is
// gone. GUI thread only.
#include <cstdint>

namespace Tessera {

class WXCrystObjBasic;

// A new serial (never 0, never reused) under which `window` is found until
// ForgetLiveWindow.
std::uint64_t RegisterLiveWindow(WXCrystObjBasic* window);
void ForgetLiveWindow(std::uint64_t serial);
// The window, or null once its destructor has run.
WXCrystObjBasic* FindLiveWindow(std::uint64_t serial);

} // namespace Tessera
