/*
 * Checks RefinableObj as a whole: its parameter list, registration, listing, walks through
 * sub-objects, optimization state and windows. Several tests use ToyTree, where A stands above B
 * and C and both stand above D, so a walk from A meets D twice. Clock stamps are compared before
 * and after a call to tell which calls count as a change. Objects are declared so that sub-objects
 * outlive their parents, because a parent's destructor still visits their client lists.
 */
#include "refinable/RefinableObj.h"
#include "refinable/RefinableObjRegistries.h"

#include "refinable/ToyObjects.h"
#include "support/ConsoleCapture.h"
#include "support/ObjectWindowDouble.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

std::vector<const RefinableObj*> Members(const ObjRegistry<RefinableObj>& registry)
{
    std::vector<const RefinableObj*> members;
    for (long i = 0; i < registry.GetCount(); ++i) members.push_back(registry.Get(i));
    return members;
}

std::string Address(const void* p)
{
    // The text form of an address depends on the standard library, so the expected text is made
    // with a stream as well instead of a fixed format.
    std::ostringstream out;
    out << p;
    return out.str();
}

} // namespace

TEST(RefinableObj, NewObjectIsEmptyAndRegistered)
{
    Toy obj;
    EXPECT_EQ(obj.GetName(), "");
    EXPECT_EQ(obj.GetObjectType(), "RefinableObj");
    EXPECT_EQ(obj.GetParameterCount(), 0);
    EXPECT_EQ(obj.GetParameterCapacity(), 100);
    EXPECT_EQ(obj.GetFreeParameterCount(), -1);
    EXPECT_EQ(obj.WXGetPeer(), nullptr);
    EXPECT_FALSE(obj.IsInOptimization());
    EXPECT_EQ(obj.GetSubObjects().GetName(), "Registry for sub-objects");
    EXPECT_EQ(obj.GetClients().GetName(), "Registry for Clients");
    EXPECT_EQ(obj.GetOptionList().GetName(), "");
    // Other registered objects may exist at this point, so the test asks for presence and not for
    // a certain index or count.
    EXPECT_GE(RefinableObjRegistry.IndexOf(&obj), 0);
}

TEST(RefinableObj, InternalObjectStaysOutOfTheRegistry)
{
    const std::uint64_t before = RefinableObjRegistry.GetListClock().Stamp();
    const long count = RefinableObjRegistry.GetCount();
    {
        Toy internal("", true);
        EXPECT_EQ(RefinableObjRegistry.IndexOf(&internal), -1);
    }
    // The stamp is read after the inner object has gone, so it shows that neither its construction
    // nor its destruction touched the registry.
    EXPECT_EQ(RefinableObjRegistry.GetListClock().Stamp(), before);
    EXPECT_EQ(RefinableObjRegistry.GetCount(), count);
}

TEST(RefinableObj, SetNameRenamesOnlyTheSubObjectRegistry)
{
    Toy obj;
    obj.SetName("Cu");
    EXPECT_EQ(obj.GetName(), "Cu");
    EXPECT_EQ(obj.GetSubObjects().GetName(), "Registry for sub-objects of Cu");
    // The client registry keeps its general name even though the object now has one.
    EXPECT_EQ(obj.GetClients().GetName(), "Registry for Clients");
}

TEST(RefinableObj, ArrayGrowsBy100AndKeepsEarlierParameters)
{
    Toy obj;
    std::vector<const RefinablePar*> first;
    // The addresses are noted so that the growth below can be shown to leave the parameters where
    // they are.
    for (int i = 0; i < 100; ++i) first.push_back(&obj.Add(std::to_string(i), float(i)));
    EXPECT_EQ(obj.GetParameterCapacity(), 100);

    const RefinableObjClock before = obj.GetParameterListClock();
    // The 101st parameter does not fit into 100 places, so the capacity goes up to 200.
    obj.Add("100", 100);
    EXPECT_TRUE(obj.GetParameterListClock() > before);
    EXPECT_EQ(obj.GetParameterCapacity(), 200);
    EXPECT_EQ(obj.GetParameterCount(), 101);
    for (int i = 0; i < 100; ++i) {
        // Only the array of pointers may be replaced. References to parameters and pointers to
        // their values, as held by callers, stay valid through the growth.
        EXPECT_EQ(&obj.GetPar(i), first[i]);
        EXPECT_EQ(obj.GetPar(i).GetValue(), float(i));
        EXPECT_EQ(obj.FindPar(first[i]->GetValuePointer()), i);
    }
}

TEST(RefinableObj, AddParameterCopiesOrStoresThePointer)
{
    float x = 1;
    RefinablePar original("x", &x, 0, 1, ParTypeRoot, 0, false, false, true, false, 1, 1);
    Toy owner;
    owner.AddParameter(original);
    EXPECT_NE(&owner.GetPar(0), &original);
    // The parameter is copied, but the copy still points at the same x, so x must outlive owner.
    EXPECT_EQ(owner.GetPar(0).GetValuePointer(), &x);

    // A merged list that does not own its parameters, as the optimizer keeps.
    Toy merged;
    // Set before anything is added, because with ownership the clear below would delete parameters
    // that belong to owner.
    merged.SetOwnsParameters(false);
    merged.AddParametersFrom(owner);
    RefinableObjClock before = merged.GetParameterListClock();
    // The same pointer is now in the list twice; adding does not look for duplicates.
    merged.AddParameter(&owner.GetPar(0));
    EXPECT_TRUE(merged.GetParameterListClock() > before);
    EXPECT_EQ(&merged.GetPar(0), &owner.GetPar(0));
    EXPECT_EQ(&merged.GetPar(1), &owner.GetPar(0));

    // A saved set and a free list give the clear something to drop besides the parameters, since
    // both depend on the list they were made from.
    merged.CreateRefParSet("kept");
    merged.BuildFreeParameterList();
    before = merged.GetParameterListClock();
    merged.ClearParameterList();
    EXPECT_TRUE(merged.GetParameterListClock() > before);
    EXPECT_EQ(merged.GetParameterCount(), 0);
    // Back to -1, the state before any build, and the next saved set starts at slot 0 again.
    EXPECT_EQ(merged.GetFreeParameterCount(), -1);
    EXPECT_EQ(merged.CreateRefParSet("first again"), 0);
    // The owner's parameter survived the non-owning clear.
    EXPECT_EQ(owner.GetPar(0).GetValue(), 1);
}

TEST(RefinableObj, FindParReportsADuplicateAndReturnsTheHigherIndex)
{
    Toy obj;
    float shared = 0.5f;
    obj.Add("a", 0);
    // Both parameters are bound to one float, giving the list a at 0, first at 1, second at 2 and
    // b at 3.
    for (const char* name : {"first", "second"}) {
        RefinablePar par(name, &shared, 0, 1, ParTypeRoot, 0, false, false, true, false, 1, 1);
        obj.AddParameter(par);
    }
    obj.Add("b", 0);

    ConsoleCapture console;
    // Both 1 and 2 match. The call warns on the console and still answers, with the higher index.
    EXPECT_EQ(obj.FindPar(&shared), 2);
    EXPECT_EQ(console.Text(), "RefinableObj::FindPar(*f) : found duplicate refinable variable "
                              "name ! This *cannot* be !!" +
                                  Address(&shared) + "\n");
    console.Clear();
    EXPECT_EQ(obj.FindPar(obj.GetPar(3).GetValuePointer()), 3);
    EXPECT_EQ(console.Text(), "");
}

TEST(RefinableObj, GetParOfAnUnknownAddressPrintsTheListingAndReturnsNull)
{
    Toy obj("Toy");
    obj.Add("x", 0.25f);
    float foreign = 0;
    ConsoleCapture console;
    // Takes over the format of a new stream, so that a precision or flag left by earlier output
    // cannot alter the digits. copyfmt does not touch the stream buffer, so the capture keeps
    // working.
    std::ostringstream fresh;
    std::cout.copyfmt(fresh);
    // An unknown address prints the listing and yields null instead of raising, so callers have to
    // check the result.
    EXPECT_EQ(obj.GetPar(&foreign), nullptr);
    EXPECT_EQ(console.Text(), "RefinableObj::GetPar(*f):Cannot find parameter :" + Address(&foreign) +
                                  "\nRefinable Object:Toy, with 1 parameters\n"
                                  "#0#x:     0.250000000000  \n");
    EXPECT_EQ(obj.GetPar(obj.GetPar(0).GetValuePointer()), &obj.GetPar(0));
}

TEST(RefinableObj, PrintListsUsedParametersWithFlagsAndLimits)
{
    Toy obj("Toy");
    RefinablePar& x = obj.Add("x", 0.5f, ParTypeRoot, 0, 1, true);
    x.SetPeriodic(true, 1);
    float phi = 0;
    RefinablePar angle("Phi", &phi, 0, 6.2831855f, ParTypeRoot, 0, false, true, true, false,
                       57.29578f, 6.2831855f);
    obj.AddParameter(angle);
    // Set in display units, so the listing must show the same 90.
    obj.GetPar(1).SetDisplayValue(90);
    obj.Add("y", 0.25f);

    const std::string expected = "Refinable Object:Toy, with 3 parameters\n"
                                 "#0#x:     0.500000000000  Limited "
                                 "(0.000000000000,1.000000000000),Periodic\n"
                                 "#1#Phi:    90.000000000000  Fixed\n"
                                 "#2#y:     0.250000000000  \n";
    {
        ConsoleCapture console;
        std::ostringstream fresh;
        std::cout.copyfmt(fresh);
        obj.Print();
        EXPECT_EQ(console.Text(), expected);
    }
    // An unused parameter drops out of the listing, but the header still counts 3 and y keeps #2,
    // because the numbers are positions in the list.
    obj.GetPar(1).SetUsed(false);
    ConsoleCapture console;
    std::ostringstream fresh;
    std::cout.copyfmt(fresh);
    obj.Print();
    EXPECT_EQ(console.Text(), "Refinable Object:Toy, with 3 parameters\n"
                              "#0#x:     0.500000000000  Limited "
                              "(0.000000000000,1.000000000000),Periodic\n"
                              "#2#y:     0.250000000000  \n");
}

TEST(RefinableObj, SetFixedByTypeFollowsTheTypeTreeThroughSubObjects)
{
    ToyTree tree;
    // No parameter carries this type itself. The length and angle types lie below it, and that is
    // how they are reached.
    tree.a.SetFixedByType(ParTypeUnitCell, true);
    for (Toy* obj : {&tree.a, &tree.b, &tree.c, &tree.d}) {
        for (long k = 0; k < obj->GetParameterCount(); ++k) {
            // The parameters of the tree repeat in groups of five by type, and places 0 and 1 of
            // each group belong to the unit cell.
            const bool cell = k % 5 < 2; // the length and angle parameters
            EXPECT_EQ(obj->GetPar(k).IsFixed(), cell) << obj->GetName() << " " << k;
        }
    }

    // Frees everything first, or the cell parameters fixed above would spoil the next check.
    tree.a.UnfixAllParameters();
    tree.a.SetFixedByType(ParTypeScatteringData, true);
    for (Toy* obj : {&tree.a, &tree.d}) {
        for (long k = 0; k < obj->GetParameterCount(); ++k) {
            const bool profile = k % 5 == 4; // scale factors and wavelengths stay free
            EXPECT_EQ(obj->GetPar(k).IsFixed(), profile) << obj->GetName() << " " << k;
        }
    }

    tree.a.FixAllParameters();
    // Every type lies below the root, so this frees all parameters, down to those of D.
    tree.a.SetFixedByType(ParTypeRoot, false);
    EXPECT_FALSE(tree.d.GetPar(2).IsFixed());
    tree.a.FixAllParameters();
    EXPECT_TRUE(tree.d.GetPar(2).IsFixed());
}

TEST(RefinableObj, RelativeLimitsTickAndTheStepDoesNot)
{
    ToyTree tree;
    RefinableObjClock before = tree.d.clock;
    // A new step alters no value, so D's clock must stand still and nothing that depends on it is
    // computed again.
    tree.a.SetOptimStepByType(ParTypeCellLength, 0.125f);
    EXPECT_EQ(tree.d.clock.Stamp(), before.Stamp());
    EXPECT_EQ(tree.d.GetPar(0).GetOptimStep(), 0.125f);
    EXPECT_EQ(tree.d.GetPar(1).GetOptimStep(), 0.01f);
    // 145 is a multiple of 5, so this parameter is a cell length like D's parameter 0.
    EXPECT_EQ(tree.a.GetPar(145).GetOptimStep(), 0.125f);

    tree.a.SetFixedByType(ParTypeCellLength, true);
    EXPECT_EQ(tree.d.clock.Stamp(), before.Stamp());

    // Both numbers are offsets from the present value v, not bounds, so the limits become v - 0.25
    // and v + 0.5.
    tree.a.SetRelativeLimitsByType(ParTypeCellLength, -0.25f, 0.5f);
    EXPECT_TRUE(tree.d.clock > before);
    const RefinablePar& length = tree.d.GetPar(0);
    EXPECT_TRUE(length.HasLimits());
    EXPECT_EQ(length.GetMin(), length.GetValue() - 0.25f);
    EXPECT_EQ(length.GetMax(), length.GetValue() + 0.5f);
    EXPECT_FALSE(tree.d.GetPar(1).HasLimits());
}

TEST(RefinableObj, EnterAndLeaveOptimizationDriveTheWindows)
{
    TestWindows::ScopedObjectWindowDouble doubles;
    ToyTree tree;
    for (Toy* obj : {&tree.a, &tree.b, &tree.c, &tree.d})
        ASSERT_NE(obj->WXCreate(TestWindows::FakeParent()), nullptr);
    EXPECT_EQ(TestWindows::Events(),
              (std::vector<std::string>{"create object A", "create object B", "create object C",
                                        "create object D"}));

    // D is reached through B and through C.
    const std::vector<std::pair<Toy*, int>> visits = {
        {&tree.a, 1}, {&tree.b, 1}, {&tree.c, 1}, {&tree.d, 2}};
    // The walk has no memory of visited objects, so D is entered twice, once through each parent,
    // and its window is told twice.
    tree.a.EnterOptimization(true, false);
    for (const auto& [obj, n] : visits) {
        EXPECT_TRUE(obj->IsInOptimization()) << obj->GetName();
        const TestWindows::FakeWindow& window = *TestWindows::FakeWindowOf(*obj);
        EXPECT_EQ(window.EnableHistory(), std::vector<bool>(n, false)) << obj->GetName();
        // Entering only switches the history off; the windows do not read the model again until
        // the optimization ends.
        EXPECT_EQ(window.ReadModelCalls(), 0) << obj->GetName();
    }

    tree.a.LeaveOptimization();
    for (const auto& [obj, n] : visits) {
        EXPECT_FALSE(obj->IsInOptimization()) << obj->GetName();
        const TestWindows::FakeWindow& window = *TestWindows::FakeWindowOf(*obj);
        // Each visit adds one false on entering and one true on leaving. For D this makes false,
        // false, true, true.
        std::vector<bool> expected(n, false);
        expected.insert(expected.end(), n, true);
        EXPECT_EQ(window.EnableHistory(), expected) << obj->GetName();
        EXPECT_EQ(window.ReadModelCalls(), n) << obj->GetName();
    }
}

TEST(RefinableObj, EnterAndLeaveOptimizationWithoutWindowsOnlySwitchTheFlag)
{
    ToyTree tree;
    // The objects have no windows here, so both walks must get by with null peers and still reach
    // D.
    tree.a.EnterOptimization(false, false);
    for (Toy* obj : {&tree.a, &tree.b, &tree.c, &tree.d}) EXPECT_TRUE(obj->IsInOptimization());
    tree.a.LeaveOptimization();
    for (Toy* obj : {&tree.a, &tree.b, &tree.c, &tree.d}) EXPECT_FALSE(obj->IsInOptimization());
}

TEST(RefinableObj, WindowIsForgottenOrDeletedWithTheObject)
{
    {
        TestWindows::ScopedObjectWindowDouble doubles;
        {
            Toy obj("Toy");
            WindowPeer* window = obj.WXCreate(TestWindows::FakeParent());
            delete window; // the window goes first and tells the object
            EXPECT_EQ(obj.WXGetPeer(), nullptr);
            // This second window is left to the object's destructor, which accounts for the last
            // "destroy Toy" in the log.
            obj.WXCreate(TestWindows::FakeParent());
        }
        EXPECT_EQ(TestWindows::Events(),
                  (std::vector<std::string>{"create object Toy", "destroy Toy",
                                            "create object Toy", "destroy Toy"}));
    }
    Toy plain; // no window factory installed
    EXPECT_EQ(plain.WXCreate(TestWindows::FakeParent()), nullptr);
    EXPECT_EQ(plain.WXGetPeer(), nullptr);
}

TEST(RefinableObj, DestructionLeavesSubObjectsAliveWithoutTheClient)
{
    Toy d("D");
    Toy b("B");
    Toy c("C");
    auto a = std::make_unique<Toy>("A");
    // Gives A parameters, and below also a saved set, so that its destruction has more than links
    // to clear away.
    AddTreeParameters(*a, 3);
    a->AddSub(b);
    a->AddSub(c);
    b.AddSub(d);
    c.AddSub(d);
    a->CreateRefParSet("set");
    // Counted with all four objects alive, so the departure of A has to lower it by exactly one.
    const long registered = RefinableObjRegistry.GetCount();

    a.reset();
    EXPECT_EQ(RefinableObjRegistry.GetCount(), registered - 1);
    for (const Toy* obj : {&b, &c, &d}) EXPECT_GE(RefinableObjRegistry.IndexOf(obj), 0);
    EXPECT_EQ(b.GetClients().GetCount(), 0);
    EXPECT_EQ(c.GetClients().GetCount(), 0);
    // D keeps both clients, since A was only ever above it indirectly. The order is the one in
    // which B and C added it.
    EXPECT_EQ(Members(d.GetClients()), (std::vector<const RefinableObj*>{&b, &c}));
    EXPECT_EQ(b.GetSubObjects().GetCount(), 1);
}

TEST(RefinableObj, WalkingFunctionsReachEveryObjectBelowTheRegistry)
{
    Toy e("E"); // added below D later; outlives the tree
    ToyTree tree;
    ObjRegistry<RefinableObj> all;
    RegisterWithSubObjects(tree.a, all);
    // The walk goes down first: A, B, then D through B, and C last. D comes up again below C, but
    // a registry keeps a member only once.
    EXPECT_EQ(Members(all), (std::vector<const RefinableObj*>{&tree.a, &tree.b, &tree.d, &tree.c}));

    ObjRegistry<RefinableObj> refined;
    // Only A is listed, so anything found further down comes from walking the sub-objects.
    refined.Add(&tree.a);
    RefinableObjClock newest;
    FindNewestParameterListClock(refined, newest);
    EXPECT_EQ(newest.Stamp(), tree.d.GetParameterListClock().Stamp()); // D's list was built last
    // The late parameter ticks the list clock of D, two levels below A, and the next search must
    // come back with that stamp.
    tree.d.Add("late", 0);
    FindNewestParameterListClock(refined, newest);
    EXPECT_EQ(newest.Stamp(), tree.d.GetParameterListClock().Stamp());

    RefinableObjClock newestList;
    FindNewestRegistryClock(refined, newestList);
    // A joined this list after the tree had been put together, so the list's own clock is the
    // newest of all.
    EXPECT_EQ(newestList.Stamp(), refined.GetListClock().Stamp());
    // Adding E ticks D's registry of sub-objects, which is now newer than the clock of the list at
    // the top.
    tree.d.AddSubObject(e);
    FindNewestRegistryClock(refined, newestList);
    EXPECT_EQ(newestList.Stamp(), tree.d.GetSubObjects().GetListClock().Stamp());
}

TEST(RefinableObj, WindowGoesBeforeTheParametersAndTheirFields)
{
    TestWindows::ScopedObjectWindowDouble objectWindows;
    TestWindows::ScopedFieldDoubles fieldWindows;
    {
        Toy obj("Toy");
        obj.Add("x", 0.5f).WXCreate(TestWindows::FakeParent());
        // The object's window is created after the field but must be destroyed before it. In the
        // opposite order the parameter would be gone while the window could still ask for its
        // value.
        obj.WXCreate(TestWindows::FakeParent());
    }
    // The object's window may still read the parameter while it is destroyed.
    EXPECT_EQ(TestWindows::Events(),
              (std::vector<std::string>{"create field x width 50", "create object Toy",
                                        "destroy Toy", "destroy x"}));
}
