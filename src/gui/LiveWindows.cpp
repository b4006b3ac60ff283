/*
 * Maps serial numbers to windows, so that a late caller gets null instead of a dangling pointer.
 * The table does not own the windows.
 */
#include "gui/LiveWindows.h"

#include <unordered_map>

namespace Tessera {

namespace {

struct Table {
    std::uint64_t lastSerial = 0;
    std::unordered_map<std::uint64_t, WXCrystObjBasic*> windows;
};

Table& LiveTable()
{
    static Table table;
    return table;
}

} // namespace

std::uint64_t RegisterLiveWindow(WXCrystObjBasic* window)
{
    Table& table = LiveTable();
    // Counting up before use makes the first serial 1; erasing an entry leaves the counter alone.
    const std::uint64_t serial = ++table.lastSerial;
    table.windows.emplace(serial, window);
    return serial;
}

void ForgetLiveWindow(std::uint64_t serial)
{
    LiveTable().windows.erase(serial);
}

WXCrystObjBasic* FindLiveWindow(std::uint64_t serial)
{
    const auto& windows = LiveTable().windows;
    const auto it = windows.find(serial);
    return it == windows.end() ? nullptr : it->second;
}

} // namespace Tessera
