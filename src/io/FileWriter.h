#pragma once
// Writes a file through its descriptor and tells whether every byte reached
// the disk: each failure is kept as the text of its errno.
#include <string>
#include <string_view>

namespace Tessera {

class FileWriter {
public:
    // Takes over an open descriptor (or -1, for a file that could not be opened).
    explicit FileWriter(int fd, const std::string& openError = std::string());
    // Closes the file if Close() was not called.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Each does nothing once a write failed.
    void Write(std::string_view text);
    // fsync, then close.
    void SyncAndClose();

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    void Fail(const char* what);

    int fd_;
    std::string error_;
};

} // namespace Tessera
