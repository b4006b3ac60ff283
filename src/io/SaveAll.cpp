/*
 * Writes the start tag, dated in UTC, and the end tag of a save file, then judges success by the
 * stream's state after the close.
 */
#include "io/SaveAll.h"

#include <ctime>
#include <fstream>

namespace Tessera {

bool SaveAllObjectsToXML(const std::string& fileName)
{
    std::ofstream out(fileName);
    if (!out) return false;

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[40];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S%Z", &utc);

    out << "<Tessera Date=\"" << date << "\">" << std::endl;
    out << "</Tessera>";
    out.flush();
    out.close();
    return out.good();
}

} // namespace Tessera
