#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// The address sanitizer reserves terabytes of shadow memory as the program
// starts, so a program built with it cannot start under a limit of address
// space at all; the tests that bound memory that way check the rest of what
// they hold in such a build and leave the bound to the other builds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceLimitsWork = false;
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif

// The shell words that run what follows them under a limit of address space
// of that many KB, where such a limit can hold the program.
inline std::string addressSpaceLimit(long kb) {
    return kAddressSpaceLimitsWork ? "ulimit -v " + std::to_string(kb) + " && " : std::string();
}

// What a run wrote, and its exit code.
struct CommandRun {
    int exitCode = -1;
    std::string output;
};

// Runs a line of the shell and collects what it writes to standard output,
// with its exit code.
inline CommandRun runShellLine(const std::string& line) {
    CommandRun run;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the built program with the arguments (shell words) and collects what
// it writes to standard output and error together, with its exit code.
inline CommandRun runProgram(const std::string& arguments) {
    return runShellLine(std::string(MURAVEL_BINARY) + " " + arguments + " 2>&1");
}
