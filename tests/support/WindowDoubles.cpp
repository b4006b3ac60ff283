/*
 * Keeps one event log for the whole process and the fake windows that write to it.
 * ScopedFieldDoubles points both field hooks at the two Make functions, whose windows tell their
 * parameter or option when they are destroyed.
 */
#include "support/WindowDoubles.h"

#include <utility>

namespace TestWindows {

std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

wxWindow* FakeParent()
{
    // The address of a static gives the same non-null pointer on each call, with no wxWindow
    // behind it.
    static char token = 0;
    return reinterpret_cast<wxWindow*>(&token);
}

FakeWindow::FakeWindow(std::string label, wxWindow* parent, std::function<void()> forgetPeer)
    : label_(std::move(label)), parent_(parent), forgetPeer_(std::move(forgetPeer))
{
}

FakeWindow::~FakeWindow()
{
    // Logged before the callback, so anything the callback records comes later. An empty callback
    // is skipped, as calling it would throw.
    Events().push_back("destroy " + label_);
    if (forgetPeer_) forgetPeer_();
}

Tessera::WindowPeer* MakeFakeParField(wxWindow* parent, const std::string& label,
                                      Tessera::RefinablePar* par, int width)
{
    // The window's label omits "field": "create field x width 50" is later matched by "destroy x".
    Events().push_back("create field " + label + " width " + std::to_string(width));
    return new FakeWindow(label, parent, [par] { par->WXForgetPeer(); });
}

Tessera::WindowPeer* MakeFakeOptionField(wxWindow* parent, int id, Tessera::RefObjOpt* option)
{
    Events().push_back("create option " + option->GetName() + " id " + std::to_string(id));
    return new FakeWindow(option->GetName(), parent, [option] { option->WXForgetPeer(); });
}

ScopedFieldDoubles::ScopedFieldDoubles()
    : savedPar_(Tessera::ParFieldWindowHook), savedOption_(Tessera::OptionFieldWindowHook)
{
    Tessera::ParFieldWindowHook = &MakeFakeParField;
    Tessera::OptionFieldWindowHook = &MakeFakeOptionField;
    Events().clear();
}

ScopedFieldDoubles::~ScopedFieldDoubles()
{
    Tessera::ParFieldWindowHook = savedPar_;
    Tessera::OptionFieldWindowHook = savedOption_;
}

} // namespace TestWindows
