#pragma once
// Runs a test process inside a fresh scratch directory: library errors write an
// emergency save file into the current directory, and ctest runs test cases as
// parallel processes. The directory is removed again at the end of the scope.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orrery-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "cannot create a scratch directory" << std::endl;
            return;
        }
        scratch_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_);
    }
    ~ScratchDirectory()
    {
        if (scratch_.empty()) return;
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(scratch_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // False when the directory could not be created.
    bool Ready() const { return !scratch_.empty(); }

private:
    std::filesystem::path scratch_;
    std::filesystem::path previous_;
};
