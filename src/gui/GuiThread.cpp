/*
 * Hands calls to the GUI thread through a replaceable delivery function, by default the
 * application's CallAfter.
 */
#include "gui/GuiThread.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>

namespace Tessera {

namespace {

void PostThroughApplication(std::function<void()> call)
{
    if (wxTheApp != nullptr) wxTheApp->CallAfter(std::move(call));
}

// Atomic because one thread may post while another swaps the function.
std::atomic<GuiPostFunction> postFunction{&PostThroughApplication};

} // namespace

bool IsGuiThread()
{
    return wxThread::IsMain();
}

void PostToGui(std::function<void()> call)
{
    postFunction.load()(std::move(call));
}

GuiPostFunction SetGuiPostFunction(GuiPostFunction function)
{
    return postFunction.exchange(function);
}

} // namespace Tessera
