/*
 * Checks RefObjOpt, an option with a fixed set of named choices whose clock ticks only when the
 * choice really changes. Init receives the addresses of the texts, and the option refers to them
 * without copying, so they must outlive every option that uses them; the constants at file scope
 * do. An option and its field window also know each other, and the window may go first.
 */
#include "refinable/RefObjOpt.h"

#include "support/ConsoleCapture.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tessera;

namespace {

// Texts owned by the "class" that declares the option, as model classes do.
const std::string algorithmName = "Algorithm";
const std::string algorithmChoices[] = {"Simulated Annealing", "Parallel Tempering"};

void InitAlgorithm(RefObjOpt& option)
{
    // The count must not exceed the length of the array, because only a pointer to its first
    // element is passed.
    option.Init(2, &algorithmName, algorithmChoices);
}

} // namespace

TEST(RefObjOpt, TicksOnlyWhenTheChoiceChanges)
{
    RefObjOpt option;
    InitAlgorithm(option);
    EXPECT_EQ(option.GetChoice(), 0);
    EXPECT_EQ(option.GetChoiceCount(), 2);
    EXPECT_EQ(option.GetClock().Stamp(), 0u); // Init does not tick

    // Choosing the current choice again is no change, so nothing that depends on the option looks
    // out of date.
    option.SetChoice(0);
    EXPECT_EQ(option.GetClock().Stamp(), 0u);

    RefinableObjClock result;
    result.Tick(); // a dependant computed before the change
    option.SetChoice(1);
    EXPECT_EQ(option.GetChoice(), 1);
    EXPECT_TRUE(option.GetClock() > result);

    const RefinableObjClock afterChange = option.GetClock();
    option.SetChoice(1);
    EXPECT_FALSE(option.GetClock() > afterChange);
}

TEST(RefObjOpt, RefusesAnIndexOutsideItsChoices)
{
    // With two choices, 2 is the first index past the end, 7 lies well beyond it and -1 lies below
    // the start.
    for (const long bad : {7L, 2L, -1L}) {
        RefObjOpt option;
        InitAlgorithm(option);
        // Set to 1 because a refused index that fell back to the default 0 would otherwise go
        // unnoticed.
        option.SetChoice(1);
        const RefinableObjClock before = option.GetClock();
        ConsoleCapture console;
        option.SetChoice(bad);
        EXPECT_EQ(console.Text(), "RefObjOpt::SetChoice(): option \"Algorithm\" has no choice "
                                      + std::to_string(bad) + "; keeping \"Parallel Tempering\"\n");
        EXPECT_EQ(option.GetChoice(), 1);
        EXPECT_FALSE(option.GetClock() > before);
    }
}

TEST(RefObjOpt, OptionsShareTheirOwnersTexts)
{
    auto first = std::make_unique<RefObjOpt>();
    RefObjOpt second;
    InitAlgorithm(*first);
    InitAlgorithm(second);
    // Addresses are compared, since equal text would also pass if each option held its own copy.
    EXPECT_EQ(&first->GetName(), &algorithmName);
    EXPECT_EQ(&second.GetName(), &first->GetName());
    EXPECT_EQ(&second.GetChoiceName(1), &algorithmChoices[1]);

    // Destroying one option must leave the shared texts in place for the other.
    first.reset();
    EXPECT_EQ(second.GetName(), "Algorithm");
    EXPECT_EQ(second.GetChoiceName(0), "Simulated Annealing");
}

TEST(RefObjOpt, WXCreateMakesAChoiceFieldWithIdMinusOne)
{
    RefObjOpt option;
    InitAlgorithm(option);
    EXPECT_EQ(option.WXCreate(TestWindows::FakeParent()), nullptr); // no factory installed

    TestWindows::ScopedFieldDoubles doubles;
    WindowPeer* window = option.WXCreate(TestWindows::FakeParent());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(option.WXGetPeer(), window);
    EXPECT_EQ(TestWindows::Events(), std::vector<std::string>{"create option Algorithm id -1"});
    delete window; // the field belongs to the object's window, which destroys it
    EXPECT_EQ(option.WXGetPeer(), nullptr);
}
