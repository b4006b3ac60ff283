/*
 * Connects the model to its windows. The model creates a window through hooks, which are function
 * pointers and one factory object, and gets back a WindowPeer, so it need not know the widget
 * class. InstallWindowFactories fills the hooks, with a specific window class where there is one
 * and WXRefinableObj otherwise. It has to run before windows are created through them.
 */
#include "gui/WindowFactories.h"

#include "gui/WXFieldOption.h"
#include "gui/WXFieldRefPar.h"
#include "gui/WXRefinableObj.h"
#include "gui/WXRegistry.h"
#include "gui/data/WXDiffractionSingleCrystal.h"
#include "gui/data/WXMonteCarloObj.h"
#include "gui/data/WXPowderPattern.h"
#include "gui/data/WXPowderPatternBackground.h"
#include "gui/data/WXPowderPatternDiffraction.h"
#include "gui/data/WXRadiation.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "diffraction/Radiation.h"
#include "diffraction/TextureMarchDollase.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/StructureWindows.h"
#include "model/ZScatterer.h"
#include "optim/MonteCarloObj.h"
#include "optim/OptimizationWindowPeer.h"
#include "refinable/WindowPeer.h"

namespace Tessera {

namespace {

// wxWidgets deletes the field together with its parent, so the returned peer does not pass
// ownership on.
WindowPeer* MakeParameterField(wxWindow* parent, const std::string& label, RefinablePar* par,
                               int width)
{
    return new WXFieldRefPar(parent, label, par, width);
}

WindowPeer* MakeOptionField(wxWindow* parent, int id, RefObjOpt* option)
{
    return new WXFieldOption(parent, id, option);
}

// The generic window, for every object whose own window is not built yet.
template <class T>
WindowPeer* MakeGenericWindow(wxWindow* parent, T* obj)
{
    // The pointer converts to RefinableObj here, so T must derive from it and its full definition
    // must be included above.
    return new WXRefinableObj(parent, obj);
}

// The structure model shown through generic windows; Z-matrix rows, which are
// no refinable objects, get none.
class GenericStructureWindows : public StructureWindowFactory {
public:
    WindowPeer* CreateWXScatterer(wxWindow* parent, Scatterer* scatterer) override
    {
        // Label, name and options come from the object itself, so one window class serves all
        // these types.
        return MakeGenericWindow(parent, scatterer);
    }
    WindowPeer* CreateWXAtom(wxWindow* parent, Atom* atom) override
    {
        return MakeGenericWindow(parent, atom);
    }
    WindowPeer* CreateWXScatteringPowerAtom(wxWindow* parent, ScatteringPowerAtom* power) override
    {
        return MakeGenericWindow(parent, power);
    }
    WindowPeer* CreateWXZScatterer(wxWindow* parent, ZScatterer* scatterer) override
    {
        return MakeGenericWindow(parent, scatterer);
    }
    // Null is a regular result here, so code that takes the peer must allow for it.
    WindowPeer* CreateWXZAtom(wxWindow*, ZAtom*) override { return nullptr; }
    WindowPeer* CreateWXCrystal(wxWindow* parent, Crystal* crystal) override
    {
        return MakeGenericWindow(parent, crystal);
    }
};

// The window class W of an object of type T.
template <class W, class T>
WindowPeer* MakeWindow(wxWindow* parent, T* obj)
{
    // W needs a constructor taking the parent and the object, and WindowPeer as a base so that the
    // returned pointer converts.
    return new W(parent, obj);
}

// A row needs the texture as well as the phase, so the two-argument MakeWindow does not fit.
WindowPeer* MakeTexturePhaseRow(wxWindow* parent, TexturePhaseMarchDollase* phase,
                                TextureMarchDollase* texture)
{
    return new WXTexturePhaseMarchDollase(parent, phase, texture);
}

} // namespace

void InstallWindowFactories()
{
    // Static because StructureWindowHook keeps its address after this function returns. Calling
    // the function again just stores the same pointers.
    static GenericStructureWindows structureWindows;
    ParFieldWindowHook = &MakeParameterField;
    OptionFieldWindowHook = &MakeOptionField;
    RefinableObjWindowHook = &MakeGenericWindow<RefinableObj>;
    InstallRegistryWindowFactories();
    StructureWindowHook = &structureWindows;
    // W is spelled out because it cannot be deduced from the hook's type.
    PowderPatternWindowHook = &MakeWindow<WXPowderPattern, PowderPattern>;
    PowderPatternBackgroundWindowHook = &MakeWindow<WXPowderPatternBackground, PowderPatternBackground>;
    PowderPatternDiffractionWindowHook = &MakeWindow<WXPowderPatternDiffraction, PowderPatternDiffraction>;
    TexturePhaseWindowHook = &MakeTexturePhaseRow;
    SingleCrystalWindowHook = &MakeSingleCrystalWindow;
    RadiationWindowHook = &MakeRadiationWindow;
    MonteCarloWindowHook = &MakeMonteCarloWindow;
}

} // namespace Tessera
