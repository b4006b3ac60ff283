/*
 * Shows a crystal's cell, space group, scattering powers and scatterers in one window and carries
 * out menu commands on the model. The constructor builds the menus and fields, then the two
 * registry windows, and ends with a first ReadModel and Layout. Later edits change the crystal
 * first, after which ReadModel brings the fields and the 3D display list up to date. Handlers that
 * ask the user something return without changing the model when an answer is missing.
 */
#include "gui/structure/WXCrystal.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WindowIds.h"
#include "gui/structure/DisplayListHandover.h"
#include "gui/structure/ParameterByValue.h"
#include "gui/structure/ShowWhooops.h"
#include "gui/structure/WXGLCrystalCanvas.h"
#include "model/Crystal.h"
#include "model/Scatterer.h"
#include "model/ScatteringPowerAtom.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace Tessera {

// A plain base table: every binding of this window is listed here, and
// nothing of the refinable-object window's table is inherited.
wxBEGIN_EVENT_TABLE(WXCrystal, wxWindow)
    EVT_BUTTON(ID_COLLAPSE_BUTTON, WXCrystal::OnCollapseButton)
    EVT_MENU(ID_CRYSTAL_MENU_SAVE_TEXT, WXCrystal::OnMenuWriteTextReport)
    EVT_MENU(ID_CRYSTAL_MENU_ADD_ANTIBUMP, WXCrystal::OnMenuAddAntibumpDistance)
    EVT_MENU(ID_MENU_FIX_ALL, WXCrystal::OnMenuFixAll)
    EVT_MENU(ID_MENU_UNFIX_ALL, WXCrystal::OnMenuUnfixAll)
    EVT_MENU(ID_MENU_RANDOMIZE, WXCrystal::OnMenuRandomize)
    EVT_MENU(ID_CRYSTAL_MENU_ADD_POWER_ATOM, WXCrystal::OnMenuNewScatteringPowerAtom)
    EVT_MENU(ID_CRYSTAL_MENU_REMOVE_POWER, WXCrystal::OnMenuDeleteScatteringPower)
    EVT_MENU_RANGE(ID_CRYSTAL_MENU_ADD_ATOM, ID_CRYSTAL_MENU_ADD_ICOSAHEDRON,
                   WXCrystal::OnMenuNewScatterer)
    EVT_MENU(ID_CRYSTAL_MENU_REMOVE_SCATTERER, WXCrystal::OnMenuDeleteScatterer)
    EVT_MENU(ID_CRYSTAL_MENU_DISPLAY_3D, WXCrystal::OnMenuOpen3DView)
    EVT_MENU(ID_MENU_SAVE_XML, WXCrystal::OnMenuSaveXML)
    EVT_MENU(ID_MENU_LOAD_XML, WXCrystal::OnMenuLoadXML)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXCrystal::OnRefreshRequestEvent)
    EVT_MENU(ID_CRYSTAL_MENU_SAVE_CIF, WXCrystal::OnMenuNoOp)
wxEND_EVENT_TABLE()

namespace {

// The registry's window as a child of the crystal window (null without a
// registry window hook).
WXCrystObjBasic* AsChildWindow(RegistryWindowPeer* peer)
{
    // The cast gives null for a window of another type too, so callers have one test for both
    // cases.
    return peer == nullptr ? nullptr : dynamic_cast<WXCrystObjBasic*>(peer->AsParent());
}

} // namespace

// Rows appear in the order they are added to childSizer: cell, space group, powers, scatterers.
// Each one also goes into childList, through which it is read and refreshed. A registry that
// yields no window is left out, and the rest still works.
WXCrystal::WXCrystal(wxWindow* parent, Crystal* crystal)
    : WXRefinableObj(parent, crystal), crystal_(crystal),
      handover_(std::make_shared<DisplayListHandover>())
{
    titleField->SetForegroundColour(wxColour(255, 0, 0));
    AddMenus();
    AddCellFields();
    // OnNameFieldEdited recognises this field by its ID.
    spaceGroupField_ = new WXFieldName(this, "SpaceGroup:", this, ID_CRYSTAL_SPACEGROUP, 50, true);
    childSizer->Add(spaceGroupField_);
    childList.Add(spaceGroupField_);
    // The registry windows lay this window out while it is being built: the
    // members above are set (or null) by then.
    WXCrystObjBasic* powers = AsChildWindow(crystal->GetScatteringPowerRegistry().WXCreate(this));
    if (powers != nullptr) {
        childSizer->Add(powers);
        childList.Add(powers);
        powerList_ = powers;
    }
    WXCrystObjBasic* scatterers = AsChildWindow(crystal->GetScattererRegistry().WXCreate(this));
    if (scatterers != nullptr) {
        childSizer->Add(scatterers);
        childList.Add(scatterers);
        scattererList_ = scatterers;
    }
    ReadModel();
    Layout();
}

// Each popup menu is added before its items, which refer to it by ID. An item acts only through
// the event table, so a new one needs an entry there as well.
void WXCrystal::AddMenus()
{
    menuBar->AddPopupMenu("Object", ID_CRYSTAL_MENU_OBJECT);
    menuBar->AddPopupItem(ID_CRYSTAL_MENU_OBJECT, ID_CRYSTAL_MENU_SAVE_TEXT, "Save (Text)", "");
    menuBar->AddPopupMenu("Parameters", ID_CRYSTAL_MENU_PARAMETERS);
    menuBar->AddPopupItem(ID_CRYSTAL_MENU_PARAMETERS, ID_CRYSTAL_MENU_ADD_ANTIBUMP,
                          "Add Antibump distance", "");
    menuBar->AddPopupItem(ID_CRYSTAL_MENU_PARAMETERS, ID_MENU_FIX_ALL, "Fix all", "");
    menuBar->AddPopupItem(ID_CRYSTAL_MENU_PARAMETERS, ID_MENU_UNFIX_ALL, "Unfix all", "");
    menuBar->AddPopupItem(ID_CRYSTAL_MENU_PARAMETERS, ID_MENU_RANDOMIZE, "Randomize Configuration", "");
    menuBar->AddPopupMenu("Scatterers", ID_CRYSTAL_MENU_SCATTERERS);
    // The IDs from Add Atom to Add Icosahedron reach one handler through an ID range in the event
    // table, so a new kind of scatterer needs an ID within that range. The other three items have
    // handlers of their own.
    static const std::pair<int, const char*> scattererItems[] = {
        {ID_CRYSTAL_MENU_ADD_POWER_ATOM, "Add Atomic Scattering Power"},
        {ID_CRYSTAL_MENU_REMOVE_POWER, "Remove Scattering Power"},
        {ID_CRYSTAL_MENU_ADD_ATOM, "Add Atom"},
        {ID_CRYSTAL_MENU_ADD_ZSCATTERER, "Add Z-Matrix Scatterer"},
        {ID_CRYSTAL_MENU_ADD_TETRAHEDRON, "Add Tetrahedron"},
        {ID_CRYSTAL_MENU_ADD_OCTAHEDRON, "Add Octahedron"},
        {ID_CRYSTAL_MENU_ADD_TRIANGLE_PLANE, "Add Triangle Plane"},
        {ID_CRYSTAL_MENU_ADD_SQUARE_PLANE, "Add Square Plane"},
        {ID_CRYSTAL_MENU_ADD_CUBE, "Add Cube"},
        {ID_CRYSTAL_MENU_ADD_ANTIPRISM_TETRAGONAL, "Add Antiprism Tetragonal"},
        {ID_CRYSTAL_MENU_ADD_PRISM_TRIGONAL, "Add Prism Trigonal"},
        {ID_CRYSTAL_MENU_ADD_ICOSAHEDRON, "Add Icosahedron"},
        {ID_CRYSTAL_MENU_REMOVE_SCATTERER, "Remove Scatterer"},
    };
    for (const auto& [id, text] : scattererItems)
        menuBar->AddPopupItem(ID_CRYSTAL_MENU_SCATTERERS, id, text, "");
    menuBar->AddPopupMenu("Display", ID_CRYSTAL_MENU_DISPLAY);
    menuBar->AddPopupItem(ID_CRYSTAL_MENU_DISPLAY, ID_CRYSTAL_MENU_DISPLAY_3D, "3D Display", "");
}

void WXCrystal::AddCellFields()
{
    // The labels must stay in the index order of GetCellValueRef, since i selects both the label
    // and the value.
    static const char* const labels[6] = {"a:", "b:", "c:", "alpha:", "beta:", "gamma:"};
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 6; ++i) {
        RefinablePar* par = ParameterHolding(*crystal_, crystal_->GetCellValueRef(i));
        // A cell value without a parameter gets no field, which is why the loop over cellFields_
        // tests for null.
        if (par == nullptr) continue;
        cellFields_[i] = new WXFieldRefPar(this, labels[i], par, 50);
        row->Add(cellFields_[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    row->Layout();
    // The row is only a sizer, so its fields enter childList one by one.
    childSizer->Add(row);
    for (WXFieldRefPar* field : cellFields_)
        if (field != nullptr) childList.Add(field);
}

void WXCrystal::ReadModel()
{
    WXRefinableObj::ReadModel();
    // Rebuilding here means that any change followed by ReadModel, such as a new space group, is
    // also passed on to the display list.
    RebuildCrystalDisplayList(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f);
}

void WXCrystal::RefreshControls()
{
    if (spaceGroupField_ != nullptr) spaceGroupField_->SetValue(crystal_->GetSpaceGroup().GetSymbol());
    // The title belongs to the window around the canvas, so the label is set on the parent; a
    // renamed crystal then shows its new name there too. There is nothing to set while
    // crystalView_ is null.
    if (crystalView_ != nullptr) crystalView_->GetParent()->SetLabel(crystal_->GetName());
    WXRefinableObj::RefreshControls();
}

bool WXCrystal::OnNameFieldEdited(int fieldId)
{
    // The base window gets the first chance to handle the edit. False at the end tells the caller
    // that the field is unknown here as well.
    if (WXRefinableObj::OnNameFieldEdited(fieldId)) return true;
    if (fieldId != ID_CRYSTAL_SPACEGROUP) return false;
    // Name, symbol and cell are copied first because Init rewrites the crystal they come from.
    const std::string name = crystal_->GetName();
    const std::string symbol = spaceGroupField_->GetValue();
    float cell[6];
    for (int i = 0; i < 6; ++i) cell[i] = crystal_->LatticePar(i);
    // An unreadable symbol keeps the group (the model says so on the status
    // bar); the refresh below then shows the old symbol again.
    crystal_->Init(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], symbol, name);
    // The old cell was handed over as it was, and the new group may demand relations it does not
    // meet, as a cubic one does with a = b = c. The constraint therefore follows Init, which sets
    // the group, and precedes ReadModel, which shows the resulting cell.
    crystal_->ConstrainLatticePar();
    ReadModel();
    Layout();
    return true;
}

void WXCrystal::OnMenuWriteTextReport(wxCommandEvent&)
{
    // Text still being typed into a field is committed first, so that the report includes it.
    CommitPendingInput();
    const auto path =
        CurrentPrompts().AskFilePath(this, "Choose a file", "*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!path) return;
    std::ofstream out(*path);
    if (out) {
        crystal_->PrintStructure(out);
        crystal_->PrintMinDistances(0.05f, out);
        // Closing flushes the buffer, so a write that fails only now, on a full disk for example,
        // still marks the stream. The test below then reports it just like a file that could not
        // be opened.
        out.close();
    }
    if (!out) ShowWhooops(this, "Cannot write the file " + *path);
}

void WXCrystal::OnMenuAddAntibumpDistance(wxCommandEvent&)
{
    CommitPendingInput();
    int index = 0;
    ObjRegistry<ScatteringPower>& powers = crystal_->GetScatteringPowerRegistry();
    ScatteringPower* first = ChooseFromRegistry(powers, this, "Atom type (ScatteringPower) #1", index);
    // Nothing is stored until both powers and the distance are known, so cancelling any of the
    // three steps leaves the crystal as it was. Nothing bars choosing the same power twice, which
    // sets the distance between atoms of one type.
    if (first == nullptr) return;
    ScatteringPower* second = ChooseFromRegistry(powers, this, "Atom type (ScatteringPower) #2", index);
    if (second == nullptr) return;
    const auto text = CurrentPrompts().AskText(this, "Antibump Distance",
                                               "Enter antibmup distance (<bond length) (Angstroems)", "1.2");
    if (!text) return;
    // strtod reads the leading number and ignores the rest: "1.2 A" gives 1.2, and text without a
    // number gives 0.
    crystal_->SetAntiBumpDistance(*first, *second, float(std::strtod(text->c_str(), nullptr)));
}

void WXCrystal::OnMenuNewScatteringPowerAtom(wxCommandEvent&)
{
    // No questions are asked: the power starts as hydrogen under a placeholder name, for the user
    // to edit afterwards.
    crystal_->AddScatteringPower(new ScatteringPowerAtom("Change me", "H", 1.0f));
    Layout();
}

void WXCrystal::OnMenuDeleteScatteringPower(wxCommandEvent&)
{
    // The text being edited may belong to the very power about to be removed, so it is committed
    // while its field still exists.
    CommitPendingInput();
    int index = 0;
    ScatteringPower* power = ChooseFromRegistry(crystal_->GetScatteringPowerRegistry(), this,
                                                "Choose Scattering Power to remove:", index);
    if (power == nullptr) return;
    // A power still in use is refused by the crystal, which says why.
    if (!crystal_->RemoveScatteringPower(power)) return;
    // Reached only after a successful removal: the remaining crystal is written to standard output
    // as XML.
    crystal_->WriteXML(std::cout, 0);
    Layout();
}

void WXCrystal::OnMenuDeleteScatterer(wxCommandEvent&)
{
    CommitPendingInput();
    int index = 0;
    Scatterer* scatterer = ChooseFromRegistry(crystal_->GetScattererRegistry(), this,
                                              "Select the Scatterer to remove:", index);
    if (scatterer == nullptr) return;
    // Unlike the removal of a power, this call has no result to test, so the XML output and the
    // new layout follow every choice. The pointer must not be used after it.
    crystal_->RemoveScatterer(scatterer);
    crystal_->WriteXML(std::cout, 0);
    Layout();
}

// The event table binds the CIF command here. Handling it without Skip ends its processing, so it
// does not climb to the parent windows.
void WXCrystal::OnMenuNoOp(wxCommandEvent&) {}

} // namespace Tessera
