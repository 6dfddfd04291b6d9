#pragma once
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs the built program under a limit of processes and threads, for the
// tests of threads that cannot start.
namespace muravel::test {

struct LimitedRun {
    int code = -1;
    std::string out, err;
};

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `muravel ARGS` in dir, standard output and error to files there, as a
// user of its own that may have at most `processes` processes and threads:
// the system's limit counts every one of a user's, so the user is one that
// nothing else runs as. Needs the superuser to become that user.
inline LimitedRun runWithProcessLimit(const std::filesystem::path& dir, const std::string& args, rlim_t processes) {
    const uid_t user = 50000 + uid_t(getpid() % 10000);
    LimitedRun run;
    EXPECT_EQ(::chown(dir.c_str(), user, user), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(120);
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(121);
        const rlimit limit{processes, processes};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(122);
        // The leak check of a sanitizer's build needs a thread of its own at
        // the exit, which the limit may not leave it.
        const std::string command = "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; exec " +
                                    std::string(MURAVEL_BINARY) + " " + args + " </dev/null";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(123);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = fileBytes(dir / "stdout");
    run.err = fileBytes(dir / "stderr");
    return run;
}

} // namespace muravel::test
