#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/Pc.h"

// Runs a test in a fresh empty directory of its own, the program's current
// directory, and goes back and removes it afterwards.
class ScopedWorkDirectory {
public:
    ScopedWorkDirectory() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "muravel-printer-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~ScopedWorkDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names in a directory, for checking that nothing was left behind.
inline std::vector<std::string> directoryNames(const std::filesystem::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A keyboard that delivers a group of keys at each key wait, all into the
// BIOS buffer at once, as a fast typist would; when the groups run out the
// wait ends the run with KeysUsedUp.
struct KeysUsedUp {};
class KeyGroupsFrontend : public muravel::platform::Frontend {
public:
    explicit KeyGroupsFrontend(std::vector<std::vector<muravel::platform::PcKey>> groups)
        : groups_(groups.begin(), groups.end()) {}
    void waitForKey(muravel::platform::Pc& pc) override {
        ++waits;
        if (groups_.empty()) throw KeysUsedUp{};
        for (const auto& key : groups_.front()) pc.pushKey(key.character, key.scan);
        groups_.pop_front();
    }
    void pollKeys(muravel::platform::Pc&) override {}
    int waits = 0;

private:
    std::deque<std::vector<muravel::platform::PcKey>> groups_;
};

// A printer on the PC's printer port that records every byte with the
// printer number it was sent to, and answers the statuses it is given in
// turn (then ready, 90h, for all further bytes).
class RecordingPrinter : public muravel::platform::PrinterService {
public:
    RecordingPrinter() { muravel::platform::pc().attachPrinter(this); }
    ~RecordingPrinter() override { muravel::platform::pc().attachPrinter(nullptr); }
    uint8_t printByte(uint8_t printer, uint8_t byte) override {
        printers.push_back(printer);
        bytes.push_back(char(byte));
        if (statuses.empty()) return 0x90;
        const uint8_t status = statuses.front();
        statuses.pop_front();
        return status;
    }
    std::string bytes;
    std::vector<uint8_t> printers;
    std::deque<uint8_t> statuses;
};
