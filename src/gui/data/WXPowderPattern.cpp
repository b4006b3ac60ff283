/*
 * Shows one powder pattern in a window and turns its menu commands into changes of the model. The
 * constructor builds the menus and child fields, then reads the model once. A command typically
 * commits pending input, asks for its values, checks them and makes its change inside RunGuarded,
 * whose false result stops the steps that depend on it. ReadModel carries data the other way: it
 * refreshes the fields, recalculates the pattern and passes the curves through plot_, the guarded
 * pointer shared with the plot window. Prompts speak degrees while the model takes radians, so
 * each range is converted just before it is handed on.
 */
#include "gui/data/WXPowderPattern.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/GuiThread.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldPar.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WindowIds.h"
#include "gui/data/CommandGuard.h"
#include "gui/data/PowderPlot.h"
#include "gui/data/RadiationMenu.h"
#include "gui/data/TextFileSave.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "model/Crystal.h"

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace Tessera {

// The table chains straight to wxWindow, so the shared commands (collapse, refresh, XML, fix and
// unfix) have to be listed here to be handled at all. Both ends of an EVT_MENU_RANGE are included:
// 79 to 85 for the imports and 89 to 101 for the radiations. A new id for either group must stay
// inside its range.
wxBEGIN_EVENT_TABLE(WXPowderPattern, wxWindow)
    EVT_BUTTON(ID_COLLAPSE_BUTTON, WXPowderPattern::OnCollapseButton)
    EVT_UPDATE_UI(ID_REFRESH_REQUEST, WXPowderPattern::OnRefreshRequestEvent)
    EVT_MENU(ID_MENU_SAVE_XML, WXPowderPattern::OnMenuSaveXML)
    EVT_MENU(ID_MENU_LOAD_XML, WXPowderPattern::OnMenuLoadXML)
    EVT_MENU(ID_MENU_FIX_ALL, WXPowderPattern::OnMenuFixAll)
    EVT_MENU(ID_MENU_UNFIX_ALL, WXPowderPattern::OnMenuUnfixAll)
    EVT_MENU(ID_POWDER_MENU_SAVE_TEXT, WXPowderPattern::OnMenuWritePatternText)
    EVT_MENU(ID_POWDER_MENU_SIMULATE, WXPowderPattern::OnMenuSimulationMode)
    EVT_MENU_RANGE(ID_POWDER_MENU_IMPORT_FULLPROF, ID_POWDER_MENU_IMPORT_2THETA_OBS,
                   WXPowderPattern::OnMenuImport)
    EVT_MENU(ID_POWDER_MENU_ADD_BACKGROUND, WXPowderPattern::OnMenuAddInterpolatedBackground)
    EVT_MENU(ID_POWDER_MENU_ADD_PHASE, WXPowderPattern::OnMenuAddCrystallinePhase)
    EVT_MENU_RANGE(ID_POWDER_MENU_RADIATION_FIRST, ID_POWDER_MENU_RADIATION_LAST,
                   WXPowderPattern::OnMenuChangeRadiation)
    EVT_MENU(ID_POWDER_MENU_GRAPH, WXPowderPattern::OnMenuOpenGraph)
    EVT_MENU(ID_POWDER_MENU_FIT_SCALE_R, WXPowderPattern::OnMenuFitScale)
    EVT_MENU(ID_POWDER_MENU_FIT_SCALE_RW, WXPowderPattern::OnMenuFitScale)
    EVT_MENU(ID_POWDER_MENU_ADD_EXCLUDED_REGION, WXPowderPattern::OnMenuAddExcludedRegion)
wxEND_EVENT_TABLE()

namespace {

constexpr double DegreeToRadian = M_PI / 180.0;

// An empty result means the prompt gave no answer, and the callers then leave without touching the
// pattern. It differs from an empty text, which goes on to the number parsing.
std::optional<std::string> AskValue(wxWindow* parent, const char* message, const char* caption,
                                    const char* defaultText)
{
    return CurrentPrompts().AskText(parent, message, caption, defaultText);
}

// Parsing stops at the first character that does not fit: "12.5abc" gives 12.5 and "abc" gives 0.
// The words "inf" and "nan" are accepted too, which is why IsRange tests for finite values.
double ReadReal(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// "<format>" with the two ends of a 2theta range.
std::string RangeMessage(const char* format, double min, double max)
{
    // The format must hold exactly two conversions for double. Longer text would be cut at 159
    // characters and still end in a null.
    char text[160];
    std::snprintf(text, sizeof text, format, min, max);
    return text;
}

// Strictly increasing, so a step computed from the range is above zero: 5 -> 5 and 10 -> 5 are
// both refused, as is an infinite or NaN end.
bool IsRange(double min, double max)
{
    return std::isfinite(min) && std::isfinite(max) && max > min;
}

// Ties a menu id to the file filter of its dialog and to the importer to run. The importer is a
// plain function pointer, so the lambdas in the table may not capture anything.
struct ImportItem {
    int id;
    const char* wildcard;
    void (*import)(PowderPattern& pattern, const std::string& path);
};

// OnMenuImport searches this table by id. An id inside the event range but absent here would be
// ignored silently, so a new format needs its enum value, its menu entry and its row here.
constexpr ImportItem ImportItems[] = {
    {ID_POWDER_MENU_IMPORT_FULLPROF, "*.*",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternFullprof(f); }},
    {ID_POWDER_MENU_IMPORT_PSI_DMC, "*.*",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternPSI_DMC(f); }},
    {ID_POWDER_MENU_IMPORT_ILL_D1A, "*.*",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternILL_D1AD2B(f); }},
    {ID_POWDER_MENU_IMPORT_XDD, "*.xdd",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternXdd(f); }},
    {ID_POWDER_MENU_IMPORT_CPI, "*.cpi",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPatternSietronicsCPI(f); }},
    {ID_POWDER_MENU_IMPORT_2THETA_OBS_SIGMA, "*.*",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPattern2ThetaObsSigma(f, 0); }},
    {ID_POWDER_MENU_IMPORT_2THETA_OBS, "*.*",
     [](PowderPattern& p, const std::string& f) { p.ImportPowderPattern2ThetaObs(f, 0); }},
};

} // namespace

// Children are added in the order in which they appear. Each goes both into childSizer, for its
// place, and into childList, through which it is refreshed. ReadModel waits until all of them
// exist.
WXPowderPattern::WXPowderPattern(wxWindow* parent, PowderPattern* pattern)
    : WXRefinableObj(parent, pattern), pattern_(pattern)
{
    titleField->SetForegroundColour(wxColour(255, 0, 0));
    BuildMenus();

    pattern->GetRadiation().WXCreate(this);
    if (auto* radiation = dynamic_cast<WXCrystObjBasic*>(pattern->GetRadiation().WXGetPeer())) {
        childSizer->Add(radiation);
        childList.Add(radiation);
    }
    AddCorrectionFields();
    // Both lambdas keep the bare pattern pointer, so the pattern has to outlive this field.
    auto* maxSin = new WXFieldPar<float>(
        this, "Max Sin(theta)/lambda:", -1, [pattern] { return pattern->GetMaxSinThetaOvLambda(); },
        [pattern](float limit) { pattern->SetMaxSinThetaOvLambda(limit); }, 50);
    childSizer->Add(maxSin);
    childList.Add(maxSin);
    if (auto* components = dynamic_cast<WXCrystObjBasic*>(pattern->GetComponents().WXCreate(this))) {
        childSizer->Add(components);
        childList.Add(components);
    }
    // plot_ is still empty at this point, so this call fills the fields and prepares the
    // calculation but hands over no curves.
    ReadModel();
    Layout();
}

WXPowderPattern::~WXPowderPattern()
{
    // The frame is a child of this window. Left to the base class it would be destroyed only after
    // the member plot_ is gone, so it is deleted here; the plot goes with it as the frame's own
    // child.
    if (PowderPlot* plot = plot_.Detach()) delete plot->GetFrame();
}

// Items refer to their popup by id, so every popup is added before its items.
void WXPowderPattern::BuildMenus()
{
    menuBar->AddPopupMenu("Data", ID_POWDER_MENU_DATA);
    const std::pair<int, const char*> dataItems[] = {
        {ID_POWDER_MENU_SAVE_TEXT, "Save spectrum (text)"},
        {ID_POWDER_MENU_SIMULATE, "Simulation mode (no obs. spectrum)"},
        {ID_POWDER_MENU_IMPORT_FULLPROF, "Import Fullprof Pattern"},
        {ID_POWDER_MENU_IMPORT_PSI_DMC, "Import PSI(DMC) Pattern"},
        {ID_POWDER_MENU_IMPORT_ILL_D1A, "Import ILL(D1A-D1B) Pattern (D1A5)"},
        {ID_POWDER_MENU_IMPORT_XDD, "Import Xdd Pattern"},
        {ID_POWDER_MENU_IMPORT_CPI, "Import Sietronics CPI Pattern"},
        {ID_POWDER_MENU_IMPORT_2THETA_OBS_SIGMA, "Import 2Theta-Obs-Sigma Pattern"},
        {ID_POWDER_MENU_IMPORT_2THETA_OBS, "Import 2Theta-Obs Pattern"},
    };
    for (const auto& [id, text] : dataItems) menuBar->AddPopupItem(ID_POWDER_MENU_DATA, id, text, "");
    menuBar->AddPopupMenu("Parameters", ID_POWDER_MENU_PARAMETERS);
    menuBar->AddPopupItem(ID_POWDER_MENU_PARAMETERS, ID_MENU_FIX_ALL, "Fix all", "");
    menuBar->AddPopupMenu("Components", ID_POWDER_MENU_COMPONENTS);
    menuBar->AddPopupItem(ID_POWDER_MENU_COMPONENTS, ID_POWDER_MENU_ADD_BACKGROUND,
                          "Add Interpolated Background", "");
    menuBar->AddPopupItem(ID_POWDER_MENU_COMPONENTS, ID_POWDER_MENU_ADD_PHASE, "Add Crystalline Phase", "");
    menuBar->AddPopupMenu("Radiation", ID_POWDER_MENU_RADIATION);
    // OnMenuChangeRadiation looks its item up in the same Powder column, so the two calls must
    // keep naming the same one.
    AddRadiationMenuItems(*menuBar, ID_POWDER_MENU_RADIATION, RadiationMenuColumn::Powder);
    menuBar->AddPopupMenu("Pattern", ID_POWDER_MENU_PATTERN);
    menuBar->AddPopupItem(ID_POWDER_MENU_PATTERN, ID_POWDER_MENU_GRAPH, "Show Graph", "");
    menuBar->AddPopupItem(ID_POWDER_MENU_PATTERN, ID_POWDER_MENU_FIT_SCALE_R, "Fit Scale for R", "");
    menuBar->AddPopupItem(ID_POWDER_MENU_PATTERN, ID_POWDER_MENU_FIT_SCALE_RW, "Fit Scale for Rw", "");
    menuBar->AddPopupItem(ID_POWDER_MENU_PATTERN, ID_POWDER_MENU_ADD_EXCLUDED_REGION,
                          "Add 2Theta excluded region", "");
}

// The address of a value serves as the key to its refinable parameter. An address without a
// parameter is skipped, so the row can hold fewer than three fields.
void WXPowderPattern::AddCorrectionFields()
{
    const std::pair<const char*, const float*> corrections[] = {
        {"2theta zero:", pattern_->Get2ThetaZeroAddress()},
        {"2theta displacement:", pattern_->Get2ThetaDisplacementAddress()},
        {"2theta transparency:", pattern_->Get2ThetaTransparencyAddress()},
    };
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [label, value] : corrections) {
        RefinablePar* par = pattern_->GetPar(value);
        if (par == nullptr) continue;
        auto* field = new WXFieldRefPar(this, label, par, 90);
        row->Add(field);
        childList.Add(field);
    }
    childSizer->Add(row);
}

// Components of other kinds, such as a background, are passed over, and a pattern without
// components counts as ready. A background plus one phase lacking its crystal gives false.
bool WXPowderPattern::PhasesHaveCrystals() const
{
    for (const PowderPatternComponent* component : pattern_->GetComponents().Snapshot()) {
        const auto* phase = dynamic_cast<const PowderPatternDiffraction*>(component);
        if (phase != nullptr && !phase->HasAttachedCrystal()) return false;
    }
    return true;
}

void WXPowderPattern::ReadModel()
{
    // During a run only the worker reads the model; its refreshes follow.
    if (IsGuiThread() && pattern_->IsInOptimization()) return;
    // Pending input is committed before anything is read, so that the fields and the curves show
    // the same state.
    CommitPendingInput();
    WXRefinableObj::ReadModel();
    // Leaving here keeps the curves the plot already has; the fields have been refreshed by then.
    if (!PhasesHaveCrystals()) return;
    try {
        // Runs even with no plot open, so the calculation is prepared after each refresh that gets
        // this far.
        pattern_->PrepareForCalculation();
        if (plot_.Peek() == nullptr) return;
        const CrystVector<float>& calc = pattern_->GetCalc();
        HandCurvesToPlot(pattern_->GetObs(), calc, pattern_->Get2ThetaMin(), pattern_->Get2ThetaStep());
    } catch (const std::exception& error) {
        // The error ends here because this method also runs inside constructors and on the worker
        // thread, where letting it escape would abandon a half-built window or the run.
        std::cout << "Powder pattern \"" << pattern_->GetName() << "\" not recalculated: " << error.what()
                  << std::endl;
    } catch (...) {
        std::cout << "Powder pattern \"" << pattern_->GetName() << "\" not recalculated: unknown error"
                  << std::endl;
    }
}

void WXPowderPattern::HandCurvesToPlot(const CrystVector<float>& obs, const CrystVector<float>& calc,
                                       float twoThetaMin, float twoThetaStep)
{
    // The hand-over holds the plot lock throughout, so the plot cannot be destroyed while it is
    // receiving curves.
    plot_.HandOver(obs, calc, twoThetaMin, twoThetaStep);
}

void WXPowderPattern::RefreshControls()
{
    if (PowderPlot* plot = plot_.Peek()) plot->GetFrame()->SetTitle(pattern_->GetName());
    WXRefinableObj::RefreshControls();
}

// The plot's destructor calls this. Once the pointer is cleared, hand-overs find no plot and
// OnMenuOpenGraph can create a new one.
void WXPowderPattern::ForgetGraph()
{
    plot_.Forget();
}

void WXPowderPattern::OnMenuWritePatternText(wxCommandEvent&)
{
    CommitPendingInput();
    SaveTextFile(this, "Choose a file", [this](std::ostream& out) { pattern_->WritePatternTable(out); });
}

// Replaces the observed data by a flat curve on a grid the user describes. Nothing in the pattern
// changes until all three answers are in and have passed the checks.
void WXPowderPattern::OnMenuSimulationMode(wxCommandEvent&)
{
    CommitPendingInput();
    const auto minText = AskValue(this, "2Theta Min", "Enter minimum 2Theta (degrees)", "0");
    if (!minText) return;
    const auto maxText = AskValue(this, "2Theta Max", "Enter maximum 2Theta (degrees)", "100");
    if (!maxText) return;
    const auto countText = AskValue(this, "Number of points", "Enter the number of points", "1000");
    if (!countText) return;
    const double min = ReadReal(*minText);
    const double max = ReadReal(*maxText);
    // Text that is no number gives 0, and "1e3" stops at the letter and gives 1; both are refused
    // below.
    const long count = std::strtol(countText->c_str(), nullptr, 10);
    // Two points are the minimum because the step divides by count - 1. The message spells the
    // upper limit out in digits, so it has to change along with the constant.
    if (count < 2 || count > PowderPattern::MaxPointCount) {
        ReportBadInput(this, FormatMessage("Number of points must be between 2 and 10000000 (got: %ld)", count));
        return;
    }
    if (!IsRange(min, max)) {
        ReportBadInput(this, RangeMessage("2Theta Max must be above 2Theta Min (got: %g -> %g)", min, max));
        return;
    }
    const float first = float(min * DegreeToRadian);
    // Both ends are grid points, so count points span count - 1 steps. With the defaults 0, 100
    // and 1000 the step is 100 / 999 = 0.1001 degrees, or about 0.001747 radians. The arithmetic
    // stays in double and is narrowed once at the end.
    const float step = float((max - min) / double(count - 1) * DegreeToRadian);
    RunGuarded(this, [&] {
        // The grid first: the observed values must match its point count.
        pattern_->Set2ThetaGrid(first, step, count);
        CrystVector<float> obs(count);
        obs.Fill(1.0f);
        pattern_->SetPowderPatternObs(obs);
    });
}

void WXPowderPattern::OnMenuImport(wxCommandEvent& event)
{
    for (const ImportItem& item : ImportItems) {
        if (item.id != event.GetId()) continue;
        const auto path = CurrentPrompts().AskFilePath(this, "Choose a file", item.wildcard,
                                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (path) RunGuarded(this, [&] { item.import(*pattern_, *path); });
        return;
    }
}

// Asked before a component is built or a crystal chosen, so the user does not pick one in vain. At
// the limit of 20 named in the message, 19 components still pass and 20 are refused.
bool WXPowderPattern::RefuseFullPattern()
{
    if (pattern_->GetComponents().GetCount() < PowderPattern::MaxComponentCount) return false;
    ReportBadInput(this, "A powder pattern holds at most 20 components");
    return true;
}

void WXPowderPattern::AddComponentAndLayout(PowderPatternComponent* component)
{
    // Holds the component while the pattern may still refuse it: if AddComponent raises, the early
    // return deletes it.
    std::unique_ptr<PowderPatternComponent> owned(component);
    if (!RunGuarded(this, [&] { pattern_->AddComponent(*owned); })) return;
    // Given up only after success; from here on the pattern owns the component and a second delete
    // must not happen.
    owned.release();
    // A failure of this preparation does not undo the addition, since the component already
    // belongs to the pattern.
    if (plot_.Peek() != nullptr) RunGuarded(this, [this] { pattern_->PrepareForCalculation(); });
    Layout();
}

void WXPowderPattern::OnMenuAddInterpolatedBackground(wxCommandEvent&)
{
    CommitPendingInput();
    if (RefuseFullPattern()) return;
    AddComponentAndLayout(new PowderPatternBackground);
}

void WXPowderPattern::OnMenuAddCrystallinePhase(wxCommandEvent&)
{
    CommitPendingInput();
    if (RefuseFullPattern()) return;
    int index = 0;
    Crystal* crystal = ChooseFromRegistry(CrystalRegistry(), this, "Choose a Crystal Structure:", index);
    if (crystal == nullptr) return;
    auto phase = std::make_unique<PowderPatternDiffraction>();
    // The crystal is attached before the phase joins the pattern, so the pattern never holds this
    // phase without one. If attaching raises, the unique_ptr frees the phase.
    if (!RunGuarded(this, [&] { phase->AttachCrystal(*crystal); })) return;
    AddComponentAndLayout(phase.release());
}

void WXPowderPattern::OnMenuChangeRadiation(wxCommandEvent& event)
{
    const RadiationMenuItem* item = FindRadiationMenuItem(event.GetId(), RadiationMenuColumn::Powder);
    if (item == nullptr) return;
    CommitPendingInput();
    if (ApplyRadiationMenuItem(*item, this, *pattern_)) ReadModel();
}

// Opens at most one plot per pattern window; while one is open the command does nothing.
void WXPowderPattern::OnMenuOpenGraph(wxCommandEvent&)
{
    if (plot_.Peek() != nullptr) return;
    CommitPendingInput();
    // Tried before any frame exists, so a pattern that cannot be calculated leaves no empty window
    // behind.
    if (!RunGuarded(this, [this] { pattern_->PrepareForCalculation(); })) return;
    auto* frame = new wxFrame(this, -1, pattern_->GetName());
    // The plot's constructor calls ReadModel, but plot_ is not set yet, so no curves arrive then.
    // The ReadModel at the end of this method delivers the first ones and must stay after Set.
    PowderPlot* plot = CreatePowderPlot(frame, this);
    plot_.Set(plot);
    frame->Show();
    frame->CreateStatusBar(2);
    ReadModel();
}

// Serves both scale commands and tells them apart by id. Without an open plot it does nothing.
void WXPowderPattern::OnMenuFitScale(wxCommandEvent& event)
{
    if (plot_.Peek() == nullptr) return;
    CommitPendingInput();
    const bool weighted = event.GetId() == ID_POWDER_MENU_FIT_SCALE_RW;
    RunGuarded(this, [&] {
        if (weighted)
            pattern_->FitScaleFactorForRw();
        else
            pattern_->FitScaleFactorForR();
    });
    // Runs whether or not the fit succeeded, so fields and plot show the state the pattern was
    // left in.
    ReadModel();
}

void WXPowderPattern::OnMenuAddExcludedRegion(wxCommandEvent&)
{
    CommitPendingInput();
    const auto minText = AskValue(this, "Min 2Theta", "Enter Min 2Theta to exclude (degrees):", "0");
    if (!minText) return;
    const auto maxText = AskValue(this, "Max 2Theta", "Enter Max 2Theta to exclude (degrees):", "5");
    if (!maxText) return;
    const double min = ReadReal(*minText);
    const double max = ReadReal(*maxText);
    if (!IsRange(min, max)) {
        ReportBadInput(this, RangeMessage("Max 2Theta must be above Min 2Theta (got: %g -> %g)", min, max));
        return;
    }
    // The default answers 0 and 5 become 0 and about 0.0873 radians.
    RunGuarded(this, [&] {
        pattern_->Exclude2ThetaRange(float(min * DegreeToRadian), float(max * DegreeToRadian));
    });
}

} // namespace Tessera
