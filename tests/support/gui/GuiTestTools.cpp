/*
 * Gives window tests two kinds of input: events built here and handed straight to a window's
 * handlers, and simulated key presses that need the event loop to deliver them. Both timed loops
 * repeat one pumping step with a short sleep between rounds. The text helpers look the text
 * control up by its id under the given field, and a missing one is recorded as a test failure
 * instead of crashing the test.
 */
#include "support/gui/GuiTestTools.h"

#include "gui/WindowIds.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>

namespace GuiTest {

namespace {

// Native events come first, then the events posted while handling them, then idle work, where the
// toolkit also deletes objects whose destruction was deferred. Passing true lets a nested call
// return quietly instead of asserting.
void PumpOnce()
{
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

wxTextCtrl* TextControlOf(wxWindow* field)
{
    auto* control = dynamic_cast<wxTextCtrl*>(FieldControl(field));
    EXPECT_NE(control, nullptr) << "the field has no text control";
    return control;
}

} // namespace

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The time is checked after the round, so 0 ms still gives one round.
    do {
        PumpOnce();
        if (ms > 0) wxMilliSleep(1);
    } while (std::chrono::steady_clock::now() < end);
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the time limit, so one that came true in the last round still
    // counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        PumpOnce();
        wxMilliSleep(1);
    }
    return true;
}

void SendCommand(wxWindow* window, wxEventType type, int id)
{
    wxCommandEvent event(type, id);
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
}

void EnterText(wxWindow* field, const std::string& text, bool pressEnter)
{
    wxTextCtrl* control = TextControlOf(field);
    if (control == nullptr) return;
    // ChangeValue sends no event itself, so the one built below is not a duplicate.
    control->ChangeValue(wxString::FromUTF8(text));
    wxCommandEvent updated(wxEVT_TEXT, control->GetId());
    updated.SetEventObject(control);
    updated.SetString(control->GetValue());
    control->HandleWindowEvent(updated);
    if (!pressEnter) return;
    wxCommandEvent enter(wxEVT_TEXT_ENTER, control->GetId());
    enter.SetEventObject(control);
    enter.SetString(control->GetValue());
    control->HandleWindowEvent(enter);
}

void TypeKeys(wxWindow* control, const std::string& text)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(control->GetScreenPosition() + wxPoint(5, 5));
    Pump(20);
    control->SetFocus();
    // Simulated keys go to whatever has the focus; if it has not arrived after a second, typing
    // goes on regardless.
    WaitFor([control] { return wxWindow::FindFocus() == control; }, 1000);
    for (const char c : text) {
        if (c == '\n')
            simulator.Char(WXK_RETURN);
        else
            simulator.Text(std::string(1, c).c_str());
        Pump(10);
    }
    Pump(20);
}

wxWindow* FieldControl(wxWindow* field)
{
    return field->FindWindow(Tessera::ID_FIELD_CONTROL);
}

std::string FieldText(wxWindow* field)
{
    wxTextCtrl* control = TextControlOf(field);
    return control == nullptr ? std::string() : std::string(control->GetValue().utf8_str());
}

} // namespace GuiTest
