#include "gui/WindowFactories.h"

#include "gui/WXFieldOption.h"
#include "gui/WXFieldRefPar.h"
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

} // namespace

void InstallWindowFactories()
{
    ParFieldWindowHook = &MakeParameterField;
    OptionFieldWindowHook = &MakeOptionField;
}

} // namespace Tessera
