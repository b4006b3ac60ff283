#pragma once
// A Monte-Carlo optimizer with its window in a shown frame, the small models
// its tests optimize, and access to the window's lines and fields.
#include "gui/WXField.h"
#include "gui/WXFieldPar.h"
#include "gui/WindowIds.h"
#include "gui/data/RunRegistry.h"
#include "gui/data/WXMonteCarloObj.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "optim/MonteCarloObj.h"
#include "support/NewTopLevelObjects.h"
#include "refinable/RefinableObjRegistries.h"
#include "support/gui/GuiTestTools.h"
#include "support/gui/ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

namespace OptimTest {

// A crystal of two O atoms closer than their anti-bump distance: a cost that
// its atoms' moves change, cheap to compute. Cell and atom x, y, z free.
inline Tessera::Crystal* NewSmallCrystal(const std::string& name)
{
    auto* crystal = new Tessera::Crystal(5, 6, 7, 1.5707964f, 1.5707964f, 1.5707964f, "P1", name);
    auto* power = new Tessera::ScatteringPowerAtom("O", "O", 1);
    crystal->AddScatteringPower(power);
    crystal->AddScatterer(new Tessera::Atom(0.1f, 0.2f, 0.3f, "O1", power));
    crystal->AddScatterer(new Tessera::Atom(0.15f, 0.2f, 0.3f, "O2", power));
    crystal->SetAntiBumpDistance(*power, *power, 2.5f);
    return crystal;
}

// The text of a static label of `window` (its first wxStaticText).
inline std::string LabelOf(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel().utf8_string();
    }
    return "";
}

// The runs still registered must end before the objects go: pumps until then.
inline void WaitForRunsToEnd(int ms = 20000)
{
    EXPECT_TRUE(GuiTest::WaitFor([] { return Tessera::ActiveRuns().IsEmpty(); }, ms));
}

// The fields and lines of an object window in child order, its title excluded.
inline std::vector<Tessera::WXCrystObjBasic*> FieldsOf(wxWindow* window)
{
    std::vector<Tessera::WXCrystObjBasic*> fields;
    for (wxWindow* child : window->GetChildren()) {
        auto* field = dynamic_cast<Tessera::WXField*>(child);
        if (field != nullptr && field->GetFieldId() != Tessera::ID_TITLE_NAME_FIELD)
            fields.push_back(field);
    }
    return fields;
}

// The first field labelled `label`, or null.
inline Tessera::WXField* FieldOf(wxWindow* window, const std::string& label)
{
    for (Tessera::WXCrystObjBasic* field : FieldsOf(window)) {
        if (LabelOf(field) == label) return static_cast<Tessera::WXField*>(field);
    }
    return nullptr;
}

struct OptimizerWindow {
    explicit OptimizerWindow(const std::string& name = "Change Me!")
        : frame(new wxFrame(nullptr, wxID_ANY, "optimizer", wxPoint(0, 0), wxSize(760, 560))),
          optimizer(new Tessera::MonteCarloObj(name))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        window = dynamic_cast<Tessera::WXMonteCarloObj*>(optimizer->WXCreate(frame));
        sizer->Add(window);
        frame->Show();
        frame->Layout();
        GuiTest::Pump();
    }
    ~OptimizerWindow()
    {
        optimizer->RequestStop();
        WaitForRunsToEnd();
        if (alive) alive->Destroy();
        GuiTest::Pump();
        delete optimizer;
    }
    void Command(int id) { GuiTest::SendCommand(window, wxEVT_MENU, id); }

    std::vector<Tessera::WXCrystObjBasic*> Fields() const { return FieldsOf(window); }
    Tessera::WXField* Field(const std::string& label) const { return FieldOf(window, label); }
    Tessera::WXField* TrialsField() const { return Field("Number of trials to go:"); }
    long Trials() const { return window->GetRunState()->LoadTrials(); }
    void SetTrials(long trials) { GuiTest::EnterText(TrialsField(), std::to_string(trials)); }

    wxFrame* frame;
    wxWeakRef<wxFrame> alive{frame};
    Tessera::MonteCarloObj* optimizer;
    Tessera::WXMonteCarloObj* window;
};

// Adds `obj` through the chooser of "Add object to optimize", which lists
// every top-level object.
inline void AddObjectThroughChooser(wxWindow* window, Tessera::RefinableObj& obj)
{
    const std::vector<Tessera::RefinableObj*> members = Tessera::TopRefinableObjRegistry.Snapshot();
    std::vector<std::string> entries;
    int index = -1;
    for (std::size_t i = 0; i < members.size(); ++i) {
        entries.push_back(members[i]->GetObjectType() + ":" + members[i]->GetName());
        if (members[i] == &obj) index = int(i);
    }
    ScriptedPrompts prompts;
    prompts.ExpectChoice("Choose object to optimize:", "Choose", entries, index);
    GuiTest::SendCommand(window, wxEVT_MENU, Tessera::ID_MENU_ADD_OPTIMIZED_OBJECT);
}

} // namespace OptimTest
