/*
 * Holds the chosen index of an option: Init() sets it without a tick, SetChoice() checks a new
 * index, stores it and then ticks the clock.
 */
#include "refinable/RefObjOpt.h"

#include <iostream>

namespace Tessera {

void RefObjOpt::Init(int choiceCount, const std::string* name, const std::string* choiceNames)
{
    choiceCount_ = choiceCount;
    name_ = name;
    choiceNames_ = choiceNames;
    choice_ = 0;
}

void RefObjOpt::SetChoice(long choice)
{
    const long current = GetChoice();
    if (choice == current) return;
    // With 3 choices, 0 to 2 pass, while -1 and 3 are refused and the old choice stays.
    if (choice < 0 || choice >= choiceCount_) {
        std::cout << "RefObjOpt::SetChoice(): option \"" << *name_ << "\" has no choice " << choice
                  << "; keeping \"" << choiceNames_[current] << "\"" << std::endl;
        return;
    }
    std::atomic_ref<int>(choice_).store(static_cast<int>(choice), std::memory_order_relaxed);
    clock_.Tick();
}

WindowPeer* RefObjOpt::WXCreate(wxWindow* parent)
{
    if (OptionFieldWindowHook == nullptr) return nullptr;
    peerWindow_ = OptionFieldWindowHook(parent, -1, this);
    return peerWindow_;
}

} // namespace Tessera
