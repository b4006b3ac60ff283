/*
 * Builds the row of fields that shows and edits one radiation and keeps it in step with the model.
 * The polarization and tube fields read and write through lambdas on the radiation's getters and
 * setters, with two of them refusing values the model cannot use. ReadModel copies the model into
 * the fields, then RefreshNowOrPost leads to RefreshControls, either directly or by way of the
 * refresh event bound in the table.
 */
#include "gui/data/WXRadiation.h"

#include "gui/DisplayCacheGuard.h"
#include "gui/WXFieldOption.h"
#include "gui/WXFieldPar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WindowIds.h"
#include "gui/data/CommandGuard.h"
#include "diffraction/Radiation.h"

#include <wx/sizer.h>

namespace Tessera {

wxBEGIN_EVENT_TABLE(WXRadiation, wxWindow)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXRadiation::OnRefreshRequestEvent)
wxEND_EVENT_TABLE()

namespace {

constexpr int FieldWidth = 50;

} // namespace

WXRadiation::WXRadiation(wxWindow* parent, Radiation* shown)
    : WXCrystObjBasic(parent), radiation(shown), row(new wxBoxSizer(wxHORIZONTAL))
{
    AddField(new WXFieldOption(this, -1, &radiation->GetOption(0)));
    AddField(new WXFieldOption(this, -1, &radiation->GetOption(1)));
    // The parameter points at the wavelength's one element, which stays in place.
    if (RefinablePar* par = radiation->GetPar(radiation->GetWavelength().GetDataPointer())) {
        AddField(new WXFieldRefPar(this, "Wavelength:", par, FieldWidth));
    }
    // The tube values go through the radiation's setters, so that under the tube
    // spectrum the wavelength follows them (and its clock ticks); the row then
    // shows the new wavelength.
    AddField(new WXFieldPar<float>(
        this, "Linear Polar Rate:", -1, [this] { return radiation->GetLinearPolarRate(); },
        [this](float rate) {
            // -1 makes the polarization factors 0/0.
            if (!(rate > -1)) {
                // The test is negated so that NaN, which fails every comparison, is refused along
                // with -1 and below; the setter is then not called.
                ReportBadInput(this, FormatMessage(
                                         "Linear polarization rate must be above -1 (got: %g)",
                                         double(rate)));
                return;
            }
            radiation->SetLinearPolarRate(rate);
        },
        FieldWidth));
    AddField(new WXFieldPar<float>(
        this, "Tube-DeltaLambda:", -1, [this] { return radiation->GetTubeDeltaLambda(); },
        [this](float delta) {
            radiation->SetTubeDeltaLambda(delta);
            ReadModel();
        },
        FieldWidth));
    AddField(new WXFieldPar<float>(
        this, "Tube-Alpha2/Alpha1:", -1, [this] { return radiation->GetTubeAlpha2Alpha1Ratio(); },
        [this](float ratio) {
            // -1 divides by zero; below 0 the Kalpha2 line would be negative.
            if (!(ratio >= 0)) {
                // 0 passes, while -0.5 and NaN end here with the model unchanged.
                ReportBadInput(this, FormatMessage(
                                         "Tube Alpha2/Alpha1 ratio cannot be negative (got: %g)",
                                         double(ratio)));
                return;
            }
            radiation->SetTubeAlpha2Alpha1Ratio(ratio);
            ReadModel();
        },
        FieldWidth));
    // Reads the model before the sizer measures the row, so the fields already hold their values.
    ReadModel();
    SetSizer(row);
    row->Layout();
    row->SetSizeHints(this);
}

WXRadiation::~WXRadiation()
{
    // The radiation is dereferenced here, so it must outlive this window. It is told to forget its
    // peer only if that is still this window; another one registered since then stays.
    if (radiation->WXGetPeer() == static_cast<WindowPeer*>(this)) radiation->WXForgetPeer();
}

void WXRadiation::AddField(WXCrystObjBasic* field)
{
    // The sizer only places the field; the list is what passes ReadModel and RefreshControls on to
    // it, so a field needs both.
    row->Add(field);
    childList.Add(field);
}

void WXRadiation::ReadModel()
{
    {
        // The inner block releases the guard before RefreshNowOrPost, which may refresh the
        // controls at once.
        const DisplayCacheGuard guard;
        childList.ReadModel();
    }
    RefreshNowOrPost();
}

void WXRadiation::RefreshControls()
{
    childList.RefreshControls();
}

void WXRadiation::OnRefreshRequest()
{
    RefreshControls();
}

void WXRadiation::OnRefreshRequestEvent(wxUpdateUIEvent&)
{
    OnRefreshRequest();
}

WindowPeer* MakeRadiationWindow(wxWindow* parent, Radiation* radiation)
{
    return new WXRadiation(parent, radiation);
}

} // namespace Tessera
