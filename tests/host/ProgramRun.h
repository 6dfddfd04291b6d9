#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// Runs the built program with the arguments (shell words) and collects what
// it writes to standard output and error together, with its exit code.
struct CommandRun {
    int exitCode = -1;
    std::string output;
};

inline CommandRun runProgram(const std::string& arguments) {
    CommandRun run;
    FILE* pipe = popen((std::string(MURAVEL_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
