/*
 * Gives a refinable object a window with a title, menus and option fields, and runs the menu
 * commands on the object. Reading copies model values into the children's caches under the guard;
 * writing the controls follows on the GUI thread, directly or through a posted event that ends in
 * RefreshControls. The sizer only places the children, while childList is how refreshes reach
 * them.
 */
#include "gui/WXRefinableObj.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldOption.h"
#include "gui/WindowIds.h"
#include "io/XMLCrystTag.h"
#include "refinable/RefinableObj.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include <fstream>
#include <sstream>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXRefinableObj, WXCrystObj)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXRefinableObj::OnRefreshRequestEvent)
    EVT_MENU(ID_MENU_SAVE_XML, WXRefinableObj::OnMenuSaveXML)
    EVT_MENU(ID_MENU_LOAD_XML, WXRefinableObj::OnMenuLoadXML)
    EVT_MENU(ID_MENU_FIX_ALL, WXRefinableObj::OnMenuFixAll)
    EVT_MENU(ID_MENU_UNFIX_ALL, WXRefinableObj::OnMenuUnfixAll)
    EVT_MENU(ID_MENU_RANDOMIZE, WXRefinableObj::OnMenuRandomize)
wxEND_EVENT_TABLE()

namespace {

void ShowFileError(wxWindow* parent, const std::string& message)
{
    CurrentPrompts().ShowMessage(parent, message, "Whooops", wxOK | wxICON_EXCLAMATION);
}

} // namespace

WXRefinableObj::WXRefinableObj(wxWindow* parent, RefinableObj* obj)
    : WXCrystObj(parent, wxHORIZONTAL, true), object(obj)
{
    titleField->ChangeLabel(obj->GetObjectType());
    titleField->Layout();
    // The new label may have changed the title's size, so the sizer is given the current size as
    // the minimum.
    childSizer->SetItemMinSize(titleField, titleField->GetSize());
    titleField->Layout();
    menuBar = new WXCrystMenuBar(this);
    childSizer->Add(menuBar);
    // A child added only to the sizer would be placed but not refreshed, so each one goes into
    // both.
    childList.Add(menuBar);
    for (long i = 0; i < obj->GetOptionCount(); ++i) {
        auto* field = new WXFieldOption(this, -1, &obj->GetOption(i));
        childSizer->Add(field);
        childList.Add(field);
    }
    // Inside a constructor the virtual call stops at this class, so derived windows have to read
    // their own fields after adding them.
    ReadModel();
    Layout();
}

WXRefinableObj::~WXRefinableObj()
{
    if (object->WXGetPeer() == static_cast<WindowPeer*>(this)) object->WXForgetPeer();
}

bool WXRefinableObj::Layout()
{
    if (menuBar != nullptr && childSizer != nullptr) {
        // The bar is laid out first because its resulting size becomes the minimum given to the
        // sizer.
        menuBar->Layout();
        childSizer->SetItemMinSize(menuBar, menuBar->GetSize());
    }
    return WXCrystObj::Layout();
}

void WXRefinableObj::ReadModel()
{
    {
        const DisplayCacheGuard guard;
        WXCrystObj::ReadModel();
    }
    // The guard's block is closed by now; the fields take the guard again when they refresh.
    RefreshNowOrPost();
}

void WXRefinableObj::RefreshControls()
{
    if (titleField != nullptr) {
        titleField->SetValue(object->GetName());
        titleField->RefreshControls();
    }
    WXCrystObj::RefreshControls();
}

bool WXRefinableObj::OnNameFieldEdited(int fieldId)
{
    if (fieldId != ID_TITLE_NAME_FIELD) return false;
    object->SetName(titleField->GetValue());
    return true;
}

void WXRefinableObj::OnRefreshRequest()
{
    RefreshControls();
}

void WXRefinableObj::OnRefreshRequestEvent(wxUpdateUIEvent&)
{
    OnRefreshRequest();
}

void WXRefinableObj::OnMenuFixAll(wxCommandEvent&)
{
    object->FixAllParameters();
    ReadModel();
}

void WXRefinableObj::OnMenuUnfixAll(wxCommandEvent&)
{
    object->UnfixAllParameters();
    ReadModel();
}

void WXRefinableObj::OnMenuRandomize(wxCommandEvent&)
{
    object->RandomizeConfiguration();
    object->Print();
    ReadModel();
}

void WXRefinableObj::OnMenuSaveXML(wxCommandEvent&)
{
    const auto path =
        CurrentPrompts().AskFilePath(this, "Choose a file", "*.xml", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!path) return;
    std::ofstream out(*path);
    if (out) {
        object->WriteXML(out, 0);
        // Closing flushes the buffer, so a write that fails only then, on a full disk for
        // instance, still reaches the check below.
        out.close();
    }
    if (!out) ShowFileError(this, "Cannot write the file " + *path);
}

void WXRefinableObj::OnMenuLoadXML(wxCommandEvent&)
{
    const auto path =
        CurrentPrompts().AskFilePath(this, "Choose a file", "*.xml", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    std::ifstream in(*path);
    if (!in) {
        ShowFileError(this, "Cannot read the file " + *path);
        return;
    }
    // Building the tag consumes the first tag of the file; ReadXML gets that tag and goes on
    // reading the stream behind it.
    const XMLCrystTag tag(in);
    std::stringstream own;
    // The object is written to memory just to learn its element name, which is then read back from
    // the first tag.
    object->WriteXML(own, 0);
    const XMLCrystTag ownTag(own);
    if (tag.GetName() != ownTag.GetName()) {
        ShowFileError(this, "The file " + *path + " holds a \"" + tag.GetName() +
                                "\" element, not a \"" + ownTag.GetName() + "\"");
        return;
    }
    object->ReadXML(in, tag);
}

} // namespace Tessera
