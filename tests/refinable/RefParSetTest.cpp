/*
 * Checks the saved value sets of RefinableObj, which are addressed by slot number, and the list of
 * free parameters. A set stores the values of all parameters in list order, while
 * GetRefParSetFreeValue takes an index into the free list of the last build, so that list must be
 * built first. Misuse prints one line and throws a plain int, so the console text is what tells
 * the errors apart.
 */
#include "refinable/RefinableObj.h"

#include "refinable/ToyObjects.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Tessera;

TEST(RefParSet, SlotsAreTakenFromZeroAndReusedAfterAClear)
{
    Toy obj;
    obj.Add("x", 1);
    EXPECT_EQ(obj.CreateRefParSet("first"), 0);
    EXPECT_EQ(obj.CreateRefParSet("second"), 1);
    obj.ClearRefParSets();
    // Without the clear this set would have taken slot 2.
    EXPECT_EQ(obj.CreateRefParSet("again"), 0);
}

TEST(RefParSet, TheTableGrowsWhenEverySlotIsInUse)
{
    Toy obj;
    // The limits reach to 2000 so that none of the values used below is clamped.
    RefinablePar& x = obj.Add("x", 0, ParTypeRoot, 0, 2000, true);
    for (int i = 0; i < 1000; ++i) {
        // Each set stores its own slot number, so a set lost or misplaced while the table grows
        // shows up as a wrong value.
        x.SetValue(float(i));
        ASSERT_EQ(obj.CreateRefParSet(""), i);
    }
    x.SetValue(1000);
    // Slots 0 to 999 are taken, so this set makes the table grow, and the loop below checks that
    // every older set came through.
    EXPECT_EQ(obj.CreateRefParSet("grown"), 1000);
    for (int i = 0; i <= 1000; ++i) ASSERT_EQ((*obj.GetRefParSet(i))(0), float(i)) << i;
    EXPECT_EQ(obj.CreateRefParSet("next"), 1001);

    // Past 1110 sets the table grows again.
    for (int i = 1002; i < 1110; ++i) obj.CreateRefParSet("");
    // Slots 0 to 1109 are in use by now, so the next one is 1110.
    EXPECT_EQ(obj.CreateRefParSet("beyond"), 1110);
    EXPECT_EQ((*obj.GetRefParSet(999))(0), 999);
}

TEST(RefParSet, SaveStoresEveryParameterAndRestorePutsBackOnlyFreeUsedOnes)
{
    Toy obj;
    RefinablePar& limited = obj.Add("limited", 0.8f, ParTypeRoot, 0, 1, true);
    RefinablePar& periodic = obj.Add("periodic", 0.8f);
    periodic.SetPeriodic(true, 1);
    RefinablePar& fixed = obj.Add("fixed", 1);
    RefinablePar& unused = obj.Add("unused", 2);
    RefinablePar& plain = obj.Add("plain", 3);
    fixed.SetFixed(true);
    unused.SetUsed(false);

    const long set = obj.CreateRefParSet("saved");
    // The stored values include those of the fixed and the unused parameter, because saving does
    // not look at the flags.
    const float stored[] = {0.8f, 0.8f, 1, 2, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*obj.GetRefParSet(set))(i), stored[i]);

    // The limits change after saving, so the restored 0.8 has to pass through the new ones:
    // limited is cut to 0.5, and periodic wraps to 0.8 - 0.5 = 0.3.
    limited.SetDisplayMax(0.5f);
    periodic.SetPeriodic(true, 0.5f);
    // The values become 11, 12 and 13. Only plain is both free and used, so only it returns to its
    // saved value.
    for (RefinablePar* par : {&fixed, &unused, &plain}) par->SetValue(par->GetValue() + 10);
    const RefinableObjClock before = obj.clock;
    obj.RestoreRefParSet(set);
    EXPECT_TRUE(obj.clock > before);
    EXPECT_EQ(limited.GetValue(), 0.5f);          // clamped to the new limit
    EXPECT_FLOAT_EQ(periodic.GetValue(), 0.3f);   // wrapped by the new period
    EXPECT_EQ(fixed.GetValue(), 11);
    EXPECT_EQ(unused.GetValue(), 12);
    EXPECT_EQ(plain.GetValue(), 3);

    obj.BuildFreeParameterList();
    EXPECT_EQ(obj.GetFreeParameterCount(), 3);
    // The free list is limited, periodic, plain, so free index 2 means parameter 4 with the stored
    // 3. Taken as a plain index, 2 would have given the fixed parameter's 1.
    EXPECT_EQ(obj.GetRefParSetFreeValue(set, 2), 3);
}

TEST(RefParSet, MisuseIsReportedWithAPlainIntegerError)
{
    Toy obj;
    obj.Add("x", 1);
    const long set = obj.CreateRefParSet("saved");
    // The list now holds x alone, so free index 0 is valid and 1 already lies past its end.
    obj.BuildFreeParameterList();

    struct Case {
        const char* what;
        std::function<void()> call;
        std::string line;
    };
    const std::string unknown = ": Unknown saved set !\n";
    const std::vector<Case> cases = {
        {"save to an unused slot", [&] { obj.SaveRefParSet(7); },
         "RefinableObj::SaveRefParSet(long)" + unknown},
        {"save outside the table", [&] { obj.SaveRefParSet(-1); },
         "RefinableObj::SaveRefParSet(long)" + unknown},
        {"restore an unused slot", [&] { obj.RestoreRefParSet(5000); },
         "RefinableObj::RestoreRefParSet(long)" + unknown},
        {"read an unused slot", [&] { obj.GetRefParSet(3); },
         "RefinableObj::GetRefParSet(long)" + unknown},
        {"read a free value of an unused slot", [&] { obj.GetRefParSetFreeValue(3, 0); },
         "RefinableObj::GetRefParSetFreeValue(long,long)" + unknown},
        {"read a free value past the free list", [&] { obj.GetRefParSetFreeValue(set, 1); },
         "RefinableObj::GetRefParSetFreeValue(long,long): saved set does not match the "
         "parameter list !\n"},
        {"restore a set saved before the list grew",
         [&] {
             // This case changes the object, so it stands last; the cases before it rely on a list
             // of one parameter.
             obj.Add("y", 2);
             obj.RestoreRefParSet(set);
         },
         "RefinableObj::RestoreRefParSet(long): saved set does not match the parameter list !\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        EXPECT_THROW(c.call(), int) << c.what;
        EXPECT_EQ(console.Text(), c.line) << c.what;
    }
}

TEST(FreeParameterList, HoldsTheFreeUsedParametersOfTheLastBuild)
{
    Toy obj;
    obj.Add("a", 0);
    obj.Add("b", 0).SetFixed(true);
    obj.Add("c", 0).SetUsed(false);
    obj.Add("d", 0);
    // -1 means that no list has been built, which differs from a built list with 0 entries.
    EXPECT_EQ(obj.GetFreeParameterCount(), -1);
    obj.BuildFreeParameterList();
    ASSERT_EQ(obj.GetFreeParameterCount(), 2);
    // The list refers to the object's own parameters, so the addresses must match and a change
    // through either is seen by both.
    EXPECT_EQ(&obj.GetFreeParameter(0), &obj.GetPar(0));
    EXPECT_EQ(&obj.GetFreeParameter(1), &obj.GetPar(3));

    obj.GetPar(0).SetFixed(true); // seen only at the next build
    EXPECT_EQ(obj.GetFreeParameterCount(), 2);
    obj.BuildFreeParameterList();
    ASSERT_EQ(obj.GetFreeParameterCount(), 1);
    EXPECT_EQ(&obj.GetFreeParameter(0), &obj.GetPar(3));
}
