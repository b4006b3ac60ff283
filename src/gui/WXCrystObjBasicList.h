#pragma once
// The child windows of a composite window, through which it passes ReadModel
// and RefreshControls on. The list does not own the windows (their toolkit
// parent does).
#include <cstdint>
#include <memory>

namespace Tessera {

class WXCrystObjBasic;

class WXCrystObjBasicList {
public:
    // Empty, with 32 slots.
    WXCrystObjBasicList();

    std::uint32_t GetCount() const { return count_; }
    std::uint32_t GetCapacity() const { return capacity_; }
    // Appends; grows by 16 slots when full. The same window may be added twice.
    void Add(WXCrystObjBasic* window);
    // Window i, or null (with a console line) when i is out of range.
    WXCrystObjBasic* Get(std::uint32_t i) const;
    // Takes out the first entry equal to `window`, moving the last entry into
    // its slot. A window not in the list is reported with the entries, and the
    // list stays as it was.
    void Remove(const WXCrystObjBasic* window);

    // The same operation on every window, in index order.
    void ReadModel();
    void RefreshControls();

private:
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 32;
    std::unique_ptr<WXCrystObjBasic*[]> windows_;
};

} // namespace Tessera
