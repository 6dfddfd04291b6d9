// libFuzzer program: the whole program driven by an arbitrary key sequence
// (tests/hardening/fuzzing/ProgramKeysInput.cpp says what must hold).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzMain.h"
#include "hardening/fuzzing/FuzzInputs.h"

namespace {
std::string workDirectory;
void removeWorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(workDirectory, ignored);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each run reads and may write MURAVPR.INI in the current directory: give
    // the runs a directory of their own, in memory where the host has one.
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/muravel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) return reportFinding("program_keys", "no work directory");
    workDirectory = pattern;
    std::atexit(removeWorkDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return reportFinding("program_keys", muravel::hardening::programKeysInput({data, size}));
}
