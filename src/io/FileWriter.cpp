/*
 * Wraps a file descriptor with an error text that doubles as the state: once it is set, Write does
 * nothing and SyncAndClose only closes.
 */
#include "io/FileWriter.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Tessera {

FileWriter::FileWriter(int fd, const std::string& openError) : fd_(fd), error_(openError)
{
    if (fd_ < 0 && error_.empty()) error_ = "cannot open the file";
}

FileWriter::~FileWriter()
{
    if (fd_ >= 0) ::close(fd_);
}

void FileWriter::Fail(const char* what)
{
    // The first failure is kept, since later ones may just follow from it.
    if (error_.empty()) error_ = std::string(what) + ": " + std::strerror(errno);
}

void FileWriter::Write(std::string_view text)
{
    while (Ok() && !text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write");
            return;
        }
        // write may take fewer bytes than asked: after 4 of 10, the loop goes on with the last 6.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FileWriter::SyncAndClose()
{
    if (fd_ < 0) return;
    if (Ok() && ::fsync(fd_) != 0) Fail("cannot write to disk");
    const int result = ::close(fd_);
    // Keeps the destructor from closing the descriptor again.
    fd_ = -1;
    if (result != 0) Fail("cannot close");
}

} // namespace Tessera
