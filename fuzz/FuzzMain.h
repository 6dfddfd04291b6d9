#pragma once
#include <fcntl.h>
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

// Targets that read and write MURAVPR.INI in the current directory run each
// input in a directory of their own, in memory where the host has one,
// removed at exit. The directory is entered for one input and left after
// it, so that the corpus and artifact paths given to libFuzzer, relative ones
// too, keep meaning what they meant at the start.
class WorkDirectory {
public:
    static void create(const char* target) {
        static std::string directory;
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        directory = std::string(base) + "/muravel-fuzz-XXXXXX";
        if (!mkdtemp(directory.data())) reportFinding(target, "no work directory");
        path() = directory;
        home() = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (home() < 0) reportFinding(target, "the current directory cannot be kept");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
        });
    }
    // While it lives, the work directory is the current one.
    explicit WorkDirectory(const char* target) : target_(target) {
        if (chdir(path().c_str()) != 0) reportFinding(target_, "cannot enter the work directory");
    }
    ~WorkDirectory() {
        if (fchdir(home()) != 0) reportFinding(target_, "cannot go back to the directory of the start");
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

private:
    static std::string& path() {
        static std::string p;
        return p;
    }
    static int& home() {
        static int fd = -1;
        return fd;
    }
    const char* target_;
};
