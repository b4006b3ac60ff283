#pragma once
// A row of buttons standing in for a menu bar inside an object window: each
// button pops its menu up at the button. The bar handles no menu command: a
// chosen item's command climbs to the owning window, which binds the item ids.
#include "gui/WXCrystObjBasic.h"
#include "vector/CrystVector.h"

#include <wx/menu.h>

#include <array>
#include <memory>
#include <string>

class wxBoxSizer;
class wxButton;

namespace Tessera {

class WXCrystMenuBar : public WXCrystObjBasic {
public:
    // `parent` is the owner, which receives the commands.
    explicit WXCrystMenuBar(wxWindow* parent);

    // Appends menu n (button id ID_MENUBAR_FIRST_BUTTON + n). Beyond 16 menus
    // a console line says so and nothing is added.
    void AddPopupMenu(const std::string& title, int menuId);
    // Appends an item to the first menu added with `menuId`; an unknown menu
    // id is reported on the console and ignored.
    void AddPopupItem(int menuId, int itemId, const std::string& text, const std::string& help,
                      bool checkable = false);

    void ReadModel() override {}
    void RefreshControls() override {}
    bool Layout() override;

    unsigned GetMenuCount() const { return count_; }
    // Menu n, or null.
    wxMenu* GetMenu(unsigned n) const { return n < count_ ? menus_[n].get() : nullptr; }

protected:
    void OnMenuButton(wxCommandEvent& event);

private:
    static constexpr unsigned capacity_ = 16;
    wxBoxSizer* rowSizer_ = nullptr;
    CrystVector<int> menuIds_;
    unsigned count_ = 0;
    std::array<std::unique_ptr<wxMenu>, capacity_> menus_;
    std::array<wxButton*, capacity_> buttons_{};

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
