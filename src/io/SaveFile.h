#pragma once
// The save file: every top-level object of the program under one root element
//   <Tessera Date="2026-12-26T01:25:00GMT">
//     ...one element per object, registry by registry...
//   </Tessera>
// and the loader, which creates a new object for every top-level element it
// knows, adding to the objects that already exist.
#include "io/XMLCrystTag.h"
#include "refinable/ObjRegistry.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Tessera {

// One top-level object as the save sees it.
struct SavedObject {
    std::string label;                            // element and name, for messages
    std::function<void(std::ostream&)> writeXML;  // writes its element at level 1
};

// The members of one registry of top-level objects, in registry order, taken
// from a snapshot so that another thread may change the registry meanwhile.
using SavedRegistry = std::function<std::vector<SavedObject>()>;

template <class T>
SavedRegistry SavedRegistryOf(ObjRegistry<T>& registry, const std::string& elementName)
{
    return [&registry, elementName] {
        std::vector<SavedObject> objects;
        for (T* obj : registry.Snapshot()) {
            objects.push_back({elementName + " \"" + obj->GetName() + "\"",
                               [obj](std::ostream& os) { obj->WriteXML(os, 1); }});
        }
        return objects;
    };
}

// The registries of the save file, in file order: an object is written, and
// so read, before the objects that refer to it by name.
const std::vector<SavedRegistry>& DefaultSavedRegistries();

enum class SaveMode {
    // All or nothing: the file is written under a temporary name and replaces
    // the old one only when complete; on any failure the old file is untouched.
    ReplaceAtomically,
    // As much as possible: each object is written as soon as it is complete,
    // and one whose writer fails is left out.
    Emergency,
};

struct SaveResult {
    bool ok = false;
    std::string fileName;              // the file written, or that could not be
    std::string message;               // what went wrong; empty when ok
    std::vector<std::string> skipped;  // the objects whose writer failed
    std::vector<std::string> warnings;  // what the writers kept or mended (XmlWarn)
};

SaveResult SaveAllObjectsToXML(const std::string& fileName,
                               SaveMode mode = SaveMode::ReplaceAtomically,
                               const std::vector<SavedRegistry>& registries = DefaultSavedRegistries());

// What the loader needs of an object it has just created.
struct LoadedObject {
    std::function<void(std::istream&, const XMLCrystTag&)> readXML;  // reads the element's body
    std::function<void()> refreshDisplay;
};

// One kind of top-level element: its name and how to create a new object of
// it (which registers itself).
struct ElementLoader {
    std::string elementName;
    std::function<LoadedObject()> create;
};

template <class T, class Create>
ElementLoader LoaderOf(const std::string& elementName, Create create)
{
    return {elementName, [create] {
                T* obj = create();
                return LoadedObject{
                    [obj](std::istream& is, const XMLCrystTag& tag) { obj->ReadXML(is, tag); },
                    [obj] { obj->RefreshDisplay(); }};
            }};
}

// The top-level elements that the loader knows.
const std::vector<ElementLoader>& DefaultElementLoaders();

struct LoadResult {
    bool ok = false;
    long created = 0;     // objects created, also when the load failed later
    std::string message;  // what went wrong; empty when ok
    std::vector<std::string> warnings;  // what the readers kept or skipped (XmlWarn)
};

// Skips everything up to the root tag, then creates an object for each start
// or empty tag whose name is in the table and lets it read its element; every
// other tag is dropped. Stops at the first element that cannot be read
// (keeping every object created), and fails too when the input ends inside a
// tag or before the root's end tag.
LoadResult LoadObjectsFromStream(std::istream& is,
                                 const std::vector<ElementLoader>& loaders = DefaultElementLoaders());

LoadResult LoadAllObjectsFromXML(const std::string& fileName,
                                 const std::vector<ElementLoader>& loaders = DefaultElementLoaders());

} // namespace Tessera
