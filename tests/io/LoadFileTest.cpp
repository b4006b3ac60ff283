/*
 * Loads save files from disk and from streams and checks what was created, what failed and what
 * was warned about. A loader pairs an element name with a create function; that returns a
 * LoadedObject, whose first function reads the element from the stream and whose second refreshes
 * the display. The doubles' loaders put the new objects into registries, so the tests compare
 * registry counts with the LoadResult. Objects created before a failure are expected to stay.
 */
#include "io/SaveFile.h"
#include "io/XmlText.h"

#include "support/ConsoleCapture.h"
#include "support/FileText.h"
#include "support/ScopedSaveFunction.h"
#include "support/ScopedWorkDir.h"
#include "support/TopObjectDouble.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// Replaces the exception's save, so that raising a TesseraException in a test writes no file. It
// returns true, as a save that succeeded would.
bool NoEmergencySave() { return true; }

// The two counts are the objects left in the registries, also after a failed load; their sum must
// equal the result's created.
struct LoadCase {
    std::string text;
    bool ok;
    long crystals;
    long optimizers;
    std::string message;  // a part of the failure message
};

} // namespace

TEST(LoadAllObjectsFromXML, FailsOnAFileWithoutRoot)
{
    ScopedWorkDir dir;
    WriteFileText("empty.xml", "");
    WriteFileText("rootless.xml", "<Crystal Name=\"a\"></Crystal>\n");
    TopObjectDoubles doubles;
    // Three ways to lack a root: no file, a file without content, and an element that stands
    // alone. In each case the message must name the file and nothing may be created, not even the
    // rootless crystal.
    for (const std::string name : {"missing.xml", "empty.xml", "rootless.xml"}) {
        const LoadResult result = LoadAllObjectsFromXML(name, doubles.Loaders());
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.created, 0) << name;
        EXPECT_NE(result.message.find(name), std::string::npos) << result.message;
    }
    EXPECT_EQ(doubles.Count(), 0);
}

TEST(LoadObjectsFromStream, CreatesAnObjectPerKnownTopLevelElement)
{
    // Known elements are found wherever they stand, even after the root's end tag or inside an
    // unknown element, while stray end tags create nothing. The last four texts fail but keep
    // their first crystal; where the value is "abc", loading stops there and the crystal "b"
    // behind it is not created.
    const std::vector<LoadCase> cases = {
        {"<?xml version=\"1.0\"?>\n<Tessera Date=\"x\">\n  <Crystal Name=\"a\">\n  </Crystal>\n</Tessera>",
         true, 1, 0, ""},
        {"<Tessera></Tessera><GlobalOptimObj Name=\"a\"></GlobalOptimObj>", true, 0, 1, ""},
        {"<Tessera><Unknown a=\"1\"><Crystal Name=\"a\"></Crystal></Unknown></Tessera>", true, 1, 0, ""},
        {"<Tessera></Crystal></GlobalOptimObj></Tessera>", true, 0, 0, ""},
        {"<Tessera><Crystal Name=\"a\"/><GlobalOptimObj Name=\"b\"/></Tessera>", true, 1, 1, ""},
        {"<Tessera><Crystal Name=\"a\"></Crystal>", false, 1, 0, "ends before </Tessera>"},
        {"<Tessera><Crystal Name=\"a\"><Par Name=\"x\">0.5", false, 1, 0,
         "element Crystal \"a\": the input ends before its end tag"},
        {"<Tessera><Crystal Name=\"a\"><Par Name=\"x\">abc</Par></Crystal><Crystal Name=\"b\"/></Tessera>",
         false, 1, 0, "element Crystal \"a\": it holds text that cannot be read"},
        {"<Tessera><Crystal Name=\"a\"></Crystal><Crys", false, 1, 0, "ends inside a tag"},
    };
    for (const LoadCase& c : cases) {
        TopObjectDoubles doubles;
        std::istringstream in(c.text);
        const LoadResult result = LoadObjectsFromStream(in, doubles.Loaders());
        EXPECT_EQ(result.ok, c.ok) << c.text << "\n" << result.message;
        EXPECT_EQ(result.created, c.crystals + c.optimizers) << c.text;
        EXPECT_EQ(doubles.crystals.GetCount(), c.crystals) << c.text;
        EXPECT_EQ(doubles.optimizers.GetCount(), c.optimizers) << c.text;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << c.text << "\n" << result.message;
        // A message that starts with "element" means the failure came inside the crystal, which
        // then gets one refresh. When the input ends outside it, the crystal was already read
        // whole and the count stays 0.
        if (!c.ok && c.crystals == 1) {
            // A partly read object shows what it holds.
            EXPECT_EQ(doubles.crystals.Get(0)->RefreshCount(), c.message.find("element") == 0 ? 1 : 0)
                << c.text;
        }
    }
}

TEST(LoadObjectsFromStream, StopsAtAReaderThatRaisesAndKeepsWhatWasCreated)
{
    // The third error is a plain int, which carries no text of its own, so the loader has to
    // supply the reason.
    const std::vector<std::pair<std::function<void()>, std::string>> errors = {
        {[] { throw TesseraException("bad crystal"); }, "bad crystal"},
        {[] { throw std::runtime_error("no memory"); }, "no memory"},
        {[] { throw 0; }, "internal error 0"},
    };
    ScopedSaveFunction noEmergencySave(&NoEmergencySave);
    ConsoleCapture console;
    for (const auto& [raise, reason] : errors) {
        TopObjectDoubles doubles;
        std::vector<ElementLoader> loaders = doubles.Loaders();
        TopObjectDouble* raising = nullptr;
        // Relies on the Crystal loader being the first in the list. The reader takes in the whole
        // element and only then raises, so the value 0.5 is already stored when the error arrives.
        // The inner lambda holds its own copy of raise, while raising is shared by reference so
        // that the checks after the load can reach the object.
        loaders[0].create = [&, raise = raise] {
            raising = new TopObjectDouble(doubles.crystals, "Crystal");
            return LoadedObject{[&, raise](std::istream& is, const XMLCrystTag& tag) {
                                    raising->ReadXML(is, tag);
                                    raise();
                                },
                                [&] { raising->RefreshDisplay(); }};
        };
        std::istringstream in(
            "<Tessera><GlobalOptimObj Name=\"o\"/><Crystal Name=\"c\"><Par Name=\"x\">0.5</Par></Crystal>"
            "<Crystal Name=\"d\"/></Tessera>");
        const LoadResult result = LoadObjectsFromStream(in, loaders);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "element Crystal \"c\": " + reason);
        // Counts the optimizer "o" and the crystal "c", whose reader raised; "d" comes after the
        // error and is not created.
        EXPECT_EQ(result.created, 2);
        EXPECT_EQ(doubles.optimizers.GetCount(), 1);
        ASSERT_EQ(doubles.crystals.GetCount(), 1);
        EXPECT_EQ(raising->Value(), 0.5f);
        EXPECT_EQ(raising->RefreshCount(), 1);
    }
}

TEST(LoadObjectsFromStream, CollectsTheWarningsOfItsReadersApartFromASaveInsideIt)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    // A registry with one object whose writer does nothing but warn, which gives the nested save a
    // warning of its own.
    const std::vector<SavedRegistry> registries = {[] {
        return std::vector<SavedObject>{{"object", [](std::ostream&) { XmlWarn("while saving"); }}};
    }};
    SaveResult nested;
    const std::vector<ElementLoader> loaders = {{"Crystal", [&] {
        return LoadedObject{[&](std::istream&, const XMLCrystTag& tag) {
                                XmlWarn("read " + AttributeValue(tag, "Name"));
                                // The save runs while the load is still collecting. Its warning
                                // must go to its own result, and the next one must reach the
                                // load's list again, so the collectors have to nest.
                                nested = SaveAllObjectsToXML("nested.xml", SaveMode::Emergency, registries);
                                XmlWarn("after the save");
                            },
                            [] {}};
    }}};
    std::istringstream in("<Tessera><Crystal Name=\"a\"/><Crystal Name=\"b\"/></Tessera>");
    const LoadResult result = LoadObjectsFromStream(in, loaders);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"read a", "after the save", "read b", "after the save"}));
    // The variable is overwritten for each of the two crystals, so it holds the single warning of
    // the second save.
    EXPECT_EQ(nested.warnings, std::vector<std::string>{"while saving"});
    EXPECT_NE(console.Text().find("read a\n"), std::string::npos);

    // Outside a save or load a warning goes to the console only.
    XmlWarn("alone");
    // A load starts with an empty list, so the warning given just before must not turn up in it.
    std::istringstream empty("<Tessera></Tessera>");
    EXPECT_TRUE(LoadObjectsFromStream(empty, loaders).warnings.empty());
}
