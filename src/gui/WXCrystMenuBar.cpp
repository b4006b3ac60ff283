/*
 * Builds a row of buttons in which index n ties together a button, its menu and the id given for
 * that menu. A menu has to be added before its items, because an item finds its menu by that id. A
 * click turns the button id back into n and pops up the menu stored there.
 */
#include "gui/WXCrystMenuBar.h"

#include "gui/WindowIds.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <iostream>

namespace Tessera {

// Only the buttons of the first nine menus pop their menu up.
wxBEGIN_EVENT_TABLE(WXCrystMenuBar, wxWindow)
    EVT_COMMAND_RANGE(ID_MENUBAR_FIRST_BUTTON, ID_MENUBAR_FIRST_BUTTON + 8, wxEVT_BUTTON,
                      WXCrystMenuBar::OnMenuButton)
wxEND_EVENT_TABLE()

WXCrystMenuBar::WXCrystMenuBar(wxWindow* parent) : WXCrystObjBasic(parent), menuIds_(capacity_)
{
    rowSizer_ = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(rowSizer_);
    Layout();
}

void WXCrystMenuBar::AddPopupMenu(const std::string& title, int menuId)
{
    if (count_ == capacity_) {
        std::cout << "WXCrystMenuBar::AddPopupMenu(): no room for a menu beyond " << capacity_
                  << ", \"" << title << "\" not added" << std::endl;
        return;
    }
    const unsigned n = count_;
    // The menu is owned here, since a pop-up menu belongs to no toolkit menu bar that would delete
    // it; the button belongs to its parent window.
    menus_[n] = std::make_unique<wxMenu>(wxString::FromUTF8(title));
    buttons_[n] = new wxButton(this, ID_MENUBAR_FIRST_BUTTON + int(n), wxString::FromUTF8(title));
    rowSizer_->Add(buttons_[n]);
    count_ = n + 1;
    menuIds_(n) = menuId;
    Layout();
}

void WXCrystMenuBar::AddPopupItem(int menuId, int itemId, const std::string& text,
                                  const std::string& help, bool checkable)
{
    for (unsigned n = 0; n < count_; ++n) {
        if (menuIds_(n) != menuId) continue;
        menus_[n]->Append(itemId, wxString::FromUTF8(text), wxString::FromUTF8(help),
                          checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        return;
    }
    std::cout << "WXCrystMenuBar::AddPopupItem(): no menu with id " << menuId << ", item \"" << text
              << "\" not added" << std::endl;
}

bool WXCrystMenuBar::Layout()
{
    if (rowSizer_ == nullptr) return true;
    rowSizer_->Layout();
    rowSizer_->Fit(this);
    return wxWindow::Layout();
}

void WXCrystMenuBar::OnMenuButton(wxCommandEvent& event)
{
    const unsigned n = unsigned(event.GetId() - ID_MENUBAR_FIRST_BUTTON);
    if (n >= count_) return;
    // The button's position is relative to the bar, and the bar is also the window that pops the
    // menu up, so no conversion is needed.
    ShowPopup(menus_[n].get(), buttons_[n]->GetPosition());
}

} // namespace Tessera
