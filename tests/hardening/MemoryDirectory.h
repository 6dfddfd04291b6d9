#pragma once
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// Runs a test in a fresh directory of its own, the program's current
// directory, in memory where the host has /dev/shm: the set-up screen syncs
// the settings file to the disk on every save, and the storms save often.
class MemoryDirectory {
public:
    MemoryDirectory() : previous_(std::filesystem::current_path()) {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "muravel-hardening-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~MemoryDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    MemoryDirectory(const MemoryDirectory&) = delete;
    MemoryDirectory& operator=(const MemoryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
