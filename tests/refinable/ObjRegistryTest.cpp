/*
 * Checks ObjRegistry, a list that finds members by position, address or name, and the windows that
 * mirror it. Item and the window doubles write to one shared Events() log, so a test can compare
 * the exact order of creations and destructions across both. Tests often clear that log after
 * their setup, to leave just the events of the step under test. Members are not owned by the
 * registry: they survive Remove, RemoveAll and its destruction, and only DeleteAll destroys them.
 */
#include "refinable/ObjRegistry.h"
#include "refinable/RefinableObjRegistries.h"

#include "support/ConsoleCapture.h"
#include "support/WindowDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tessera;
using TestWindows::Events;

namespace {

// A small member type with a window of its own, as model objects have. Tests
// declare members before the registry, so that a registry window never outlives
// a member whose window it holds.
class Item {
public:
    explicit Item(std::string name, std::string type = "Item", bool hasWindow = true)
        : name_(std::move(name)), type_(std::move(type)), hasWindow_(hasWindow)
    {
    }
    ~Item()
    {
        // Leaving comes first, while the name and the window still exist for the registry to use.
        // The window goes next, so "delete item" is the last event an item logs.
        if (leaveOnDestruction_ != nullptr) leaveOnDestruction_->Remove(this);
        WXDeletePeer();
        Events().push_back("delete item " + name_);
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    const std::string& GetName() const { return name_; }
    const std::string& GetObjectType() const { return type_; }
    WindowPeer* WXCreate(wxWindow* parent)
    {
        // A null result stands for a member that has no window, which the registry has to accept.
        if (!hasWindow_) return nullptr;
        Events().push_back("create " + name_);
        // The callback clears peer_ when something else destroys the window, such as the registry
        // window that contains it. Without it WXDeletePeer would delete the same window twice.
        peer_ = new TestWindows::FakeWindow(name_, parent, [this] { peer_ = nullptr; });
        return peer_;
    }
    WindowPeer* WXGetPeer() const { return peer_; }
    void WXDeletePeer()
    {
        WindowPeer* window = peer_;
        // Cleared before the delete, so that nothing running during the window's destruction can
        // reach it through this item. Deleting a null pointer does nothing, so repeated calls are
        // harmless.
        peer_ = nullptr;
        delete window;
    }
    // Makes the destructor leave the registry, as model objects leave theirs.
    void LeaveOnDestruction(ObjRegistry<Item>* registry) { leaveOnDestruction_ = registry; }

private:
    std::string name_;
    std::string type_;
    bool hasWindow_;
    WindowPeer* peer_ = nullptr;
    ObjRegistry<Item>* leaveOnDestruction_ = nullptr;
};

using FakeItemRegistryWindow = TestWindows::FakeRegistryWindow<Item>;

std::vector<Item*> Members(const ObjRegistry<Item>& registry)
{
    std::vector<Item*> members;
    for (long i = 0; i < registry.GetCount(); ++i) members.push_back(registry.Get(i));
    return members;
}

} // namespace

TEST(ObjRegistry, DuplicateAddKeepsOneEntryOneTickOneWindow)
{
    TestWindows::ScopedRegistryWindowDouble<Item> doubles;
    Item a("a");
    ObjRegistry<Item> registry("Items");
    registry.WXCreate(TestWindows::FakeParent());
    registry.Add(&a);
    // A copy of the clock, since the comparison below needs the state from before the second Add.
    const RefinableObjClock afterFirst = registry.GetListClock();
    EXPECT_TRUE(afterFirst > RefinableObjClock());
    registry.Add(&a);
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_FALSE(registry.GetListClock() > afterFirst);
    EXPECT_EQ(Events(), (std::vector<std::string>{"create registry Items", "create a"}));
}

TEST(ObjRegistry, ManyMembersKeepTheirOrder)
{
    std::vector<std::unique_ptr<Item>> items;
    ObjRegistry<Item> registry("Items");
    // The items are held by pointer, so their addresses stay the same while the vector grows and
    // the registry's entries remain valid.
    for (int i = 0; i < 150; ++i) {
        items.push_back(std::make_unique<Item>("item" + std::to_string(i)));
        registry.Add(items.back().get());
    }
    ASSERT_EQ(registry.GetCount(), 150);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(registry.Get(i), items[i].get()) << i;
    EXPECT_EQ(registry.IndexOf(items[100].get()), 100);
}

TEST(ObjRegistry, RemoveMovesTheLastMemberIntoTheGap)
{
    Item a("a"), b("b"), c("c"), absent("absent");
    ObjRegistry<Item> registry("Items");
    registry.Add(&a);
    registry.Add(&b);
    registry.Add(&c);
    const RefinableObjClock beforeRemoval = registry.GetListClock();
    // From {a, b, c}, c moves into slot 0 and the list becomes {c, b}. Removal therefore does not
    // keep the order, and an index held across it may name another member.
    registry.Remove(&a);
    EXPECT_EQ(Members(registry), (std::vector<Item*>{&c, &b}));
    EXPECT_TRUE(registry.GetListClock() > beforeRemoval);

    const RefinableObjClock afterRemoval = registry.GetListClock();
    // Neither a stranger nor a member already removed may change the list or tick its clock.
    registry.Remove(&absent);
    registry.Remove(&a);
    EXPECT_EQ(Members(registry), (std::vector<Item*>{&c, &b}));
    EXPECT_FALSE(registry.GetListClock() > afterRemoval);
    EXPECT_EQ(registry.IndexOf(&a), -1);
}

TEST(ObjRegistry, FindReturnsTheMemberAddedLast)
{
    Item first("Cu", "Atom"), second("Cu", "Ion"), other("O", "Atom");
    ObjRegistry<Item> registry("Items");
    registry.Add(&first);
    registry.Add(&other);
    registry.Add(&second);
    // The slots are 0 Cu/Atom, 1 O/Atom and 2 Cu/Ion. The name alone matches 0 and 2 and yields
    // the higher one; adding the type "Atom" narrows it to 0.
    EXPECT_EQ(registry.Find("Cu"), 2);
    EXPECT_EQ(registry.Get("Cu"), &second);
    EXPECT_EQ(registry.Find("Cu", "Atom", false), 0);
    EXPECT_EQ(registry.Get("Cu", "Ion"), &second);
}

TEST(ObjRegistry, FindOfAnAbsentNamePrintsTheListingAndRaises)
{
    ObjRegistry<Item> registry("Empty registry");
    ConsoleCapture console;
    try {
        registry.Find("abc");
        FAIL() << "no exception";
    } catch (const TesseraException& e) {
        EXPECT_EQ(e.Message(), "ObjRegistry<T>::Find(abc): Not found !!");
    }
    // The listing comes before the exception's own text, so it has been printed by the time the
    // exception reports itself. Just the start is compared, which leaves open what follows the
    // message.
    const std::string expectedStart =
        "ObjRegistry<T>::Find(abc): Not found !!\n"
        "Empty registry :0 object registered:\n"
        "Meridian ++ exception thrown!!\n"
        "  Message: ObjRegistry<T>::Find(abc): Not found !!\n";
    EXPECT_EQ(console.Text().substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(registry.GetCount(), 0);
}

TEST(ObjRegistry, FindByNameAndClassWithoutThrowReturnsMinusOne)
{
    Item cu("Cu", "Atom");
    ObjRegistry<Item> registry("List of all Crystals");
    registry.Add(&cu);
    ConsoleCapture console;
    // With true as the last argument a miss returns -1 instead of raising, yet it still prints the
    // message and the listing.
    EXPECT_EQ(registry.Find("Cu", "Ion", true), -1);
    EXPECT_EQ(console.Text(),
              "ObjRegistry<T>::Find(Cu,Ion): Not found !!\n"
              "List of all Crystals :1 object registered:\n"
              "0(Cu)\n");
    console.Clear();
    EXPECT_THROW(registry.Find("Fe", "Atom", false), TesseraException);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(console.Text().rfind("ObjRegistry<T>::Find(Fe,Atom): Not found !!\n", 0), 0u);
}

TEST(ObjRegistry, MemberWindowsFollowMembership)
{
    TestWindows::ScopedRegistryWindowDouble<Item> doubles;
    Item a("a"), b("b"), c("c"), windowless("windowless", "Item", false);
    ObjRegistry<Item> registry("Items");
    registry.Add(&a);
    registry.Add(&b);
    EXPECT_TRUE(Events().empty()); // no window yet

    // Members added earlier get their windows now, in list order; c, added afterwards, gets its
    // window inside Add.
    auto* window = static_cast<FakeItemRegistryWindow*>(registry.WXCreate(TestWindows::FakeParent()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Parent(), TestWindows::FakeParent());
    registry.Add(&c);
    registry.Add(&windowless);
    EXPECT_EQ(Events(), (std::vector<std::string>{"create registry Items", "create a", "create b", "create c"}));
    // The windowless member leaves no entry here, not even a null one.
    ASSERT_EQ(window->Members(), (std::vector<WindowPeer*>{a.WXGetPeer(), b.WXGetPeer(), c.WXGetPeer()}));
    for (WindowPeer* member : window->Members()) {
        EXPECT_EQ(static_cast<TestWindows::FakeWindow*>(member)->Parent(), window->AsParent());
    }

    Events().clear();
    registry.Remove(&b);
    registry.Remove(&windowless); // no window to remove
    EXPECT_EQ(Events(), std::vector<std::string>{"destroy b"});
    EXPECT_EQ(b.WXGetPeer(), nullptr);

    Events().clear();
    const RefinableObjClock beforeRemoveAll = registry.GetListClock();
    registry.RemoveAll();
    // Removing b put the windowless member into slot 1, and removing that one brought c there, so
    // the list was {a, c} and the windows go in that order.
    EXPECT_EQ(Events(), (std::vector<std::string>{"destroy a", "destroy c"}));
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_TRUE(registry.GetListClock() > beforeRemoveAll);
    EXPECT_TRUE(window->Members().empty());
    EXPECT_EQ(a.GetName(), "a"); // members stay alive
}

TEST(ObjRegistry, DeleteAllRemovesEachWindowThenDeletesTheMember)
{
    TestWindows::ScopedRegistryWindowDouble<Item> doubles;
    ObjRegistry<Item> registry("Items");
    registry.WXCreate(TestWindows::FakeParent());
    for (const char* name : {"a", "b", "c"}) {
        auto* item = new Item(name);
        // Each destructor will call Remove on the registry while DeleteAll is still at work, so
        // DeleteAll has to cope with a list that may change under it.
        item->LeaveOnDestruction(&registry);
        registry.Add(item);
    }
    Events().clear();
    const RefinableObjClock before = registry.GetListClock();
    registry.DeleteAll();
    // Window and member go in pairs, in the order of adding. Had a destructor's Remove moved c
    // into a's gap, c would have come before b.
    EXPECT_EQ(Events(), (std::vector<std::string>{"destroy a", "delete item a", "destroy b",
                                                  "delete item b", "destroy c", "delete item c"}));
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_TRUE(registry.GetListClock() > before);
}

TEST(ObjRegistry, DestroyingTheRegistryKeepsItsMembers)
{
    TestWindows::ScopedRegistryWindowDouble<Item> doubles;
    Item a("a"), b("b");
    {
        ObjRegistry<Item> registry("Items");
        registry.Add(&a);
        registry.Add(&b);
        registry.WXCreate(TestWindows::FakeParent());
        Events().clear();
    }
    // The registry window went, and with it the member windows; no member did.
    EXPECT_EQ(Events(), (std::vector<std::string>{"destroy a", "destroy b", "destroy registry Items"}));
    // The pointers must be null, because the destructors of a and b call WXDeletePeer later and
    // would otherwise delete windows that are already gone.
    EXPECT_EQ(a.WXGetPeer(), nullptr);
    EXPECT_EQ(b.WXGetPeer(), nullptr);
    EXPECT_EQ(b.GetName(), "b");
}

TEST(ObjRegistry, RegistryWindowGoneFirstIsForgotten)
{
    TestWindows::ScopedRegistryWindowDouble<Item> doubles;
    Item a("a");
    ObjRegistry<Item> registry("Items");
    // The window is destroyed from outside, so the registry has to drop its pointer then, or the
    // Add below would use a dead window.
    delete registry.WXCreate(TestWindows::FakeParent());
    Events().clear();
    registry.Add(&a); // no window to show it in any more
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(a.WXGetPeer(), nullptr);
}

TEST(ObjRegistry, WXCreateWithoutFactoryCreatesNothing)
{
    Item a("a");
    ObjRegistry<Item> registry("Items");
    registry.Add(&a);
    // No window double is in scope here, so there is no factory, and the member must not get a
    // window without a registry window to hold it.
    EXPECT_EQ(registry.WXCreate(TestWindows::FakeParent()), nullptr);
    EXPECT_EQ(a.WXGetPeer(), nullptr);
}

// The counts hold only if every object registered earlier in the process has left again, so no
// test may leave a registered object alive.
TEST(GlobalRegistries, ExistEmptyWithTheirNames)
{
    EXPECT_EQ(RefinableObjRegistry.GetName(), "Global RefinableObj registry");
    EXPECT_EQ(TopRefinableObjRegistry.GetName(), "Global Top RefinableObj registry");
    EXPECT_EQ(RefinableObjRegistry.GetCount(), 0);
    EXPECT_EQ(TopRefinableObjRegistry.GetCount(), 0);
}
