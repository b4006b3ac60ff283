/*
 * Pins down when ScatteringComponentList keeps, grows or replaces its storage, and what it prints
 * and raises for an index out of range. MakeList derives each component's values from its index,
 * so ExpectMadeComponent can tell where a component came from after an append, copy or assignment.
 * The growth cases sit in a table of named lambdas run by one loop, and compare storage addresses
 * to tell work done in place from a remake. The index tests check the exception's message together
 * with the console text, for the const and the non-const operator.
 */
#include "model/ScatteringComponent.h"
#include "refinable/TesseraException.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace Tessera;

namespace {

// Component i of the list has x = i + 0.25, y = 2i, z = 0.5 - i, occupancy 0.5,
// correction 1 and no power.
ScatteringComponentList MakeList(int n)
{
    // Built with n, so count and capacity are both n. The growth cases rely on this to place a
    // list just at or below its capacity.
    ScatteringComponentList list(n);
    for (int i = 0; i < n; ++i) {
        ScatteringComponent& c = list(i);
        // These values are multiples of a quarter, exact in float for small i, so the checks can
        // compare with plain equality.
        c.x = i + 0.25f;
        c.y = 2.0f * i;
        c.z = 0.5f - i;
        c.occupancy = 0.5f;
        c.dynamicalCorrection = 1;
    }
    return list;
}

// Component i holds what MakeList put into component `source`.
void ExpectMadeComponent(const ScatteringComponentList& list, int i, int source)
{
    // After an append, i and source differ: when two components are added to a list of one,
    // component 2 comes from source 1 and must have x = 1.25.
    const ScatteringComponent& c = list(i);
    EXPECT_EQ(c.x, source + 0.25f) << "component " << i;
    EXPECT_EQ(c.y, 2.0f * source) << "component " << i;
    EXPECT_EQ(c.z, 0.5f - source) << "component " << i;
    EXPECT_EQ(c.occupancy, 0.5f) << "component " << i;
    EXPECT_EQ(c.dynamicalCorrection, 1.0f) << "component " << i;
}

// Blank includes occupancy and correction at 0, not 1, and no power. A slot that is used again
// must meet this just like a new one.
void ExpectBlankComponent(const ScatteringComponent& c)
{
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.occupancy, 0.0f);
    EXPECT_EQ(c.dynamicalCorrection, 0.0f);
    EXPECT_EQ(c.power, nullptr);
}

std::string NullAddress()
{
    // How a null pointer prints is up to the standard library, so the expected text is made by a
    // stream here instead of being written out.
    std::ostringstream out;
    out << static_cast<const void*>(nullptr);
    return out.str();
}

// The message of the TesseraException that `action` raises, or "" when none.
std::string RaisedMessage(const std::function<void()>& action)
{
    // Only TesseraException is turned into a message. Any other exception passes through to the
    // test framework and fails the test.
    try {
        action();
    } catch (const TesseraException& e) {
        return e.Message();
    }
    return "";
}

// Start of the text printed when the exception is raised. Its position in the captured output
// shows whether the list was printed first.
const char* const kExceptionHeader = "Meridian ++ exception thrown!!\n";

// Each check builds its own lists, so cases can be added or reordered freely. The name labels
// failures in the trace.
struct GrowthCase {
    const char* name;
    std::function<void()> check;
};

} // namespace

TEST(ScatteringComponentList, StorageGrowsExactlyAndNeverShrinks)
{
    const GrowthCase cases[] = {
        {"constructor with n gives count n, capacity n, blank components",
         [] {
             const ScatteringComponentList list(3);
             EXPECT_EQ(list.GetComponentCount(), 3);
             EXPECT_EQ(list.GetCapacityForTest(), 3);
             for (int i = 0; i < 3; ++i) ExpectBlankComponent(list(i));
         }},
        {"++ on an empty list gives count 1, capacity 1; a second ++ gives capacity 2",
         [] {
             ScatteringComponentList list;
             // Growth is by exactly one slot, 1 and then 2, with no spare room. Don't hold
             // references to components across a ++.
             ++list;
             EXPECT_EQ(list.GetComponentCount(), 1);
             EXPECT_EQ(list.GetCapacityForTest(), 1);
             // Marks the first component, so that the next ++ has to carry it over into the larger
             // storage.
             list(0).x = 7;
             ++list;
             EXPECT_EQ(list.GetComponentCount(), 2);
             EXPECT_EQ(list.GetCapacityForTest(), 2);
             EXPECT_EQ(list(0).x, 7.0f);
             ExpectBlankComponent(list(1));
         }},
        {"++ after Clear with room keeps the storage and blanks the reused slot",
         [] {
             ScatteringComponentList list = MakeList(3);
             const ScatteringComponent* storage = list.GetStorageForTest();
             list.Clear();
             // Slot 0 held x = 0.25 and occupancy 0.5 before Clear. The ++ must blank it, or those
             // values would show up in the new component.
             ++list;
             EXPECT_EQ(list.GetStorageForTest(), storage);
             EXPECT_EQ(list.GetCapacityForTest(), 3);
             ExpectBlankComponent(list(0));
         }},
        {"+= of an empty list onto a full list remakes the storage at the same size",
         [] {
             ScatteringComponentList list = MakeList(3);
             const ScatteringComponent* storage = list.GetStorageForTest();
             // 3 + 0 equals the capacity of 3. An append stays in place only when the new count is
             // below the capacity, so even adding nothing remakes the storage here.
             list += ScatteringComponentList();
             // Differing addresses can be relied on only if the new block is allocated before the
             // old one is released; in the other order the allocator may hand back the same
             // address.
             EXPECT_NE(list.GetStorageForTest(), storage);
             EXPECT_EQ(list.GetComponentCount(), 3);
             EXPECT_EQ(list.GetCapacityForTest(), 3);
             for (int i = 0; i < 3; ++i) ExpectMadeComponent(list, i, i);
         }},
        {"+= reaching the capacity exactly remakes the storage",
         [] {
             ScatteringComponentList list = MakeList(4);
             const ScatteringComponent* storage = list.GetStorageForTest();
             list.Clear();
             // The count is 0 after Clear, so 0 + 4 meets the capacity of 4 exactly. The four
             // components would fit, but the storage is remade all the same.
             list += MakeList(4);
             EXPECT_NE(list.GetStorageForTest(), storage);
             EXPECT_EQ(list.GetCapacityForTest(), 4);
             for (int i = 0; i < 4; ++i) ExpectMadeComponent(list, i, i);
         }},
        {"+= below the capacity appends in place",
         [] {
             ScatteringComponentList list = MakeList(5);
             const ScatteringComponent* storage = list.GetStorageForTest();
             // Leaves one component in storage for five. The append then makes 1 + 2 = 3, below 5,
             // so the address must not change.
             list = MakeList(1);
             list += MakeList(2);
             EXPECT_EQ(list.GetStorageForTest(), storage);
             EXPECT_EQ(list.GetComponentCount(), 3);
             EXPECT_EQ(list.GetCapacityForTest(), 5);
             ExpectMadeComponent(list, 0, 0);
             ExpectMadeComponent(list, 1, 0);
             ExpectMadeComponent(list, 2, 1);
         }},
        {"+= of a list onto itself doubles it",
         [] {
             ScatteringComponentList list = MakeList(2);
             // The source is also the list being grown: 2 + 2 exceeds the capacity of 2. Its
             // components must be read before the old storage goes, and its count before it is
             // updated. The result comes from sources 0, 1, 0, 1.
             list += list;
             EXPECT_EQ(list.GetComponentCount(), 4);
             EXPECT_EQ(list.GetCapacityForTest(), 4);
             for (int i = 0; i < 4; ++i) ExpectMadeComponent(list, i, i % 2);
         }},
        {"= from a shorter list keeps the storage",
         [] {
             ScatteringComponentList list = MakeList(4);
             const ScatteringComponent* storage = list.GetStorageForTest();
             list = MakeList(2);
             EXPECT_EQ(list.GetStorageForTest(), storage);
             EXPECT_EQ(list.GetComponentCount(), 2);
             EXPECT_EQ(list.GetCapacityForTest(), 4);
             for (int i = 0; i < 2; ++i) ExpectMadeComponent(list, i, i);
         }},
        {"= from a longer list replaces the storage at the source's count",
         [] {
             ScatteringComponentList list = MakeList(2);
             const ScatteringComponentList source = MakeList(5);
             list = source;
             EXPECT_EQ(list.GetComponentCount(), 5);
             EXPECT_EQ(list.GetCapacityForTest(), 5);
             // The two lists must not share storage, or a change to one would show in the other.
             EXPECT_NE(list.GetStorageForTest(), source.GetStorageForTest());
             for (int i = 0; i < 5; ++i) ExpectMadeComponent(list, i, i);
         }},
        {"the copy constructor takes count and capacity into fresh storage",
         [] {
             ScatteringComponentList source = MakeList(5);
             // Puts two components into storage for five. With count and capacity different, the
             // copy has to take over each of them separately.
             source = MakeList(2);
             const ScatteringComponentList copy(source);
             EXPECT_EQ(copy.GetComponentCount(), 2);
             EXPECT_EQ(copy.GetCapacityForTest(), 5);
             EXPECT_NE(copy.GetStorageForTest(), source.GetStorageForTest());
             for (int i = 0; i < 2; ++i) ExpectMadeComponent(copy, i, i);
         }},
        {"Clear keeps storage and capacity",
         [] {
             ScatteringComponentList list = MakeList(3);
             const ScatteringComponent* storage = list.GetStorageForTest();
             list.Clear();
             EXPECT_EQ(list.GetComponentCount(), 0);
             EXPECT_EQ(list.GetCapacityForTest(), 3);
             EXPECT_EQ(list.GetStorageForTest(), storage);
         }},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(ScatteringComponentList, NegativeIndexRaisesWithoutPrintingTheList)
{
    ScatteringComponentList list = MakeList(2);
    // The same list seen through a const reference, which selects the const operator. For a
    // negative index both forms raise the same text.
    const ScatteringComponentList& readOnly = list;
    const std::string negative = "ScatteringComponentList::operator()&(i):: i<0!!";
    ConsoleCapture console;
    EXPECT_EQ(RaisedMessage([&] { list(-1); }), negative);
    // The header at position 0 proves that no listing came before it.
    EXPECT_EQ(console.Text().rfind(kExceptionHeader, 0), 0u) << console.Text();
    // Emptied so that the prefix test on the second call starts again at position 0.
    console.Clear();
    EXPECT_EQ(RaisedMessage([&] { readOnly(-1); }), negative);
    EXPECT_EQ(console.Text().rfind(kExceptionHeader, 0), 0u) << console.Text();
}

// Index 2 on a list of two is the first one past the end. The message says i>mNbComponent, but an
// index equal to the count raises it too.
TEST(ScatteringComponentList, IndexAtTheCountPrintsTheListAndRaisesTheTextOfItsForm)
{
    ScatteringComponentList list = MakeList(2); // no power: dummy components
    const ScatteringComponentList& readOnly = list;
    // Component 1 from MakeList has x = 1.25, y = 2 and z = -0.5, then occupancy 0.5 and
    // correction 1. With no power set, the line goes on with the null address, -1 and DUMMY.
    const std::string listing = "Number of Scattering components:2\n"
                                "0:0.25 0 0.5 0.5 1 " + NullAddress() + " -1 DUMMY\n"
                                "1:1.25 2 -0.5 0.5 1 " + NullAddress() + " -1 DUMMY\n";
    ConsoleCapture console;
    EXPECT_EQ(RaisedMessage([&] { readOnly(2); }),
              "ScatteringComponentList::operator()(i):: i>mNbComponent!!");
    // The listing must come directly before the header: the list is printed first, then the
    // exception is raised.
    EXPECT_EQ(console.Text().rfind(listing + kExceptionHeader, 0), 0u) << console.Text();
    console.Clear();
    // Here the two forms differ: the non-const operator has an & in its text, which tells a
    // maintainer which overload was called.
    EXPECT_EQ(RaisedMessage([&] { list(2); }),
              "ScatteringComponentList::operator()&(i):: i>mNbComponent!!");
    EXPECT_EQ(console.Text().rfind(listing + kExceptionHeader, 0), 0u) << console.Text();
}
