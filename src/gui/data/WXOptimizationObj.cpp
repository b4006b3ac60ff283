/*
 * Shows an optimizer's objects and weighted cost functions as lines, and carries out the commands
 * that add to them or stop a run. The add commands commit pending input, refuse during a run, ask
 * for a choice and change the optimizer; they create no line themselves, as that is the work of
 * ShowRefinedObject and ShowCostFunction. A cost value travels in two steps: ReadModel computes
 * and caches it on the calling thread, and RefreshControls writes the cached value to the control
 * on the GUI thread.
 */
#include "gui/data/WXOptimizationObj.h"

#include "gui/ChooseFromRegistry.h"
#include "gui/DisplayCacheGuard.h"
#include "gui/GuiThread.h"
#include "gui/PendingInput.h"
#include "gui/Prompts.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WXFieldPar.h"
#include "gui/WindowIds.h"
#include "gui/data/CommandGuard.h"
#include "gui/data/RunRegistry.h"
#include "optim/OptimizationObj.h"
#include "refinable/RefinableObjRegistries.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <atomic>
#include <iostream>
#include <string>
#include <vector>

namespace Tessera {

namespace {

constexpr int ObjectLineWidth = 300;
constexpr int WeightFieldWidth = 50;

} // namespace

// The weight field keeps the bare pointer `weight` for its later reads and stores, so the entry
// must outlive this line.
WXCostFunction::WXCostFunction(wxWindow* parent, RefinableObj* obj, long costIndex, float* weight,
                               int fieldId)
    : WXField(parent, obj->GetName() + ":" + obj->GetCostFunctionName(costIndex) + "=", fieldId),
      object_(obj), costIndex_(costIndex)
{
    valueCtrl_ = new wxTextCtrl(this, ID_FIELD_CONTROL, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxTE_READONLY);
    AddControl(valueCtrl_);
    // A run reads the weight on its worker while this field may change it.
    weightField_ = new WXFieldPar<float>(
        this, ",weight=", -1,
        [weight] { return std::atomic_ref<float>(*weight).load(std::memory_order_relaxed); },
        [weight](float w) { std::atomic_ref<float>(*weight).store(w, std::memory_order_relaxed); },
        WeightFieldWidth);
    AddControl(weightField_);
    ReadModel();
    Layout();
}

void WXCostFunction::ReadModel()
{
    // During a run (from its start on this thread, before the worker has
    // entered the object) the worker computes the value; the window keeps the last one.
    if (IsGuiThread() && (object_->IsInOptimization() || ActiveRuns().HoldsAnyOf({object_})))
        return;
    const float value = object_->GetCostFunctionValue(costIndex_);
    // Taken only after the value is computed, so that the computation does not hold up a
    // RefreshControls waiting for the guard. The value and the flag change under one guard, so the
    // flag cannot be cleared for a value that was not yet read.
    const DisplayCacheGuard guard;
    cachedValue_ = value;
    needsRefresh = true;
}

void WXCostFunction::RefreshControls()
{
    // The value is copied out under the guard and written to the control after its release. A
    // value cached in between sets needsRefresh again, so it is not lost to the next refresh.
    float value = 0;
    {
        const DisplayCacheGuard guard;
        value = cachedValue_;
        needsRefresh = false;
    }
    WriteOwnText(valueCtrl_, wxString::Format("%f", double(value)));
    weightField_->RefreshControls();
}

WXOptimizationObj::WXOptimizationObj(wxWindow* parent, OptimizationObj* optimizer)
    : WXCrystObj(parent, wxHORIZONTAL, true), shown_(optimizer)
{
    titleField->SetForegroundColour(wxColour(255, 0, 0));
    titleField->ChangeLabel("Global Optimization:");
    menuBar = new WXCrystMenuBar(this);
    AddLine(menuBar);
    menuBar->AddPopupMenu("Optimize", ID_MENU_OPTIMIZE);
    menuBar->AddPopupItem(ID_MENU_OPTIMIZE, ID_MENU_ADD_OPTIMIZED_OBJECT, "Add object to optimize", "");
    menuBar->AddPopupItem(ID_MENU_OPTIMIZE, ID_MENU_ADD_COST_FUNCTION, "Add Cost Function", "");
    menuBar->AddPopupItem(ID_MENU_OPTIMIZE, ID_MENU_RUN_OPTIMIZATION, "Run Optimization", "");
    menuBar->AddPopupItem(ID_MENU_OPTIMIZE, ID_MENU_STOP_OPTIMIZATION, "Stop Optimization", "");
    menuBar->Layout();
    const ObjRegistry<RefinableObj>& refined = optimizer->GetRefinedObjects();
    for (long i = 0; i < refined.GetCount(); ++i) ShowRefinedObject(*refined.Get(i));
    // ShowCostFunction would not do here: it takes the weight of the last entry, while each of
    // these lines needs the weight of its own entry i.
    for (long i = 0; i < optimizer->GetCostFunctionCount(); ++i) {
        AddLine(new WXCostFunction(this, &optimizer->GetCostFunctionObject(i),
                                   optimizer->GetCostFunctionId(i),
                                   &optimizer->GetCostFunctionWeight(i), -1));
    }
}

void WXOptimizationObj::AddLine(WXCrystObjBasic* line)
{
    childSizer->Add(line);
    childList.Add(line);
}

void WXOptimizationObj::ReadModel()
{
    // The lines take in their values first, so that the refresh that follows shows the new ones.
    WXCrystObj::ReadModel();
    RefreshNowOrPost();
}

void WXOptimizationObj::RefreshControls()
{
    titleField->SetValue(shown_->GetName());
    WXCrystObj::RefreshControls();
}

bool WXOptimizationObj::OnNameFieldEdited(int fieldId)
{
    // An edit of a field other than the title's name changes nothing here.
    if (fieldId != ID_TITLE_NAME_FIELD) return false;
    shown_->SetName(titleField->GetValue());
    return true;
}

void WXOptimizationObj::ShowRefusal(const std::string& message)
{
    CurrentPrompts().ShowMessage(this, message, "Huh ?", wxOK | wxICON_EXCLAMATION);
}

bool WXOptimizationObj::RefuseDuringRun()
{
    const OptimizationObj& optimizer = GetOptimizer();
    // Both the registry and the optimizer itself are asked, and a yes from either is enough to
    // refuse.
    if (!ActiveRuns().HasRunOf(optimizer) && !optimizer.IsOptimizing()) return false;
    ShowRefusal("The optimization is running !");
    return true;
}

void WXOptimizationObj::OnMenuAddRefinedObject(wxCommandEvent&)
{
    CommitPendingInput();
    if (RefuseDuringRun()) return;
    int index = -1;
    RefinableObj* obj =
        ChooseFromRegistry(TopRefinableObjRegistry, this, "Choose object to optimize:", index);
    if (obj == nullptr) return;
    RunGuarded(this, [&] { GetOptimizer().AddObjectToOptimize(*obj); });
}

void WXOptimizationObj::ShowRefinedObject(RefinableObj& obj)
{
    CommitPendingInput();
    auto* line = new WXFieldName(this, "Optimized object:", this, -1, ObjectLineWidth, false);
    line->SetValue(obj.GetObjectType() + ":" + obj.GetName());
    AddLine(line);
    Layout();
}

void WXOptimizationObj::OnMenuAddCostFunction(wxCommandEvent&)
{
    CommitPendingInput();
    if (RefuseDuringRun()) return;
    OptimizationObj& optimizer = GetOptimizer();
    // Tested before the chooser opens, since at capacity no choice could be added. The message
    // below spells out the number 20, so it has to be kept in step with CostFunctionCapacity.
    if (optimizer.GetCostFunctionCount() >= OptimizationObj::CostFunctionCapacity) {
        ReportBadInput(this, "An optimization holds at most 20 cost functions");
        return;
    }
    const std::vector<RefinableObj*> objects = optimizer.GetRefinedObjects().Snapshot();
    std::vector<std::string> entries;
    std::vector<std::pair<RefinableObj*, long>> choices;
    // The two lists grow in step, so an index into the shown entries also finds the object and its
    // cost function. If A has two cost functions and B has one, index 2 means cost function 0 of
    // B.
    for (RefinableObj* obj : objects) {
        for (long j = 0; j < obj->GetCostFunctionCount(); ++j) {
            entries.push_back(obj->GetName() + ":" + obj->GetCostFunctionName(j));
            choices.emplace_back(obj, j);
        }
    }
    // With two objects that have no cost function between them, this prints "2:0" and ends without
    // opening an empty chooser.
    if (entries.empty()) {
        std::cout << objects.size() << ":" << 0 << std::endl;
        return;
    }
    const auto choice =
        CurrentPrompts().ChooseOne(this, "Choose a new cost function", "Choose", entries, true);
    // A cancelled prompt, or an index outside the list, ends the command before `choices` is
    // indexed.
    if (!choice || *choice < 0 || std::size_t(*choice) >= choices.size()) return;
    const auto [obj, j] = choices[std::size_t(*choice)];
    // RefuseDuringRun looked only at this optimizer, but the object may also belong to another one
    // that is running. Asking after the prompt also catches a run that began while the prompt was
    // open.
    if (obj->IsInOptimization() || ActiveRuns().HoldsAnyOf({obj})) {
        ShowRefusal("This object is already being optimized !");
        return;
    }
    // The weight starts at 1 and can then be edited in the weight field of the cost function's
    // line.
    RunGuarded(this, [&] { optimizer.AddWeightedCostFunction(*obj, j, 1.0f); });
}

void WXOptimizationObj::ShowCostFunction(RefinableObj& obj, long id)
{
    CommitPendingInput();
    // The cost function must already be in the optimizer and be its newest entry: with three
    // entries the weight is taken from index 2. If this were called before the entry is added, the
    // line would edit the weight of another cost function, or ask for index -1 when there is none.
    const long entry = shown_->GetCostFunctionCount() - 1;
    AddLine(new WXCostFunction(this, &obj, id, &shown_->GetCostFunctionWeight(entry), -1));
    Layout();
}

void WXOptimizationObj::OnMenuStopOptimization(wxCommandEvent&)
{
    GetOptimizer().RequestStop();
}

void WXOptimizationObj::OnRefreshRequest(wxUpdateUIEvent&)
{
    // Requests posted from other threads, by ReadModel or by a running worker, end here on the GUI
    // thread, where the controls may be written.
    RefreshControls();
}

} // namespace Tessera
