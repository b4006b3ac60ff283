#pragma once
// The window of a powder pattern: its radiation, the three 2theta
// corrections, the sin(theta)/lambda limit and the window of its components,
// with the commands that import or simulate observed data, add components,
// set the radiation, fit the scales, exclude regions, write the pattern as a
// text table and open its plot. Its ReadModel also recomputes the pattern and
// hands the curves to the plot, from whichever thread refreshes it.
#include "gui/WXRefinableObj.h"
#include "gui/data/PlotPointerGuard.h"
#include "vector/CrystVector.h"

namespace Tessera {

class PowderPattern;
class PowderPatternComponent;
class PowderPlot;

enum PowderPatternWindowId : int {
    ID_POWDER_MENU_DATA = 27,
    ID_POWDER_MENU_PARAMETERS = 30,
    ID_POWDER_MENU_PATTERN = 40,
    ID_POWDER_MENU_COMPONENTS = 42,
    ID_POWDER_MENU_RADIATION = 88,
    ID_POWDER_MENU_ADD_BACKGROUND = 74,
    ID_POWDER_MENU_ADD_PHASE = 75,
    ID_POWDER_MENU_GRAPH = 76,
    ID_POWDER_MENU_SAVE_TEXT = 77,
    ID_POWDER_MENU_SIMULATE = 78,
    ID_POWDER_MENU_IMPORT_FULLPROF = 79,
    ID_POWDER_MENU_IMPORT_PSI_DMC = 80,
    ID_POWDER_MENU_IMPORT_ILL_D1A = 81,
    ID_POWDER_MENU_IMPORT_XDD = 82,
    ID_POWDER_MENU_IMPORT_CPI = 83,
    ID_POWDER_MENU_IMPORT_2THETA_OBS_SIGMA = 84,
    ID_POWDER_MENU_IMPORT_2THETA_OBS = 85,
    ID_POWDER_MENU_FIT_SCALE_R = 86,
    ID_POWDER_MENU_FIT_SCALE_RW = 87,
    ID_POWDER_MENU_RADIATION_FIRST = 89, // the radiation items: 89 to 101
    ID_POWDER_MENU_RADIATION_LAST = 101,
    ID_POWDER_MENU_ADD_EXCLUDED_REGION = 102,
};

class WXPowderPattern : public WXRefinableObj {
public:
    WXPowderPattern(wxWindow* parent, PowderPattern* pattern);
    // Detaches the plot first, then destroys its frame: the plot never calls
    // back into this half-destroyed window.
    ~WXPowderPattern() override;

    // Any thread. Returns at once on the GUI thread while the pattern is being
    // optimized (only the worker reads it then). Never throws: an error of the
    // calculation is printed and no curves are handed over.
    void ReadModel() override;
    // The plot frame's title follows the pattern's name. GUI thread only.
    void RefreshControls() override;

    // Called by the plot as it goes.
    void ForgetGraph();
    PowderPattern& GetPowderPattern() { return *pattern_; }
    // The open plot, or null. GUI thread.
    PowderPlot* GetGraph() const { return plot_.Peek(); }
    // Gives the curves to the open plot, if any; any thread.
    void HandCurvesToPlot(const CrystVector<float>& obs, const CrystVector<float>& calc,
                          float twoThetaMin, float twoThetaStep);

private:
    void BuildMenus();
    void AddCorrectionFields();
    // True when every crystalline phase has its crystal: the calculation
    // raises otherwise.
    bool PhasesHaveCrystals() const;
    // Whooops for a pattern that cannot take one more component.
    bool RefuseFullPattern();
    // Takes ownership; the pattern keeps the component unless it raises.
    void AddComponentAndLayout(PowderPatternComponent* component);

    void OnMenuWritePatternText(wxCommandEvent& event);
    void OnMenuSimulationMode(wxCommandEvent& event);
    void OnMenuImport(wxCommandEvent& event);
    void OnMenuAddInterpolatedBackground(wxCommandEvent& event);
    void OnMenuAddCrystallinePhase(wxCommandEvent& event);
    void OnMenuChangeRadiation(wxCommandEvent& event);
    void OnMenuOpenGraph(wxCommandEvent& event);
    void OnMenuFitScale(wxCommandEvent& event);
    void OnMenuAddExcludedRegion(wxCommandEvent& event);

    PowderPattern* pattern_;
    PlotPointerGuard plot_;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Tessera
