#pragma once
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

// Runs a check that needs a user without the superuser's rights (a
// read-only or unreadable folder means nothing to root). When the tests run
// as root, as they do in CI, the check runs in a child process as nobody,
// with the scratch folder handed to nobody first; its failures are reported
// by the child and its exit status fails the test here. Otherwise it runs
// in this process.
inline constexpr uid_t kNobody = 65534;

template <class Check>
void asUnprivilegedUser(const std::filesystem::path& scratch, Check check) {
    if (geteuid() != 0) {
        check();
        return;
    }
    ASSERT_EQ(::chown(scratch.c_str(), kNobody, kNobody), 0) << "cannot hand " << scratch << " to nobody";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
        if (geteuid() == 0) _exit(4);
        check();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the check as nobody ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 3) << "cannot become nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check as nobody failed (its failures are shown above)";
}
