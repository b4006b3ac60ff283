#pragma once
// How a reader resolves a name that the file uses as a reference: to the last
// member of that name (ObjRegistry::Find). Writers check each reference they
// write against it, so that a name shared by two objects cannot bind to the
// wrong one after a reload without a warning.
#include "refinable/ObjRegistry.h"

#include <string>

namespace Tessera {

// The index of the last of the first `count` members named name, or -1;
// quiet, unlike ObjRegistry::Find.
template <class T>
long LastNamedIndex(const ObjRegistry<T>& registry, const std::string& name, long count)
{
    for (long i = count - 1; i >= 0; --i) {
        if (registry.Get(i)->GetName() == name) return i;
    }
    return -1;
}

template <class T>
bool NameResolvesTo(const ObjRegistry<T>& registry, const std::string& name, const T* member)
{
    const long i = LastNamedIndex(registry, name, registry.GetCount());
    return i >= 0 && registry.Get(i) == member;
}

} // namespace Tessera
