#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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
        if (untaken_ == 0) readBefore_ = bytesRead();
        untaken_ += bytes.size();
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

    // The program sits in its wait for a key and has read every byte typed:
    // it has read at least as many bytes as were typed since the last such
    // wait (a byte on its way to the terminal's input queue is in neither
    // that queue nor the program's reads yet), nothing waits in the input
    // queue, and the program is in
    // poll() on the terminal and its signal pipe without a time limit (a
    // key read before the wait was acted on before the program came back to
    // it). Where the system call cannot be read, the kernel's name for where
    // the program sleeps stands in for it.
    bool waitsForKey() {
        if (bytesRead() - readBefore_ < untaken_) return false;
        const char* slave = ptsname(master_);
        if (!slave) return false;
        const int fd = ::open(slave, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int unread = -1;
        const bool queried = ioctl(fd, FIONREAD, &unread) == 0;
        ::close(fd);
        if (!queried || unread != 0) return false;
        const std::string proc = "/proc/" + std::to_string(pid_);
        std::ifstream syscall(proc + "/syscall");
        std::string number, fds, count, timeout;
        if (syscall >> number >> fds >> count >> timeout && number.find_first_not_of("0123456789") == std::string::npos) {
            const bool forever = timeout.size() >= 8 && timeout.compare(timeout.size() - 8, 8, "ffffffff") == 0;
            const bool waiting =
                (number == "7" && count == "0x2" && forever) || (number == "271" && count == "0x2" && timeout == "0x0");
            if (waiting) untaken_ = 0;
            return waiting;
        }
        std::ifstream wchanFile(proc + "/wchan");
        std::string wchan;
        wchanFile >> wchan;
        const bool waiting = wchan.size() >= 11 && wchan.compare(wchan.size() - 11, 11, "do_sys_poll") == 0;
        if (waiting) untaken_ = 0;
        return waiting;
    }
    // Reads what the program writes until it waits for a key with everything
    // typed taken; false past the deadline or once it has ended.
    bool readUntilWaitingForKey(const Clock::duration& limit = std::chrono::seconds(30)) {
        const auto until = Clock::now() + limit;
        while (!waitsForKey()) {
            if (Clock::now() > until) return false;
            if (!drain(20) && exited()) return false;
        }
        return true;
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
    // The bytes the program has read so far, from the terminal or elsewhere
    // (rchar of /proc/PID/io).
    uint64_t bytesRead() const {
        std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
        std::string name;
        uint64_t value = 0;
        while (io >> name >> value)
            if (name == "rchar:") return value;
        return 0;
    }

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
    uint64_t readBefore_ = 0;  // bytesRead() before the first byte not yet known taken
    size_t untaken_ = 0;       // bytes typed since the program was last seen waiting
};
