#pragma once
// The one dialog through which the user picks a member of a registry: one
// entry per member, "<class name>:<name>", in registry order.
#include "gui/Prompts.h"
#include "refinable/ObjRegistry.h"

#include <string>
#include <vector>

namespace Tessera {

// The chosen member, with its position in `outIndex`; null on Cancel or when
// nothing was selected (an empty registry), `outIndex` then unchanged. The
// dialog is 300 x 300 unless `resize300` is false (it keeps the toolkit's size).
template <class T>
T* ChooseFromRegistry(const ObjRegistry<T>& registry, wxWindow* parent, const std::string& prompt,
                      int& outIndex, bool resize300 = true)
{
    const std::vector<T*> members = registry.Snapshot();
    std::vector<std::string> entries;
    entries.reserve(members.size());
    for (const T* member : members) entries.push_back(member->GetObjectType() + ":" + member->GetName());
    const auto choice = CurrentPrompts().ChooseOne(parent, prompt, "Choose", entries, resize300);
    if (!choice || *choice < 0 || std::size_t(*choice) >= members.size()) return nullptr;
    outIndex = *choice;
    return members[std::size_t(*choice)];
}

} // namespace Tessera
