/*
 * Holds plain pointers in an array that grows but never shrinks, and passes calls on in index
 * order. Removal fills the gap from the end, so the order of adding is lost when an entry is taken
 * from the middle.
 */
#include "gui/WXCrystObjBasicList.h"

#include "gui/WXCrystObjBasic.h"

#include <algorithm>
#include <iostream>

namespace Tessera {

WXCrystObjBasicList::WXCrystObjBasicList() : windows_(new WXCrystObjBasic*[capacity_]) {}

void WXCrystObjBasicList::Add(WXCrystObjBasic* window)
{
    if (count_ == capacity_) {
        // Adding the 33rd window copies the 32 pointers into an array of 48; the windows
        // themselves stay where they are.
        std::unique_ptr<WXCrystObjBasic*[]> grown(new WXCrystObjBasic*[capacity_ + 16]);
        std::copy(windows_.get(), windows_.get() + count_, grown.get());
        windows_ = std::move(grown);
        capacity_ += 16;
    }
    windows_[count_++] = window;
}

WXCrystObjBasic* WXCrystObjBasicList::Get(std::uint32_t i) const
{
    if (i >= count_) {
        std::cout << "WXCrystObjBasicList::Get(i): i out of range !" << std::endl;
        return nullptr;
    }
    return windows_[i];
}

void WXCrystObjBasicList::Remove(const WXCrystObjBasic* window)
{
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (windows_[i] != window) continue;
        --count_;
        // Removing b from a, b, c, d gives a, d, c. For the last entry, i equals the new count and
        // nothing moves.
        if (i < count_) windows_[i] = windows_[count_];
        return;
    }
    std::cout << "Trying to remove a non-existing window...aborting" << std::endl;
    for (std::uint32_t i = 0; i < count_; ++i)
        std::cout << i << ":" << static_cast<const void*>(windows_[i]) << std::endl;
}

void WXCrystObjBasicList::ReadModel()
{
    for (std::uint32_t i = 0; i < count_; ++i) windows_[i]->ReadModel();
}

void WXCrystObjBasicList::RefreshControls()
{
    for (std::uint32_t i = 0; i < count_; ++i) windows_[i]->RefreshControls();
}

} // namespace Tessera
