#pragma once
// Driving windows from the window tests: pumping the event loop, sending
// commands and text the way the toolkit delivers them, and real typing.
#include <wx/event.h>

#include <functional>
#include <string>

class wxWindow;

namespace GuiTest {

// Runs the toolkit's events (posted calls, idle, deferred deletions) for `ms`
// milliseconds, at least once.
void Pump(int ms = 0);
// Pumps until `done` holds or `ms` milliseconds pass; returns whether it held.
bool WaitFor(const std::function<bool()>& done, int ms = 2000);

// Sends a command event of `type` and `id` from `window` through the toolkit's
// exception-guarded dispatch (an exception reaches the application's handler);
// it climbs the parent chain when unhandled.
void SendCommand(wxWindow* window, wxEventType type, int id);

// Replaces the text of the field's text control (ChangeValue), then sends the
// control's text-updated event and, when `pressEnter`, its text-enter event.
void EnterText(wxWindow* field, const std::string& text, bool pressEnter = true);

// Types `text` into `control` with simulated key presses ('\n' is Enter): the
// pointer moves over the control, which gets the focus first.
void TypeKeys(wxWindow* control, const std::string& text);

// The field's text control (the child with id ID_FIELD_CONTROL).
wxWindow* FieldControl(wxWindow* field);
// Its text.
std::string FieldText(wxWindow* field);

} // namespace GuiTest
