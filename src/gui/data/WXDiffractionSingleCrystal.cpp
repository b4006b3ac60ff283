/*
 * Builds the window of one single-crystal data set and turns its menu and button events into calls
 * on that set. The handlers ask their questions first and drop the command when a prompt is
 * cancelled or an entered number is out of range. The calls that write, generate, import or attach
 * then run inside RunGuarded. After a change of crystal or radiation the window reads the model
 * again, but only if the change reported success.
 */
#include "gui/data/WXDiffractionSingleCrystal.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldPar.h"
#include "gui/data/CommandGuard.h"
#include "gui/data/RadiationMenu.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "model/Crystal.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdlib>

namespace Tessera {

// The three import ids share one handler, which tells them apart by the event's id. The range
// entry likewise sends the whole block of radiation ids to one handler, which looks the id up
// again.
wxBEGIN_EVENT_TABLE(WXDiffractionSingleCrystal, WXRefinableObj)
    EVT_MENU(ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC, WXDiffractionSingleCrystal::OnMenuWriteHklText)
    EVT_MENU(ID_SINGLE_CRYSTAL_MENU_SIMULATE, WXDiffractionSingleCrystal::OnMenuSimulationMode)
    EVT_MENU(ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS, WXDiffractionSingleCrystal::OnMenuImportHkl)
    EVT_MENU(ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS_SIGMA, WXDiffractionSingleCrystal::OnMenuImportHkl)
    EVT_MENU(ID_SINGLE_CRYSTAL_MENU_IMPORT_JANA_M91, WXDiffractionSingleCrystal::OnMenuImportHkl)
    EVT_MENU_RANGE(ID_SINGLE_CRYSTAL_MENU_RADIATION_FIRST, ID_SINGLE_CRYSTAL_MENU_RADIATION_LAST,
                   WXDiffractionSingleCrystal::OnMenuChangeRadiation)
    EVT_BUTTON(ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON, WXDiffractionSingleCrystal::OnChooseCrystal)
wxEND_EVENT_TABLE()

namespace {

constexpr const char* CrystalButtonLabel = "Crystal:";
// Pi / 180: the offered Theta Max of 50 degrees becomes about 0.8727 radians.
constexpr double DegreesToRadians = 0.017453292519943295;
// Every simulated reflection gets this observed intensity.
constexpr float SimulatedIobs = 100.0f;
// Floor of the weights derived for a simulated list, relative to the largest sigma.
constexpr float SimulatedMinRelSigma = 0.001f;

} // namespace

WXDiffractionSingleCrystal::WXDiffractionSingleCrystal(wxWindow* parent,
                                                       DiffractionDataSingleCrystal* shown)
    : WXRefinableObj(parent, shown), data(shown)
{
    titleField->SetForegroundColour(wxColour(255, 0, 0));

    menuBar->AddPopupMenu("File", ID_SINGLE_CRYSTAL_MENU_FILE);
    menuBar->AddPopupItem(ID_SINGLE_CRYSTAL_MENU_FILE, ID_SINGLE_CRYSTAL_MENU_SAVE_HKL_IOBS_ICALC,
                          "Save HKL Iobs Icalc (text)", "");
    menuBar->AddPopupItem(ID_SINGLE_CRYSTAL_MENU_FILE, ID_SINGLE_CRYSTAL_MENU_SIMULATE,
                          "Simulation mode (generate HKL list)", "");
    menuBar->AddPopupItem(ID_SINGLE_CRYSTAL_MENU_FILE, ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS,
                          "Import HKL Iobs", "");
    menuBar->AddPopupItem(ID_SINGLE_CRYSTAL_MENU_FILE, ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS_SIGMA,
                          "Import HKL Iobs Sigma", "");
    menuBar->AddPopupItem(ID_SINGLE_CRYSTAL_MENU_FILE, ID_SINGLE_CRYSTAL_MENU_IMPORT_JANA_M91,
                          "Import Jana M91", "");
    // No reader of that format exists.
    menuBar->GetMenu(0)->Enable(ID_SINGLE_CRYSTAL_MENU_IMPORT_JANA_M91, false);
    menuBar->AddPopupMenu("Radiation", ID_SINGLE_CRYSTAL_MENU_RADIATION);
    AddRadiationMenuItems(*menuBar, ID_SINGLE_CRYSTAL_MENU_RADIATION,
                          RadiationMenuColumn::SingleCrystal);

    // The radiation object makes its own row, with this window as parent. The cast gives null when
    // there is no peer or the peer is no WXCrystObjBasic, and the window then goes without that
    // row.
    data->GetRadiation().WXCreate(this);
    if (auto* row = dynamic_cast<WXCrystObjBasic*>(data->GetRadiation().WXGetPeer())) {
        childSizer->Add(row);
        childList.Add(row);
    }
    crystalButton =
        new WXFieldChoice(this, ID_SINGLE_CRYSTAL_CRYSTAL_BUTTON, CrystalButtonLabel, 300);
    childSizer->Add(crystalButton);
    childList.Add(crystalButton);
    auto* maxSinThetaField = new WXFieldPar<float>(
        this, "Max Sin(theta)/lambda:", -1, [this] { return data->GetMaxSinThetaOvLambda(); },
        [this](float limit) { data->SetMaxSinThetaOvLambda(limit); }, 50);
    childSizer->Add(maxSinThetaField);
    childList.Add(maxSinThetaField);
    // Comes after the last row is added, so that the first read finds the complete window.
    ReadModel();
    Layout();
}

void WXDiffractionSingleCrystal::RefreshControls()
{
    // The pointer is null until the constructor has made the button, so a refresh that arrives
    // while the earlier rows are being built passes over it.
    if (crystalButton != nullptr) {
        crystalButton->SetValue(data->HasAttachedCrystal() ? data->GetAttachedCrystal().GetName()
                                                           : CrystalButtonLabel);
    }
    WXRefinableObj::RefreshControls();
}

void WXDiffractionSingleCrystal::OnMenuWriteHklText(wxCommandEvent&)
{
    // Done before the file dialog, so that a value still pending in a field counts in the
    // intensities written.
    CommitPendingInput();
    const auto path = CurrentPrompts().AskFilePath(this, "Choose a file", "*.txt",
                                                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!path) return;
    RunGuarded(this, [&] { data->WriteHklIobsIcalc(*path); });
}

void WXDiffractionSingleCrystal::OnMenuSimulationMode(wxCommandEvent&)
{
    CommitPendingInput();
    const auto angle =
        CurrentPrompts().AskText(this, "Theta Max", "Enter maximum Theta (degrees)", "50");
    if (!angle) return;
    // Text that does not start with a number gives 0, which the range test refuses, while text
    // after a number is ignored: "50 deg" counts as 50. The isfinite test is needed for "nan",
    // since both comparisons are false for it and would let it through.
    const double maxTheta = std::strtod(angle->c_str(), nullptr);
    if (!std::isfinite(maxTheta) || maxTheta <= 0 || maxTheta > 90) {
        ReportBadInput(this, FormatMessage(
                                 "Theta Max must be above 0 and at most 90 degrees (got: %g)",
                                 maxTheta));
        return;
    }
    const auto method = CurrentPrompts().ChooseOne(
        this, "Choose method", "Choose method for Reflection generation",
        {"all reflections (keep Friedel&Bijvoet mates)", "only unique reflections"}, false);
    if (!method) return;
    RunGuarded(this, [&] {
        // The limit is passed in radians. The second argument is true for entry 1 of the list
        // above, "only unique reflections", and false for entry 0, which keeps the mates.
        data->GenHKLFullSpace(float(maxTheta * DegreesToRadians), *method == 1);
        // Sized only after the generation, because the number of reflections of the new list is
        // not known before it.
        CrystVector<float> iobs(data->GetReflectionCount());
        for (long i = 0; i < iobs.GetElementCount(); ++i) iobs(i) = SimulatedIobs;
        data->SetIobs(iobs);
        // Sigma and weights follow the new list (sigma sqrt(Iobs), weight 1/sigma^2).
        data->DeriveSigmaFromIobs();
        // Needs the sigmas derived just before. An intensity of 100 gives sigma 10 and weight
        // 1/100 = 0.01. As all sigmas are equal here, each lies far above the floor, 0.001 times
        // the largest, which is 0.01.
        data->DeriveWeightFromSigma(SimulatedMinRelSigma);
    });
}

void WXDiffractionSingleCrystal::OnMenuImportHkl(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The menu item is disabled, but the event table still sends its id here. Without this return
    // the id would fall into the else branch below and be imported as HKL Iobs Sigma.
    if (id == ID_SINGLE_CRYSTAL_MENU_IMPORT_JANA_M91) return;
    const auto path = CurrentPrompts().AskFilePath(this, "Choose file to import from", "*.*",
                                                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    const auto countText = CurrentPrompts().AskText(this, "Number of reflections",
                                                    "Enter The number of reflections to import", "50");
    if (!countText) return;
    // Reads the leading digits in base 10, so "50.9" counts as 50. Text without a leading number
    // gives 0 and is refused below together with negative counts.
    const long count = std::strtol(countText->c_str(), nullptr, 10);
    if (count < 1) {
        ReportBadInput(this, FormatMessage("Number of reflections must be at least 1 (got: %ld)", count));
        return;
    }
    RunGuarded(this, [&] {
        if (id == ID_SINGLE_CRYSTAL_MENU_IMPORT_HKL_IOBS)
            data->ImportHklIobs(*path, count);
        else
            data->ImportHklIobsSigma(*path, count, 0);
    });
}

void WXDiffractionSingleCrystal::OnMenuChangeRadiation(wxCommandEvent& event)
{
    CommitPendingInput();
    const RadiationMenuItem* item =
        FindRadiationMenuItem(event.GetId(), RadiationMenuColumn::SingleCrystal);
    // An id in the range for which the lookup finds no item in the single-crystal column changes
    // nothing.
    if (item == nullptr) return;
    if (ApplyRadiationMenuItem(*item, this, *data)) ReadModel();
}

void WXDiffractionSingleCrystal::OnChooseCrystal(wxCommandEvent&)
{
    CommitPendingInput();
    int index = -1;
    Crystal* crystal =
        ChooseFromRegistry(CrystalRegistry(), this, "Choose a Crystal Structure:", index);
    // Without a chosen crystal the data set keeps the one it has, and the window needs no new
    // read.
    if (crystal == nullptr) return;
    if (RunGuarded(this, [&] { data->AttachCrystal(*crystal); })) ReadModel();
}

// The new window is a child of `parent`, and wxWidgets destroys it together with that parent.
WindowPeer* MakeSingleCrystalWindow(wxWindow* parent, DiffractionDataSingleCrystal* data)
{
    return new WXDiffractionSingleCrystal(parent, data);
}

} // namespace Tessera
