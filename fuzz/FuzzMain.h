#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A broken rule is a finding: say which and abort, so libFuzzer keeps the input.
inline int reportFinding(const char* target, const std::string& problem) {
    if (problem.empty()) return 0;
    std::fprintf(stderr, "%s: %s\n", target, problem.c_str());
    std::abort();
}

// Targets that read and write MURAVPR.INI in the current directory run in a
// directory of their own, in memory where the host has one, removed at exit.
inline void enterWorkDirectory(const char* target) {
    static std::string directory;
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    directory = std::string(base) + "/muravel-fuzz-XXXXXX";
    if (!mkdtemp(directory.data()) || chdir(directory.c_str()) != 0) reportFinding(target, "no work directory");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
}
