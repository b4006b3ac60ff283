/*
 * Picks an unused file name from the UTC time, creates that file to reserve the name, then hands
 * the name to SaveAllObjectsToXML. If no file can be created, the result carries the first name
 * and the system's error text, and no save is attempted.
 */
#include "io/EmergencySave.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace Tessera {

namespace {

constexpr int MaxNameSuffix = 99;

std::string TimeStamp(std::time_t now)
{
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[40];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &utc) == 0) return std::string();
    return stamp;
}

} // namespace

SaveResult EmergencySave(std::time_t now, const std::vector<SavedRegistry>& registries)
{
    const std::string stem = "Tessera" + TimeStamp(now);
    const std::string firstName = stem + ".xml";
    std::string name = firstName;
    int fd = -1;
    for (int suffix = 0; suffix <= MaxNameSuffix; ++suffix) {
        name = suffix == 0 ? firstName : stem + "-" + std::to_string(suffix) + ".xml";
        // O_EXCL makes an existing name fail with EEXIST, so testing and creating are one step.
        // Only that error moves on to the next suffix; any other ends the loop.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    // Kept now because the output below may change errno.
    const int openError = errno;
    std::cout << "Attempting to save Tessera++ environment to file:" << (fd >= 0 ? name : firstName)
              << std::endl;
    if (fd < 0) {
        SaveResult result;
        result.fileName = firstName;
        result.message = "cannot create " + firstName + ": " + std::strerror(openError);
        return result;
    }
    ::close(fd);
    return SaveAllObjectsToXML(name, SaveMode::Emergency, registries);
}

bool EmergencySaveNow()
{
    return EmergencySave(std::time(nullptr)).ok;
}

} // namespace Tessera
