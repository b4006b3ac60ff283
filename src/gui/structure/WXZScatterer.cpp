/*
 * Lets the user edit a Z-matrix molecule: its orientation angles, its rows, its pivot, its
 * relative limits and its exchange with Fenske-Hall files. The constructor puts the menus, the
 * angle fields and the row list in place before it reads the model once for all of them. The
 * commands for rows, pivot and limits commit pending input before they ask anything, and a
 * cancelled prompt leaves the molecule as it was. Angles are typed in degrees and handed to the
 * model in radians.
 */
#include "gui/structure/WXZScatterer.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/FieldText.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WXRegistry.h"
#include "gui/WindowIds.h"
#include "gui/structure/ParameterByValue.h"
#include "gui/structure/ShowWhooops.h"
#include "model/Crystal.h"
#include "model/ScatteringPower.h"
#include "model/ZScatterer.h"
#include "refinable/RefParType.h"
#include "refinable/TesseraException.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Tessera {

// The table chains to wxWindow and not to WXScatterer, so handlers inherited from the base
// classes, such as OnCollapseButton, are reached only because they are listed again here.
wxBEGIN_EVENT_TABLE(WXZScatterer, wxWindow)
    EVT_BUTTON(ID_COLLAPSE_BUTTON, WXZScatterer::OnCollapseButton)
    EVT_MENU(ID_MENU_FIX_ALL, WXZScatterer::OnMenuFixAll)
    EVT_MENU(ID_MENU_UNFIX_ALL, WXZScatterer::OnMenuUnfixAll)
    EVT_MENU(ID_MENU_RANDOMIZE, WXZScatterer::OnMenuRandomize)
    EVT_MENU(ID_ZSCATTERER_MENU_ADD_ZATOM, WXZScatterer::OnMenuAddZAtom)
    EVT_MENU(ID_ZSCATTERER_MENU_CHANGE_PIVOT, WXZScatterer::OnMenuChangePivotAtom)
    EVT_MENU(ID_ZSCATTERER_MENU_LIMITS_BOND_LENGTH, WXZScatterer::OnMenuSetRelativeLimits)
    EVT_MENU(ID_ZSCATTERER_MENU_LIMITS_BOND_ANGLE, WXZScatterer::OnMenuSetRelativeLimits)
    EVT_MENU(ID_ZSCATTERER_MENU_LIMITS_DIHEDRAL_ANGLE, WXZScatterer::OnMenuSetRelativeLimits)
    EVT_MENU(ID_ZSCATTERER_MENU_IMPORT_FHZ, WXZScatterer::OnMenuImportZMatrix)
    EVT_MENU(ID_ZSCATTERER_MENU_EXPORT_FHZ, WXZScatterer::OnMenuExportZMatrix)
wxEND_EVENT_TABLE()

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;

// The reference row and value that "Add an Atom" asks for each earlier row
// the new one is placed against: bond, angle, dihedral.
struct ReferencePrompt {
    const char* chooser;
    const char* message;
    const char* caption;
    const char* defaultText;
    // Multiplies the typed number to give the model's unit: 1 for lengths, radians per degree for
    // angles.
    double scale;
};

const ReferencePrompt ReferencePrompts[3] = {
    {"Choose the bonded atom", "Enter bond length (Angstroems)", "Bond length", "1.5", 1.0},
    {"Angle Atom", "Enter bond angle (degrees)", "Bond Angle", "110", RadiansPerDegree},
    {"Dihedral angle Atom", "Enter dihedral angle (degrees)", "Dihedral Angle", "0", RadiansPerDegree},
};

const char* const ShiftInDegrees = "Enter maximum shift in Degrees\n The limits are taken symmetrically "
                                   "around current position:\n X0-l < X < X0+l ";

struct LimitPrompt {
    const char* caption;
    const char* message;
    // The address of the global type pointer, not its value; OnMenuSetRelativeLimits dereferences
    // it when the command runs.
    const RefParType* const* type;
    double scale;
};

LimitPrompt LimitPromptOf(int id)
{
    switch (id) {
    case ID_ZSCATTERER_MENU_LIMITS_BOND_LENGTH:
        return {"Set limits (relative) for bondlengths",
                "Enter maximum shift in Angstroems\n The limits are taken symmetrically around "
                "current position:\n X0-l < X < X0+l ",
                &ParTypeBondLength, 1.0};
    case ID_ZSCATTERER_MENU_LIMITS_BOND_ANGLE:
        return {"Set limits (relative) for bond angles", ShiftInDegrees, &ParTypeBondAngle,
                RadiansPerDegree};
    // The event table sends just three ids to the handler, so what is left here is the dihedral
    // command. A further id bound to it would need its own case, or it would limit dihedral
    // angles.
    default:
        return {"Set limits (relative) for dihedral angles", ShiftInDegrees, &ParTypeDihedralAngle,
                RadiansPerDegree};
    }
}

} // namespace

WXZScatterer::WXZScatterer(wxWindow* parent, ZScatterer* scatterer)
    : WXScatterer(parent, scatterer), zscatterer_(scatterer)
{
    AddMenus();
    scatterer->Print();
    AddOrientationFields();
    RegistryWindowPeer* rows = scatterer->GetZAtomRegistry().WXCreate(this);
    // The cast gives null both when no window was created and when it is of another type; the
    // molecule window then simply has no row list.
    rowList_ = dynamic_cast<WXRegistry<ZAtom>*>(rows);
    if (rowList_ != nullptr) {
        childSizer->Add(rowList_);
        childList.Add(rowList_);
    }
    // Comes after every child has been added to childList, so that this one read covers the angles
    // and the rows.
    ReadModel();
    Layout();
}

void WXZScatterer::AddMenus()
{
    menuBar->AddPopupMenu("File", ID_ZSCATTERER_MENU_FILE);
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_FILE, ID_ZSCATTERER_MENU_IMPORT_FHZ,
                          "Import Fenske-Hall Zmatrix", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_FILE, ID_ZSCATTERER_MENU_EXPORT_FHZ,
                          "Save as a Fenske-Hall Zmatrix", "");
    menuBar->AddPopupMenu("Parameters", ID_ZSCATTERER_MENU_PARAMETERS);
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_PARAMETERS, ID_MENU_FIX_ALL, "Fix all", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_PARAMETERS, ID_MENU_UNFIX_ALL, "Unfix all", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_PARAMETERS, ID_MENU_RANDOMIZE,
                          "Randomize Configuration", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_PARAMETERS, ID_ZSCATTERER_MENU_LIMITS_BOND_LENGTH,
                          "Set limits (relative) on all bondlengths", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_PARAMETERS, ID_ZSCATTERER_MENU_LIMITS_BOND_ANGLE,
                          "Set limits (relative) on all bond angles", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_PARAMETERS, ID_ZSCATTERER_MENU_LIMITS_DIHEDRAL_ANGLE,
                          "Set limits (relative) on all dihedral angles", "");
    menuBar->AddPopupMenu("Atom", ID_ZSCATTERER_MENU_ATOM);
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_ATOM, ID_ZSCATTERER_MENU_ADD_ZATOM, "Add an Atom", "");
    menuBar->AddPopupItem(ID_ZSCATTERER_MENU_ATOM, ID_ZSCATTERER_MENU_CHANGE_PIVOT,
                          "Change Pivot Atom", "");
}

void WXZScatterer::AddOrientationFields()
{
    static const char* const labels[3] = {"Phi:", "Chi:", "Psi:"};
    // Addresses of the molecule's own values, because ParameterHolding is given the value itself
    // to find the parameter that belongs to it; a copy would have a different address.
    const float* const values[3] = {zscatterer_->GetPhiAddress(), zscatterer_->GetChiAddress(),
                                    zscatterer_->GetPsiAddress()};
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        orientationFields_[i] =
            new WXFieldRefPar(this, labels[i], ParameterHolding(*zscatterer_, *values[i]), 50);
        row->Add(orientationFields_[i], 0, wxALIGN_CENTER);
        childList.Add(orientationFields_[i]);
    }
    childSizer->Add(row);
}

void WXZScatterer::OnMenuAddZAtom(wxCommandEvent&)
{
    CommitPendingInput();
    ObjRegistry<ZAtom>& rows = zscatterer_->GetZAtomRegistry();
    // Counted before the new row exists, so n is also the number of rows it can refer to. The
    // first atom is asked for no reference, the second for a bond, the third for a bond and an
    // angle, and later ones for all three.
    const long n = rows.GetCount();
    int powerIndex = 0;
    ScatteringPower* power =
        ChooseFromRegistry(zscatterer_->GetOwnerCrystal().GetScatteringPowerRegistry(), this,
                           "Choose an atom type (ScatteringPower):", powerIndex, false);
    if (power == nullptr) return;
    // Rows and values not asked stay 0, as the Fenske-Hall import leaves them.
    int reference[3] = {0, 0, 0};
    float value[3] = {0, 0, 0};
    for (int k = 0; k < 3 && k < n; ++k) {
        const ReferencePrompt& ask = ReferencePrompts[k];
        // The picked row's index is left in reference[k], which is the form AddAtom takes. Nothing
        // has been added yet, so returning here needs no undoing.
        if (ChooseFromRegistry(rows, this, ask.chooser, reference[k], false) == nullptr) return;
        const auto text = CurrentPrompts().AskText(this, ask.message, ask.caption, ask.defaultText);
        if (!text) return;
        // An angle of 110 degrees is stored as about 1.9199 radians, while a bond length of 1.5
        // stays 1.5.
        value[k] = float(ParseFieldFloat(*text) * ask.scale);
    }
    // References that were not asked are all 0 and must not count as duplicates. With n = 1 only
    // the bond was asked, and reference[1] would equal a bond to row 0, so the first comparison
    // needs n > 1. The other two involve the dihedral row and need n > 2.
    const bool sameRows = (n > 1 && reference[0] == reference[1])
                          || (n > 2 && (reference[0] == reference[2] || reference[1] == reference[2]));
    if (sameRows) {
        ShowWhooops(this, "Bond, angle an dihedral atoms *must* be different");
        return;
    }
    // The number is one more than the present component count: with a count of 4, a power named O
    // gives the atom name O5.
    const std::string name = power->GetName() + std::to_string(zscatterer_->GetComponentCount() + 1);
    zscatterer_->AddAtom(name, power, reference[0], value[0], reference[1], value[1], reference[2],
                         value[2], 1.0f);
    ReadModel();
}

void WXZScatterer::OnMenuChangePivotAtom(wxCommandEvent&)
{
    CommitPendingInput();
    int index = 0;
    // Cancel returns before index is used, so its starting value of 0 cannot turn the first atom
    // into the pivot.
    if (ChooseFromRegistry(zscatterer_->GetZAtomRegistry(), this, "Choose the new Pivot atom", index,
                           false)
        == nullptr)
        return;
    // Ticks the scatterer clock: the coordinates follow when next needed.
    zscatterer_->SetPivotAtom(index);
}

void WXZScatterer::OnMenuSetRelativeLimits(wxCommandEvent& event)
{
    CommitPendingInput();
    const LimitPrompt ask = LimitPromptOf(event.GetId());
    const auto text = CurrentPrompts().AskText(this, ask.message, ask.caption, ".1");
    if (!text) return;
    // Not finite counts as no number, so as 0.
    const float limit = ParseFieldFloat(*text);
    // Zero and negative numbers are refused, because the limits run from -shift to +shift and
    // would be empty or reversed. The negated test would refuse a NaN as well, which limit <= 0
    // would let through.
    if (!(limit > 0)) {
        ShowWhooops(this, "Limit must be > 0 !");
        return;
    }
    // For an angle, 10 degrees gives limits of about -0.1745 and +0.1745 radians around the
    // current value; for a bond length, 0.1 stays 0.1.
    const float shift = float(limit * ask.scale);
    zscatterer_->SetRelativeLimitsByType(*ask.type, -shift, shift);
}

void WXZScatterer::OnMenuImportZMatrix(wxCommandEvent&)
{
    const auto path =
        CurrentPrompts().AskFilePath(this, "Choose a file", "*.fhz", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    std::ifstream in(*path);
    if (!in)
        throw TesseraException("WXZScatterer::OnMenuImportZMatrix() : Error opening file for input:" + *path);
    // The crystal window repaints once, not once per row and new power.
    auto* crystalWindow = dynamic_cast<wxWindow*>(zscatterer_->GetOwnerCrystal().WXGetPeer());
    // The locker thaws the window in its destructor, so painting resumes even when the import
    // raises. It needs a window to hold, so this one is used if the crystal has none.
    const wxWindowUpdateLocker frozen(crystalWindow != nullptr ? crystalWindow : this);
    zscatterer_->ImportFenskeHallZMatrix(in);
}

void WXZScatterer::OnMenuExportZMatrix(wxCommandEvent&)
{
    const auto path = CurrentPrompts().AskFilePath(this, "Choose a file", "*.fhz", wxFD_SAVE);
    if (!path) return;
    // A refusal raises here, before the file is touched.
    std::ostringstream listing;
    // The text is collected in memory because opening the output stream already truncates an
    // existing file.
    zscatterer_->ExportFenskeHallZMatrix(listing);
    std::ofstream out(*path);
    if (!out)
        throw TesseraException("WXZScatterer::OnMenuExportZMatrix() : Error opening file for input:" + *path);
    out << listing.str();
    // Closing flushes the buffered text, so a write error such as a full disk may show only now;
    // the stream is therefore tested after the close and not before.
    out.close();
    if (!out) ShowWhooops(this, "Cannot write the file " + *path);
}

} // namespace Tessera
