#include "io/SaveFile.h"

#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "io/ErrorText.h"
#include "io/FileWriter.h"
#include "io/SavedReferences.h"
#include "io/XmlText.h"
#include "model/Crystal.h"
#include "optim/OptimizationObj.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <locale>
#include <sstream>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessera {

const std::vector<SavedRegistry>& DefaultSavedRegistries()
{
    // One line per top-level class, in this order: crystals, single-crystal
    // data sets, powder patterns, optimization objects.
    static const std::vector<SavedRegistry> registries = {
        SavedRegistryOf(CrystalRegistry(), "Crystal"),
        SavedRegistryOf(SingleCrystalDataRegistry(), "DiffractionDataSingleCrystal"),
        SavedRegistryOf(PowderPatternRegistry(), "PowderPattern"),
        SavedRegistryOf(OptimizationObjRegistry, "GlobalOptimObj"),
    };
    return registries;
}

namespace {

// The time of the save in UTC, e.g. "2026-12-26T01:25:00GMT".
std::string SaveFileDate(std::time_t now)
{
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[40];
    if (std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S%Z", &utc) == 0) return std::string();
    return date;
}

std::string RootStartLine()
{
    XMLCrystTag root("Tessera");
    root.AppendAttribute("Date", SaveFileDate(std::time(nullptr)));
    std::ostringstream line;
    line << root << '\n';
    return line.str();
}

const char* const RootEndTag = "</Tessera>";

// Writes one object into its own text, so that a failing writer spoils
// nothing else. On failure returns false with the reason.
bool WriteObject(const SavedObject& object, std::string& text, std::string& reason)
{
    std::ostringstream element;
    element.imbue(std::locale::classic());
    try {
        object.writeXML(element);
    } catch (...) {
        reason = CurrentErrorText();
        return false;
    }
    if (!element) {
        reason = "its text could not be written";
        return false;
    }
    text = element.str();
    return true;
}

SaveResult Failure(const std::string& fileName, const std::string& reason)
{
    SaveResult result;
    result.fileName = fileName;
    result.message = "cannot save " + fileName + ": " + reason;
    return result;
}

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// A new file beside the target, created exclusively.
int CreateTemporaryFile(const std::string& fileName, std::string& temporaryName)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName = fileName + ".tmp-" + std::to_string(::getpid()) + "-" +
                        std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The file that a name stands for at the end of its chain of symbolic links
// (a relative link is read from the link's directory), so that a save through
// a link replaces what it points to and keeps the link.
bool FollowLinks(const std::string& fileName, std::string& target, std::string& reason)
{
    constexpr int MaxLinks = 40;
    std::filesystem::path path = fileName;
    for (int followed = 0;; ++followed) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        if (followed == MaxLinks) {
            reason = "too many levels of symbolic links";
            return false;
        }
        std::error_code error;
        std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            reason = "cannot read the symbolic link " + path.string() + ": " + error.message();
            return false;
        }
        path = next.is_relative() ? path.parent_path() / next : next;
    }
    target = path.string();
    return true;
}

// Writes the whole text under a temporary name, then renames it over the
// target, so that the target is either the old file or the complete new one.
// A symbolic link stays and the file at its end is replaced (or created, when
// the link dangles).
bool ReplaceFile(const std::string& linkOrFile, const std::string& text, std::string& reason)
{
    std::string fileName;
    if (!FollowLinks(linkOrFile, fileName, reason)) return false;
    struct stat old {};
    const bool exists = ::stat(fileName.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    std::string temporaryName;
    const int fd = CreateTemporaryFile(fileName, temporaryName);
    if (fd < 0) {
        reason = ErrnoText("cannot create a temporary file in its directory");
        return false;
    }
    FileWriter out(fd);
    // Keep the permissions of the file replaced; a new file gets the umask's.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) reason = ErrnoText("cannot set permissions");
    out.Write(text);
    out.SyncAndClose();
    if (reason.empty() && !out.Ok()) reason = out.Error();
    if (reason.empty() && ::rename(temporaryName.c_str(), fileName.c_str()) != 0) {
        reason = ErrnoText("cannot replace the file");
    }
    if (!reason.empty()) {
        ::unlink(temporaryName.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing written.
    const std::string directory = std::filesystem::path(fileName).parent_path().string();
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

SaveResult SaveAtomically(const std::string& fileName, const std::vector<SavedRegistry>& registries)
{
    std::string text = RootStartLine();
    SaveResult result;
    result.fileName = fileName;
    std::string firstReason;
    for (const SavedRegistry& registry : registries) {
        for (const SavedObject& object : registry()) {
            std::string element;
            std::string reason;
            if (WriteObject(object, element, reason)) {
                text += element;
            } else {
                result.skipped.push_back(object.label);
                if (firstReason.empty()) firstReason = object.label + ": " + reason;
            }
        }
    }
    if (!result.skipped.empty()) {
        result.message = "cannot save " + fileName + ": " + firstReason;
        return result;
    }
    text += RootEndTag;
    std::string reason;
    if (!ReplaceFile(fileName, text, reason)) return Failure(fileName, reason);
    result.ok = true;
    return result;
}

SaveResult SaveWhatCanBeSaved(const std::string& fileName, const std::vector<SavedRegistry>& registries)
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Failure(fileName, ErrnoText("cannot open the file"));
    FileWriter out(fd);
    out.Write(RootStartLine());
    SaveResult result;
    result.fileName = fileName;
    for (const SavedRegistry& registry : registries) {
        for (const SavedObject& object : registry()) {
            std::string element;
            std::string reason;
            if (WriteObject(object, element, reason)) {
                out.Write(element);
            } else {
                std::cout << "Not saved: " << object.label << ": " << reason << std::endl;
                result.skipped.push_back(object.label);
            }
        }
    }
    out.Write(RootEndTag);
    out.SyncAndClose();
    if (!out.Ok()) return Failure(fileName, out.Error());
    if (!result.skipped.empty()) {
        result.message = fileName + ": " + std::to_string(result.skipped.size()) +
                         " object(s) could not be saved";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

SaveResult SaveAllObjectsToXML(const std::string& fileName, SaveMode mode,
                               const std::vector<SavedRegistry>& registries)
{
    XmlWarningCollector warnings;
    // Only the program's own registries make the file whose references these are.
    if (&registries == &DefaultSavedRegistries()) WarnOfAmbiguousReferences(mode == SaveMode::ReplaceAtomically);
    SaveResult result = mode == SaveMode::Emergency ? SaveWhatCanBeSaved(fileName, registries)
                                                    : SaveAtomically(fileName, registries);
    result.warnings = warnings.Take();
    return result;
}

} // namespace Tessera
