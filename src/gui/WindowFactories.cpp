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
#include "gui/structure/WXStructureWindowFactory.h"
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "model/DrawSink.h"
#include "model/gl/GlDrawSink.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternBackground.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "diffraction/Radiation.h"
#include "diffraction/TextureMarchDollase.h"
#include "optim/MonteCarloObj.h"
#include "optim/OptimizationWindowPeer.h"
#include "refinable/WindowPeer.h"

namespace Tessera {

namespace {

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
    return new WXRefinableObj(parent, obj);
}

// The window class W of an object of type T.
template <class W, class T>
WindowPeer* MakeWindow(wxWindow* parent, T* obj)
{
    return new W(parent, obj);
}

WindowPeer* MakeTexturePhaseRow(wxWindow* parent, TexturePhaseMarchDollase* phase,
                                TextureMarchDollase* texture)
{
    return new WXTexturePhaseMarchDollase(parent, phase, texture);
}

} // namespace

void InstallWindowFactories()
{
    static WXStructureWindowFactory structureWindows;
    // The 3-D views draw the model through OpenGL.
    static GlDrawSink glDrawing;
    SetDrawSink(&glDrawing);
    ParFieldWindowHook = &MakeParameterField;
    OptionFieldWindowHook = &MakeOptionField;
    RefinableObjWindowHook = &MakeGenericWindow<RefinableObj>;
    InstallRegistryWindowFactories();
    StructureWindowHook = &structureWindows;
    PowderPatternWindowHook = &MakeWindow<WXPowderPattern, PowderPattern>;
    PowderPatternBackgroundWindowHook = &MakeWindow<WXPowderPatternBackground, PowderPatternBackground>;
    PowderPatternDiffractionWindowHook = &MakeWindow<WXPowderPatternDiffraction, PowderPatternDiffraction>;
    TexturePhaseWindowHook = &MakeTexturePhaseRow;
    SingleCrystalWindowHook = &MakeSingleCrystalWindow;
    RadiationWindowHook = &MakeRadiationWindow;
    MonteCarloWindowHook = &MakeMonteCarloWindow;
}

} // namespace Tessera
