#pragma once
// The GUI thread and the one way other threads reach it.
#include <functional>

namespace Tessera {

// True on the thread that runs the toolkit's event loop.
bool IsGuiThread();

// Runs `call` later on the GUI thread, from the event loop. Safe from any
// thread; the call is dropped when no application object exists. The call must
// find what it acts on again (a window by its LiveWindows serial): anything
// may be gone by the time it runs.
void PostToGui(std::function<void()> call);

// Replaces how PostToGui delivers (for tests) and returns the previous function.
using GuiPostFunction = void (*)(std::function<void()> call);
GuiPostFunction SetGuiPostFunction(GuiPostFunction function);

} // namespace Tessera
