// The optimization window: title, menu and fields of a new optimizer, the
// object and cost-function choosers, the weight fields, renaming.
#include "OptimizationWindowFixture.h"

#include "diffraction/PowderPattern.h"
#include "gui/WXCrystMenuBar.h"
#include "gui/WindowIds.h"
#include "support/ConsoleCapture.h"
#include "support/gui/ScriptedPrompts.h"
#include "support/gui/WindowShot.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace Tessera;
using OptimTest::LabelOf;

namespace {

// Style flags expected on the message shown when the optimizer is full. They are compared along
// with the text and caption.
const long Exclamation = wxOK | wxICON_EXCLAMATION;

// Hands back a raw pointer. Each test that calls this declares a NewTopLevelObjects first, before
// the pattern is made.
Tessera::PowderPattern* NewPattern(const std::string& name)
{
    auto* pattern = new PowderPattern;
    pattern->SetName(name);
    return pattern;
}

// The value control of a cost-function line and its weight field.
wxTextCtrl* ValueControl(WXField* line)
{
    // Looks at direct children only, so text controls nested inside a child field, such as the
    // weight field, are passed over. The line must not be null, since it is dereferenced at once.
    for (wxWindow* child : line->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
    }
    return nullptr;
}
WXField* WeightField(WXField* line)
{
    // A cost-function line is itself a WXField that holds another one. The line is not among its
    // own children, so the first match is the nested weight field.
    for (wxWindow* child : line->GetChildren()) {
        if (auto* field = dynamic_cast<WXField*>(child)) return field;
    }
    return nullptr;
}

} // namespace

// Pins the window as it stands before any object is added. The other tests rely on this layout,
// for instance on there being eight fields ahead of the first object line.
TEST(WXMonteCarloObj, ANewWindowShowsTitleMenuAndFieldsInOrder)
{
    OptimTest::OptimizerWindow w;
    WXFieldName* title = nullptr;
    for (wxWindow* child : w.window->GetChildren()) {
        // Keeps the first match and ignores later ones, because the lines for optimized objects
        // are WXFieldName controls too.
        if (auto* name = dynamic_cast<WXFieldName*>(child)) title = title ? title : name;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(LabelOf(title), "Global Optimization:");
    EXPECT_EQ(title->GetValue(), "Change Me!");
    EXPECT_EQ(title->GetForegroundColour(), wxColour(255, 0, 0));

    WXCrystMenuBar* bar = nullptr;
    for (wxWindow* child : w.window->GetChildren()) {
        if (auto* found = dynamic_cast<WXCrystMenuBar*>(child)) bar = found;
    }
    ASSERT_NE(bar, nullptr);
    // Must stop the test on failure, since GetMenu(0) below needs a menu to exist.
    ASSERT_EQ(bar->GetMenuCount(), 1u);
    std::vector<std::string> items;
    for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems()) {
        if (item->GetId() >= 0) // not the menu's own title and separator
            items.push_back(std::to_string(item->GetId()) + " " + item->GetItemLabelText().utf8_string());
    }
    // Joining id and label into one string lets a single comparison check ids, texts, order and
    // the number of items.
    EXPECT_EQ(items, (std::vector<std::string>{"111 Add object to optimize", "112 Add Cost Function",
                                               "113 Run Optimization", "114 Stop Optimization"}));

    std::vector<std::string> labels;
    for (WXCrystObjBasic* field : w.Fields()) labels.push_back(LabelOf(field));
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Algorithm", "Temperature Schedule", "Temperature Max:", "Temperature Min:",
                          "Displacement Amplitude Schedule", "Amplitude Max:", "Amplitude Min:",
                          "Number of trials to go:"}));
    // The limits share a row each.
    EXPECT_EQ(w.Field("Temperature Max:")->GetPosition().y,
              w.Field("Temperature Min:")->GetPosition().y);
    EXPECT_EQ(w.Field("Amplitude Max:")->GetPosition().y, w.Field("Amplitude Min:")->GetPosition().y);
    EXPECT_EQ(GuiTest::FieldText(w.TrialsField()), "100000000");
    EXPECT_EQ(GuiTest::FieldText(w.Field("Temperature Max:")), "1.000000");
    EXPECT_EQ(GuiTest::FieldText(w.Field("Amplitude Min:")), "0.125000");

    // Without an object there is no cost function to offer, and no dialog.
    ScriptedPrompts none;
    // Has to exist before the command is sent, or the output would be printed uncaptured. The
    // comparison is on the whole text, so one extra line of output fails it.
    ConsoleCapture console;
    w.Command(ID_MENU_ADD_COST_FUNCTION);
    EXPECT_EQ(console.Text(), "0:0\n");
}

TEST(WXMonteCarloObj, LimitsAndOptionsEditTheOptimizer)
{
    OptimTest::OptimizerWindow w;
    GuiTest::EnterText(w.Field("Temperature Min:"), "0.01");
    GuiTest::EnterText(w.Field("Amplitude Max:"), "4");
    // Exact comparison is intended: the typed text must end up as the very float that the literal
    // 0.01f gives, not just a value near it.
    EXPECT_EQ(w.optimizer->GetTemperatureMin(), 0.01f);
    EXPECT_EQ(w.optimizer->GetAmplitudeMax(), 4.0f);
    // A negative count is kept as it is, neither clamped to zero nor refused.
    w.SetTrials(-300);
    EXPECT_EQ(w.Trials(), -300);
}

TEST(WXMonteCarloObj, CostFunctionChooserListsEveryEntryByObjectName)
{
    // Declared before the window, so it is destroyed after it: locals go in reverse order.
    NewTopLevelObjects made;
    PowderPattern* pattern = NewPattern("Change Me!");
    Crystal* crystal = OptimTest::NewSmallCrystal("PbSO4");
    OptimTest::OptimizerWindow w;
    OptimTest::AddObjectThroughChooser(w.window, *pattern);
    OptimTest::AddObjectThroughChooser(w.window, *crystal);
    // The eight standard fields take indexes 0 to 7, so the first object line is at 8. Two lines
    // carry this label by now, so the lookup must yield the earlier one.
    EXPECT_EQ(w.Field("Optimized object:"), w.Fields().at(8));
    std::vector<std::string> lines;
    for (WXCrystObjBasic* field : w.Fields()) {
        // The label is tested first because the static_cast below has no check of its own; on
        // another kind of field it would be undefined behaviour.
        if (LabelOf(field) == "Optimized object:")
            lines.push_back(static_cast<WXFieldName*>(field)->GetValue());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"PowderPattern:Change Me!", "Crystal:PbSO4"}));

    {
        ScriptedPrompts prompts;
        // The pattern gives four entries and the crystal one, grouped by object in the order they
        // were added. The answer is an index from 0, so 1 picks "Best Rw", which the line label
        // below confirms.
        prompts.ExpectChoice("Choose a new cost function", "Choose",
                             {"Change Me!:Best R", "Change Me!:Best Rw", "Change Me!:Best R, integrated",
                              "Change Me!:Best Rw,integrated", "PbSO4:BumpMergeCost()"},
                             1);
        w.Command(ID_MENU_ADD_COST_FUNCTION);
    }
    ASSERT_EQ(w.optimizer->GetCostFunctionCount(), 1);
    WXField* line = w.Field("Change Me!:Best Rw=");
    ASSERT_NE(line, nullptr);
    const std::string value = ValueControl(line)->GetValue().utf8_string();
    // Checks for six decimals without fixing the value: "12.345678" leaves "345678", size 6. With
    // no point in the text, npos + 1 wraps to 0 and the whole string is measured instead.
    EXPECT_EQ(value.substr(value.find('.') + 1).size(), 6u) << value;
    EXPECT_EQ(LabelOf(WeightField(line)), ",weight=");
    EXPECT_EQ(GuiTest::FieldText(WeightField(line)), "1.000000");

    // A weight of 0 leaves the entry out of the overall cost.
    {
        ScriptedPrompts prompts;
        prompts.ExpectChoice("Choose a new cost function", "Choose",
                             {"Change Me!:Best R", "Change Me!:Best Rw", "Change Me!:Best R, integrated",
                              "Change Me!:Best Rw,integrated", "PbSO4:BumpMergeCost()"},
                             4);
        w.Command(ID_MENU_ADD_COST_FUNCTION);
    }
    // This line belongs to the entry added first, which is index 0 in the optimizer; the crystal's
    // entry came second and keeps its weight.
    GuiTest::EnterText(WeightField(line), "0");
    EXPECT_EQ(w.optimizer->GetCostFunctionWeight(0), 0.0f);
    // With the first term multiplied by 0, only the crystal's cost is left, so the two values must
    // match exactly.
    EXPECT_EQ(w.optimizer->GetOverallCost(), crystal->GetCostFunctionValue(0));
    GuiTest::SaveWindowShot(w.frame, "monte-carlo-window");
}

TEST(WXMonteCarloObj, ChooserOffersAllTwelvePowderEntriesAndTheOptimizerHoldsTwenty)
{
    NewTopLevelObjects made;
    std::vector<PowderPattern*> patterns{NewPattern("A"), NewPattern("B"), NewPattern("C")};
    OptimTest::OptimizerWindow w;
    // Adds the objects straight to the optimizer, without the chooser; the cost-function list must
    // still offer them.
    for (PowderPattern* pattern : patterns) w.optimizer->AddObjectToOptimize(*pattern);
    std::vector<std::string> entries;
    for (const char* name : {"A", "B", "C"}) {
        for (const char* cost : {"Best R", "Best Rw", "Best R, integrated", "Best Rw,integrated"})
            entries.push_back(std::string(name) + ":" + cost);
    }
    {
        ScriptedPrompts prompts;
        // Entries run object by object with four costs each, so index 11 is object 11 / 4 = 2 and
        // cost 11 % 4 = 3: pattern C with its last cost. The two checks on object and id below use
        // these numbers.
        prompts.ExpectChoice("Choose a new cost function", "Choose", entries, 11);
        w.Command(ID_MENU_ADD_COST_FUNCTION);
    }
    ASSERT_EQ(w.optimizer->GetCostFunctionCount(), 1);
    EXPECT_EQ(&w.optimizer->GetCostFunctionObject(0), patterns[2]);
    EXPECT_EQ(w.optimizer->GetCostFunctionId(0), 3);

    // Fills the list from 1 entry to the capacity by adding the same cost of pattern A again and
    // again. Repeats must therefore be accepted; if one were dropped, the count would stand still
    // and the loop would not end.
    while (w.optimizer->GetCostFunctionCount() < OptimizationObj::CostFunctionCapacity)
        w.optimizer->AddWeightedCostFunction(*patterns[0], 0, 1);
    ScriptedPrompts prompts;
    // At capacity the script holds a message and no choice: the refusal comes in place of the
    // chooser. The literal 20 here and below also pins the value of the capacity constant.
    prompts.ExpectMessage("An optimization holds at most 20 cost functions", "Whooops", Exclamation);
    w.Command(ID_MENU_ADD_COST_FUNCTION);
    EXPECT_EQ(w.optimizer->GetCostFunctionCount(), 20);
}

TEST(WXMonteCarloObj, TitleRenamesAndAnObjectAddedTwiceGetsOneLine)
{
    NewTopLevelObjects made;
    Crystal* crystal = OptimTest::NewSmallCrystal("PbSO4");
    OptimTest::OptimizerWindow w;
    WXFieldName* title = nullptr;
    for (wxWindow* child : w.window->GetChildren()) {
        if (auto* name = dynamic_cast<WXFieldName*>(child)) title = title ? title : name;
    }
    GuiTest::EnterText(title, "solution");
    EXPECT_EQ(w.optimizer->GetName(), "solution");
    // Reloads the title from the optimizer, so the check after it shows that the name reached the
    // model and was not just left in the text control.
    w.window->ReadModel();
    EXPECT_EQ(title->GetValue(), "solution");

    OptimTest::AddObjectThroughChooser(w.window, *crystal);
    OptimTest::AddObjectThroughChooser(w.window, *crystal);
    long lines = 0;
    // Each comparison adds 0 or 1, which counts the matching lines. The optimizer's own list is
    // checked as well, since window and model could disagree.
    for (WXCrystObjBasic* field : w.Fields()) lines += LabelOf(field) == "Optimized object:";
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(w.optimizer->GetRefinedObjects().GetCount(), 1);
}

// The stop command must leave no request pending when nothing is running, so both flags are still
// false afterwards.
TEST(WXMonteCarloObj, StopWithoutARunChangesNothing)
{
    OptimTest::OptimizerWindow w;
    w.Command(ID_MENU_STOP_OPTIMIZATION);
    EXPECT_FALSE(w.optimizer->IsStopRequested());
    EXPECT_FALSE(w.optimizer->IsOptimizing());
}
