/*
 * Shows one Z-matrix row on a single line and lets the user pick another scattering power for it.
 * The constructor adds as many parameter fields as the row's position allows. Updating takes two
 * steps: ReadModel fetches the children's values, then RefreshControls displays them together with
 * the name and the power's name. Choosing a power changes the row first and then runs both steps.
 */
#include "gui/structure/WXZAtom.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/DisplayCacheGuard.h"
#include "gui/PendingInput.h"
#include "gui/RowLayout.h"
#include "gui/WXField.h"
#include "gui/WXFieldRefPar.h"
#include "gui/structure/ParameterByValue.h"
#include "model/Crystal.h"
#include "model/ScatteringPower.h"
#include "model/ZScatterer.h"

#include <wx/sizer.h>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXZAtom, wxWindow)
    EVT_BUTTON(ID_ZATOM_SCATTERING_POWER, WXZAtom::OnChooseScatteringPower)
wxEND_EVENT_TABLE()

WXZAtom::WXZAtom(wxWindow* parent, ZAtom* row)
    : WXCrystObjBasic(parent), row_(row), rowSizer_(new wxBoxSizer(wxHORIZONTAL))
{
    nameField_ = new WXFieldString(this, row->GetNameRef(), ID_ZATOM_NAME, 80, true);
    rowSizer_->Add(nameField_);
    powerButton_ = new WXFieldChoice(this, ID_ZATOM_SCATTERING_POWER, "Type:", 60);
    rowSizer_->Add(powerButton_);
    childList_.Add(powerButton_);

    // The reference rows as named now; the labels are not rebuilt on a rename.
    ZScatterer& molecule = row->GetOwner();
    const ObjRegistry<ZAtom>& rows = molecule.GetZAtomRegistry();
    // The position decides how many fields follow: row 0 gets none, row 1 a bond, row 2 a bond and
    // an angle, and row 3 onwards all three.
    const long index = rows.IndexOf(row);
    static const char* const kinds[3] = {"Bond(w/", "Angle(w/", "DihedralAngle(w/"};
    const int references[3] = {row->GetBondAtom(), row->GetAngleAtom(), row->GetDihedAtom()};
    const float* const values[3] = {row->GetBondLengthAddress(), row->GetAngleAddress(),
                                    row->GetDihedAngAddress()};
    // Only the references the row's place uses, which name earlier rows.
    for (int i = 0; i < 3 && i < index; ++i) {
        const std::string label = kinds[i] + rows.Get(references[i])->GetName() + ")";
        parameterFields_[i] = new WXFieldRefPar(this, label, ParameterHolding(molecule, *values[i]), 50);
        rowSizer_->Add(parameterFields_[i]);
        childList_.Add(parameterFields_[i]);
    }
    SetSizer(rowSizer_);
    ReadModel();
    Layout();
}

WXZAtom::~WXZAtom()
{
    // The row may have been given another window meanwhile, and that registration must survive.
    // The cast makes both sides WindowPeer pointers before they are compared.
    if (row_->WXGetPeer() == static_cast<WindowPeer*>(this)) row_->WXForgetPeer();
}

bool WXZAtom::Layout()
{
    // Laying out the parent can lead back here; the flag ends that nested call at once, so the
    // climb does not recurse without end.
    if (inLayout_) return true;
    inLayout_ = true;
    LayOutRowAndParent(*this, *rowSizer_, childList_, parentWindow);
    wxWindow::Layout();
    inLayout_ = false;
    return true;
}

void WXZAtom::ReadModel()
{
    const DisplayCacheGuard guard;
    childList_.ReadModel();
}

void WXZAtom::RefreshControls()
{
    // The name field is not in childList_, so the list's refresh does not reach it and it is
    // updated separately.
    nameField_->SetValue(row_->GetName());
    nameField_->RefreshControls();
    childList_.RefreshControls();
    const ScatteringPower* power = row_->GetScatteringPower();
    powerButton_->SetValue(power == nullptr ? "Dummy" : power->GetName());
}

void WXZAtom::OnChooseScatteringPower(wxCommandEvent&)
{
    CommitPendingInput();
    int index = 0;
    ScatteringPower* power =
        ChooseFromRegistry(row_->GetOwner().GetOwnerCrystal().GetScatteringPowerRegistry(), this,
                           "Choose a new Scattering Power", index, false);
    if (power == nullptr) return;
    row_->SetScatteringPower(power);
    ReadModel();
    RefreshControls();
}

} // namespace Tessera
