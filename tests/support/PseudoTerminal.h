#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Runs a program on a pseudo-terminal of 80x25 cells, as a terminal would:
// what is written here is what the user types, everything the program
// writes is collected. Waits poll for a condition up to a deadline.
class PseudoTerminal {
public:
    using Clock = std::chrono::steady_clock;

    // argv[0] is the program's path; env holds NAME=VALUE pairs set in the
    // child over the test's own environment (a NAME alone removes it); dir
    // is its current folder.
    PseudoTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
                   unsigned short rows = 25, unsigned short columns = 80) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        size.ws_xpixel = columns * 8;
        size.ws_ypixel = rows * 16;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            for (const auto& pair : env) {
                if (pair.find('=') == std::string::npos) unsetenv(pair.c_str());
                else putenv(const_cast<char*>(pair.c_str()));
            }
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            int status;
            waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }

    // Types the bytes, all of them, in as many writes as the terminal takes.
    bool type(std::string_view bytes, const Clock::duration& limit = std::chrono::seconds(30)) {
        const auto until = Clock::now() + limit;
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(size_t(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (Clock::now() > until) return false;
            // The program reads slowly: take what it wrote meanwhile, so it
            // cannot block on a full output queue while we wait on the input.
            drain(10);
        }
        return true;
    }

    // Everything the program wrote so far.
    const std::string& output() const { return output_; }
    // Reads what the program writes until the condition on all of it holds
    // (or the program ends, or the deadline passes); answers the condition.
    bool readUntil(const std::function<bool(const std::string&)>& condition,
                   const Clock::duration& limit = std::chrono::seconds(30)) {
        const auto until = Clock::now() + limit;
        while (!condition(output_)) {
            if (Clock::now() > until) return false;
            if (!drain(50) && exited()) return condition(output_);
        }
        return true;
    }
    bool readUntilContains(std::string_view text, const Clock::duration& limit = std::chrono::seconds(30)) {
        const size_t from = output_.size();
        return readUntil([&](const std::string& out) { return out.find(text, from) != std::string::npos; }, limit);
    }

    // Waits for the program to end, reading what it writes meanwhile; the
    // wait status, or -1 past the deadline.
    int waitForExit(const Clock::duration& limit = std::chrono::seconds(30)) {
        const auto until = Clock::now() + limit;
        while (!exited()) {
            if (Clock::now() > until) return -1;
            drain(50);
        }
        while (drain(0)) {
        }
        return status_;
    }

private:
    // Reads what is there within the time; false when nothing came.
    bool drain(int timeout_ms) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;  // EIO once the program has ended and closed the terminal
        output_.append(buffer, size_t(n));
        return true;
    }
    bool exited() {
        if (exited_) return true;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return exited_;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string output_;
};
