/*
 * Builds the nested windows of a crystalline phase and writes their edits to the model. The phase
 * window holds the crystal button, the profile row, the temperature factor and the texture window,
 * which in turn holds the window of the texture phases. Refreshes travel down through the child
 * lists, while layout travels up: a row that changes size lays its parent out again. Fields are
 * found by the address of the value they edit, so a value without a registered parameter gets no
 * field.
 */
#include "gui/data/WXPowderPatternDiffraction.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/PendingInput.h"
#include "gui/RowLayout.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXField.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WindowIds.h"
#include "gui/data/CommandGuard.h"
#include "gui/data/TextFileSave.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "diffraction/TextureMarchDollase.h"
#include "model/Crystal.h"

#include <wx/sizer.h>

namespace Tessera {

// Refresh requests are handled here for this window alone instead of climbing to the pattern
// window. The collapse button has no entry, so its event does climb.
wxBEGIN_EVENT_TABLE(WXPowderPatternDiffraction, wxWindow)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXPowderPatternDiffraction::OnRefreshRequestEvent)
    EVT_BUTTON(ID_PHASE_CHOOSE_CRYSTAL, WXPowderPatternDiffraction::OnChooseCrystal)
    EVT_MENU(ID_PHASE_MENU_SAVE_HKL_FCALC, WXPowderPatternDiffraction::OnMenuWriteHklFcalc)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(WXTextureMarchDollase, wxWindow)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXTextureMarchDollase::OnRefreshRequestEvent)
    EVT_MENU(ID_TEXTURE_MENU_ADD_PHASE, WXTextureMarchDollase::OnMenuAddPhase)
wxEND_EVENT_TABLE()

WXPowderPatternDiffraction::WXPowderPatternDiffraction(wxWindow* parent, PowderPatternDiffraction* phase)
    : WXRefinableObj(parent, phase), phase_(phase)
{
    titleField->SetForegroundColour(wxColour(0, 255, 0));
    menuBar->AddPopupMenu("Object", ID_PHASE_MENU_OBJECT);
    menuBar->AddPopupItem(ID_PHASE_MENU_OBJECT, ID_PHASE_MENU_SAVE_HKL_FCALC, "Save HKL Fcalc", "");

    crystalField_ = new WXFieldChoice(this, ID_PHASE_CHOOSE_CRYSTAL, "Crystal:", 300);
    childSizer->Add(crystalField_);
    childList.Add(crystalField_);
    AddProfileFields();
    // The parameter makes its own window here, unlike the profile values, which get a
    // WXFieldRefPar. If either the parameter or its window is missing, the phase window simply
    // goes without the field.
    if (RefinablePar* biso = phase->GetPar(phase->GetGlobalBisoAddress())) {
        if (auto* field = dynamic_cast<WXCrystObjBasic*>(biso->WXCreate(this))) {
            childSizer->Add(field);
            childList.Add(field);
        }
    }
    auto* texture = new WXTextureMarchDollase(this, &phase->GetTexture());
    childSizer->Add(texture);
    childList.Add(texture);
    // Comes after the last child is added, so this one call fills the texture window as well; that
    // window's constructor does not read the model itself.
    ReadModel();
    Layout();
}

// The fields share one horizontal row in childSizer but enter childList one by one, because the
// list refreshes fields and the row only places them.
void WXPowderPatternDiffraction::AddProfileFields()
{
    struct ProfileField {
        const char* label;
        const float* value;
        int width;
    };
    const ProfileField fields[] = {
        {"U:", phase_->GetProfileUAddress(), 90},  {"V:", phase_->GetProfileVAddress(), 90},
        {"W:", phase_->GetProfileWAddress(), 90},  {"Eta0:", phase_->GetEta0Address(), 50},
        {"Eta1:", phase_->GetEta1Address(), 50},
    };
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const ProfileField& profile : fields) {
        RefinablePar* par = phase_->GetPar(profile.value);
        if (par == nullptr) continue;
        auto* field = new WXFieldRefPar(this, profile.label, par, profile.width);
        row->Add(field);
        childList.Add(field);
    }
    childSizer->Add(row);
}

void WXPowderPatternDiffraction::RefreshControls()
{
    // The pointer is null until the constructor has made the button, so a refresh arriving earlier
    // passes by. Without a crystal the button keeps the text it had.
    if (crystalField_ != nullptr && phase_->HasAttachedCrystal())
        crystalField_->SetValue(phase_->GetAttachedCrystal().GetName());
    WXRefinableObj::RefreshControls();
}

void WXPowderPatternDiffraction::OnChooseCrystal(wxCommandEvent&)
{
    CommitPendingInput();
    int index = 0;
    Crystal* crystal = ChooseFromRegistry(CrystalRegistry(), this, "Choose a Crystal Structure:", index);
    if (crystal == nullptr) return;
    // The window is read again only if the crystal was really attached; a cancelled choice has
    // already returned above.
    if (RunGuarded(this, [&] { phase_->AttachCrystal(*crystal); })) ReadModel();
}

void WXPowderPatternDiffraction::OnMenuWriteHklFcalc(wxCommandEvent&)
{
    CommitPendingInput();
    SaveTextFile(this, "Choose a file to save to",
                 [this](std::ostream& out) { phase_->PrintReflectionList(out); });
}

WXTextureMarchDollase::WXTextureMarchDollase(wxWindow* parent, TextureMarchDollase* texture)
    : WXRefinableObj(parent, texture), texture_(texture)
{
    menuBar->AddPopupMenu("Phases", ID_TEXTURE_MENU_PHASES);
    menuBar->AddPopupItem(ID_TEXTURE_MENU_PHASES, ID_TEXTURE_MENU_ADD_PHASE, "Add Phase", "");
    if (auto* phases = dynamic_cast<WXCrystObjBasic*>(texture->GetPhases().WXCreate(this))) {
        childSizer->Add(phases);
        childList.Add(phases);
    }
    Layout();
}

void WXTextureMarchDollase::OnMenuAddPhase(wxCommandEvent&)
{
    // A new texture phase starts from these fixed values, and the user edits them afterwards in
    // its row.
    RunGuarded(this, [this] { texture_->AddTexturePhase(0, 1, 1, 0, 0); });
}

// The five values live in the phase, but their parameters are registered with the texture, so both
// are needed: addresses come from the first and are looked up in the second.
WXTexturePhaseMarchDollase::WXTexturePhaseMarchDollase(wxWindow* parent, TexturePhaseMarchDollase* phase,
                                                       TextureMarchDollase* texture)
    : WXCrystObjBasic(parent), phase_(phase), sizer_(new wxBoxSizer(wxHORIZONTAL))
{
    texture->Print();
    const std::pair<const char*, const float*> values[] = {
        {"fraction", &phase->fraction}, {"March Coeff.", &phase->marchCoeff},
        {"H", &phase->h},               {"K", &phase->k},
        {"L", &phase->l},
    };
    for (const auto& [label, value] : values) {
        RefinablePar* par = texture->GetPar(value);
        if (par == nullptr) continue;
        auto* field = new WXFieldRefPar(this, label, par, 50);
        sizer_->Add(field);
        childList_.Add(field);
    }
    SetSizer(sizer_);
    ReadModel();
    Layout();
}

WXTexturePhaseMarchDollase::~WXTexturePhaseMarchDollase()
{
    // Clears the phase's link to this window, so the phase must still exist when its row is
    // destroyed.
    phase_->WXForgetPeer();
}

void WXTexturePhaseMarchDollase::ReadModel()
{
    childList_.ReadModel();
}

void WXTexturePhaseMarchDollase::RefreshControls()
{
    childList_.RefreshControls();
}

// Fitting the row can call this method again through size events. The nested call returns true at
// once, and the outer call finishes the work; without the flag the two would recurse.
bool WXTexturePhaseMarchDollase::Layout()
{
    if (inLayout_) return true;
    inLayout_ = true;
    LayOutRowAndParent(*this, *sizer_, childList_, parentWindow);
    // Qualified on purpose: an unqualified call would come back to this override, and the flag
    // would turn it into a no-op.
    wxWindow::Layout();
    inLayout_ = false;
    return true;
}

} // namespace Tessera
