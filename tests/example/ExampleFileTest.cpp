// The example save file: what it holds, that its start is no solution while a
// run solves it, and that its tool writes it again.
#include "PbSO4Model.h"
#include "diffraction/PowderPattern.h"
#include "diffraction/PowderPatternDiffraction.h"
#include "io/SaveFile.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"
#include "refinable/RefinableObj.h"
#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/NewTopLevelObjects.h"
#include "vector/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

using namespace Tessera;

namespace {

// The example loaded, its three objects found by kind.
struct LoadedExample {
    // Loads the file with its console output captured. A pointer is set only if exactly one object
    // of its kind was created; otherwise it stays null and Complete() is false.
    LoadedExample()
    {
        ConsoleCapture console;
        result = LoadAllObjectsFromXML(ORRERY_EXAMPLE_FILE);
        if (made.crystals.Count() == 1) crystal = made.crystals.Created()[0];
        if (made.patterns.Count() == 1) pattern = made.patterns.Created()[0];
        // The cast leaves null if the optimizer is of another class.
        if (made.optimizers.Count() == 1) optimizer = dynamic_cast<MonteCarloObj*>(made.optimizers.Created()[0]);
    }
    bool Complete() const { return crystal != nullptr && pattern != nullptr && optimizer != nullptr; }

    // Declared first, so it is already in place when the constructor body loads the file.
    NewTopLevelObjects made;
    LoadResult result;
    Crystal* crystal = nullptr;
    PowderPattern* pattern = nullptr;
    MonteCarloObj* optimizer = nullptr;
};

std::string WithoutDate(const std::string& text)
{
    // Blanks the value of each Date attribute and keeps the attribute itself. The pattern stops at
    // the next quote, so the rest of the line is still compared.
    return std::regex_replace(text, std::regex("Date=\"[^\"]*\""), "Date=\"\"");
}

} // namespace

TEST(ExampleFile, HoldsTheCrystalItsPatternAndAnOptimizerRefiningBoth)
{
    LoadedExample example;
    ASSERT_TRUE(example.result.ok) << example.result.message;
    EXPECT_EQ(example.result.created, 3);
    ASSERT_TRUE(example.Complete());
    EXPECT_EQ(example.crystal->GetName(), "PbSO4");
    EXPECT_EQ(example.crystal->GetScattererCount(), 5);
    EXPECT_EQ(example.pattern->GetName(), "PbSO4 simulated");
    EXPECT_EQ(example.pattern->GetPointCount(), 3501);
    ASSERT_EQ(example.pattern->GetComponents().GetCount(), 1);
    auto* phase = dynamic_cast<PowderPatternDiffraction*>(example.pattern->GetComponents().Get(0));
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->GetName(), "PbSO4 phase");
    // Compares addresses: the phase must refer to the loaded crystal itself, not to an equal one.
    // The optimizer's objects are checked the same way below.
    EXPECT_EQ(&phase->GetAttachedCrystal(), example.crystal);

    EXPECT_EQ(example.optimizer->GetName(), "PbSO4 solution");
    const ObjRegistry<RefinableObj>& refined = example.optimizer->GetRefinedObjects();
    ASSERT_EQ(refined.GetCount(), 2);
    EXPECT_NE(refined.IndexOf(example.crystal), -1);
    EXPECT_NE(refined.IndexOf(example.pattern), -1);
    ASSERT_EQ(example.optimizer->GetCostFunctionCount(), 1);
    EXPECT_EQ(&example.optimizer->GetCostFunctionObject(0), example.pattern);
    // The optimizer stores a number for the cost function; the pattern translates it into a name.
    EXPECT_EQ(example.pattern->GetCostFunctionName(example.optimizer->GetCostFunctionId(0)), "Best Rw");
    EXPECT_EQ(example.optimizer->GetCostFunctionWeight(0), 1.0f);
}

TEST(ExampleFile, ItsStartIsNoSolutionAndARunSolvesIt)
{
    LoadedExample example;
    ASSERT_TRUE(example.Complete()) << example.result.message;
    // Guards the check at the end: if the start already fitted well, a low value after the run
    // would prove nothing.
    EXPECT_GT(example.pattern->GetCostFunctionValue(1), 0.2f);

#ifdef ORRERY_SANITIZED_BUILD
    // Slow builds search for lead and sulphur only.
    for (long a = 2; a < 5; ++a) {
        // Scatterers 2 to 4 are the oxygens, in the same order as TrueSites; 0 and 1, lead and
        // sulphur, stay free.
        Scatterer& oxygen = *example.crystal->GetScattererRegistry().Get(a);
        const PbSO4::Site& site = PbSO4::TrueSites[std::size_t(a)];
        const float xyz[3] = {site.x, site.y, site.z};
        for (int i = 0; i < 3; ++i) {
            // Parameters 0 to 2 are x, y and z. Each is put on its true value and then fixed, so
            // the run cannot move it.
            oxygen.GetPar(i).MoveTo(xyz[i]);
            oxygen.GetPar(i).SetFixed(true);
        }
    }
#endif
    PbSO4::FixRunCommandTypes(*example.optimizer);
    RefinableObj::NeedRandomSeed = false;
    // A fixed seed keeps the run from depending on chance from one test run to the next.
    SeedRandom(1);
    long trials = 1500000;
    ConsoleCapture console;
    example.optimizer->RunOptimization(trials, true, 0.05f);
    // The same 0.05 that was handed to the run, well below the 0.2 that the start exceeds.
    EXPECT_LT(example.pattern->GetCostFunctionValue(1), 0.05f);
}

TEST(ExampleFile, ItsToolWritesItAgainDateAside)
{
    // The tool's output goes to a file in the working directory, so that it can be shown if the
    // command fails.
    const std::string command = std::string(ORRERY_EXAMPLE_TOOL) + " again.xml > tool.txt";
    // Stops here on failure; a file left by an earlier run could otherwise be compared instead.
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileText("tool.txt");
    EXPECT_EQ(WithoutDate(ReadFileText("again.xml")), WithoutDate(ReadFileText(ORRERY_EXAMPLE_FILE)));
}
