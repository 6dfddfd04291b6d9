#include "host/PrinterPorts.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <thread>

#include "host/Signals.h"
#include "shell/RunState.h"
#include "platform/PrinterStatus.h"
#include "printer/PrinterSetup.h"

namespace muravel::host {

using platform::PrinterStatus;

std::array<std::string, 3> printerSinksFromEnvironment(const std::function<const char*(const char*)>& environment) {
    std::array<std::string, 3> sinks;
    for (int n = 1; n <= 3; ++n) {
        const std::string variable = "MURAVEL_LPT" + std::to_string(n);
        const char* value = environment(variable.c_str());
        sinks[size_t(n - 1)] = value && *value ? value : "LPT" + std::to_string(n) + ".PRN";
    }
    return sinks;
}

namespace {

// Runs `sh -c command` with its standard input the read end of a new pipe and
// its output going nowhere; answers the write end, or -1.
int startCommand(const std::string& command, pid_t& pid) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The command gets the signals' ordinary actions, whatever the program
    // set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    const int failed =
        posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[0]);
    if (failed != 0) {
        ::close(ends[1]);
        pid = -1;
        return -1;
    }
    return ends[1];
}

// Holds off SIGPIPE and SIGXFSZ while it lives: a command that has ended, or
// a file at the size limit, makes the write fail instead of ending the
// program.
class QuietWrites {
public:
    QuietWrites() {
        sigemptyset(&quiet_);
        sigaddset(&quiet_, SIGPIPE);
        sigaddset(&quiet_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &quiet_, &previous_);
    }
    ~QuietWrites() {
        const timespec noWait{};
        while (sigtimedwait(&quiet_, nullptr, &noWait) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    QuietWrites(const QuietWrites&) = delete;
    QuietWrites& operator=(const QuietWrites&) = delete;

private:
    sigset_t quiet_, previous_;
};

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

void pause(Clock::time_point deadline) {
    std::this_thread::sleep_for(std::min(std::chrono::milliseconds(20), std::chrono::milliseconds(millisecondsLeft(deadline))));
}

// Writes all the bytes to a descriptor that may be non-blocking, waiting
// for it to take more until the deadline. Answers 0 or the error
// (ETIMEDOUT when the deadline passed).
int writeWithin(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
            continue;
        }
        if (n == 0) return EIO;
        if (errno == EINTR && !terminationRequested()) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (terminationRequested() || Clock::now() >= deadline) return ETIMEDOUT;
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, millisecondsLeft(deadline));
    }
    return 0;
}

} // namespace

std::chrono::milliseconds printerTimeoutFromEnvironment(const std::function<const char*(const char*)>& environment) {
    constexpr std::chrono::milliseconds kDefault(5000);
    const char* value = environment("MURAVEL_LPT_TIMEOUT");
    if (!value || !*value) return kDefault;
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (end == value || *end != '\0' || !(seconds > 0) || seconds > 3600) return kDefault;
    return std::chrono::milliseconds(std::max(1LL, (long long)(seconds * 1000)));
}

HostPrinterPorts::HostPrinterPorts(std::array<std::string, 3> sinks, std::chrono::milliseconds timeout)
    : timeout_(timeout) {
    for (size_t n = 0; n < 3; ++n) sinks_[n].target = std::move(sinks[n]);
}

HostPrinterPorts::~HostPrinterPorts() {
    endJobs();
    reapFinishedCommands();
}

uint8_t HostPrinterPorts::open(Sink& sink) {
    if (sink.fd >= 0) return PrinterStatus::ready().bits;
    if (!sink.target.empty() && sink.target[0] == '|') {
        sink.fd = startCommand(sink.target.substr(1), sink.command);
        if (sink.fd < 0) return PrinterStatus::noPrinter().bits;
        fcntl(sink.fd, F_SETFL, fcntl(sink.fd, F_GETFL) | O_NONBLOCK);
        return PrinterStatus::ready().bits;
    }
    // Without waiting: a FIFO that nobody reads refuses the open (ENXIO),
    // which is a printer that does not answer until the time-out.
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
        sink.fd = ::open(sink.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (sink.fd >= 0) break;
        if (errno == EINTR && !terminationRequested()) continue;
        if (errno != ENXIO) return PrinterStatus::noPrinter().bits;
        if (terminationRequested() || Clock::now() >= deadline) return PrinterStatus::timedOut().bits;
        pause(deadline);
    }
    struct stat info {};
    sink.regularFile = fstat(sink.fd, &info) == 0 && S_ISREG(info.st_mode);
    sink.job.clear();
    return PrinterStatus::ready().bits;
}

uint8_t HostPrinterPorts::printByte(uint8_t printer, uint8_t byte) {
    if (printer > 2) return PrinterStatus::noPrinter().bits;
    Sink& sink = sinks_[printer];
    const uint8_t opened = open(sink);
    if (!platform::printerStatusOk(opened)) {
        if (!sink.refused)
            ended_.push_back({int(printer) + 1, sink.target, 0, "cannot open " + sink.target + ": " + std::strerror(errno)});
        sink.refused = true;
        return opened;
    }
    sink.job.push_back(char(byte));
    return PrinterStatus::ready().bits;
}

bool HostPrinterPorts::deliver(Sink& sink, Clock::time_point deadline) {
    if (sink.job.empty()) return true;
    const QuietWrites quiet;
    if (!sink.regularFile) return writeWithin(sink.fd, sink.job, deadline) == 0;
    // A file shared with other programs: the job goes in whole under the
    // lock, or not at all.
    while (flock(sink.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (terminationRequested() || Clock::now() >= deadline) return false;
        pause(deadline);
    }
    struct stat before {};
    bool ok = fstat(sink.fd, &before) == 0;
    if (ok && writeWithin(sink.fd, sink.job, deadline) != 0) {
        ok = false;
        [[maybe_unused]] const int ignored = ftruncate(sink.fd, before.st_size);
    }
    flock(sink.fd, LOCK_UN);
    return ok;
}

bool HostPrinterPorts::close(Sink& sink) {
    if (sink.fd < 0) return true;
    const auto deadline = Clock::now() + timeout_;
    bool ok = deliver(sink, deadline);
    sink.job.clear();
    sink.job.shrink_to_fit();
    if (sink.command > 0) {
        // The end of its input lets the command finish; it is waited for
        // until the time-out. One that has taken the whole job by then is
        // left to finish on its own; one that has not stopped reading it.
        int unread = 0;
        bool ended = false;
        for (;;) {
            int status;
            const pid_t done = waitpid(sink.command, &status, WNOHANG);
            if (done == sink.command || (done < 0 && errno == ECHILD)) {
                // What it left in its input it never read: the job is lost.
                if (sink.fd >= 0 && ioctl(sink.fd, FIONREAD, &unread) == 0 && unread > 0) ok = false;
                // A command that read the whole job and then failed (a
                // printer queue that does not exist, say) did not print it.
                if (ok && done == sink.command && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                    ok = false;
                    sink.failure = "the command ended with exit status " + std::to_string(WEXITSTATUS(status));
                } else if (ok && done == sink.command && WIFSIGNALED(status)) {
                    ok = false;
                    sink.failure = "the command was ended by signal " + std::to_string(WTERMSIG(status));
                }
                ended = true;
                break;
            }
            if (ioctl(sink.fd, FIONREAD, &unread) != 0) unread = 0;
            if (terminationRequested() || Clock::now() >= deadline) break;
            if (unread == 0 && !ok) break;
            // Closing the input now would be the end of the job: the
            // command reads it to the end and finishes.
            if (unread == 0) {
                ::close(sink.fd);
                sink.fd = -1;
            }
            pause(deadline);
        }
        if (sink.fd >= 0) ::close(sink.fd);
        sink.fd = -1;
        if (!ended) {
            runningCommands_.push_back(sink.command);
            if (unread > 0) ok = false;
        }
        sink.command = -1;
        return ok;
    }
    ::close(sink.fd);
    sink.fd = -1;
    return ok;
}

void HostPrinterPorts::reapFinishedCommands() {
    std::erase_if(runningCommands_, [](pid_t pid) {
        int status;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

bool HostPrinterPorts::endJobs() {
    bool ok = true;
    for (Sink& sink : sinks_) {
        const bool open = sink.fd >= 0;
        const uint64_t bytes = sink.job.size();
        const bool delivered = close(sink);
        ok = delivered && ok;
        sink.refused = false;
        if (!open) continue;
        const int port = int(&sink - sinks_.data()) + 1;
        std::string failure = delivered ? std::string()
                              : !sink.failure.empty() ? sink.failure
                                                      : std::string("the job was not taken whole");
        sink.failure.clear();
        ended_.push_back({port, sink.target, delivered ? bytes : 0, std::move(failure)});
    }
    reapFinishedCommands();
    return ok;
}

std::vector<PrintJobReport> HostPrinterPorts::takeEndedJobs() {
    std::vector<PrintJobReport> jobs;
    jobs.swap(ended_);
    return jobs;
}

namespace {

// 30118 as "30,118".
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

std::string describePrintJob(const PrintJobReport& job) {
    if (!job.failure.empty()) return "printer LPT" + std::to_string(job.port) + " failed: " + job.failure;
    return "printed to " + job.target + ", " + grouped(job.bytes) + (job.bytes == 1 ? " byte" : " bytes");
}

std::string summarisePrintJobs(const std::vector<PrintJobReport>& jobs) {
    if (jobs.empty()) return {};
    // Per target, in the order first used: the jobs written and their bytes.
    struct Total {
        std::string target;
        int jobs = 0;
        uint64_t bytes = 0;
    };
    std::vector<Total> totals;
    int failed = 0;
    for (const auto& job : jobs) {
        if (!job.failure.empty()) {
            ++failed;
            continue;
        }
        auto it = std::find_if(totals.begin(), totals.end(), [&](const Total& t) { return t.target == job.target; });
        if (it == totals.end()) it = totals.insert(totals.end(), Total{job.target, 0, 0});
        ++it->jobs;
        it->bytes += job.bytes;
    }
    auto count = [](int n) { return std::to_string(n) + (n == 1 ? " print job" : " print jobs"); };
    std::string line;
    for (const auto& total : totals) {
        line += line.empty() ? "" : ", ";
        line += count(total.jobs) + " written to " + total.target + " (" + grouped(total.bytes) + " bytes)";
    }
    if (failed > 0) line += (line.empty() ? "" : "; ") + count(failed) + " failed";
    return line;
}

void PrintJobsEndAtKeyWait::noteEndedJobs() {
    for (auto& job : ports_.takeEndedJobs()) {
        inner_.showStatus(describePrintJob(job));
        jobs_.push_back(std::move(job));
    }
}

void PrintJobsEndAtKeyWait::waitForKey(platform::Pc& pc) {
    endPrintJobs(ports_);
    noteEndedJobs();
    inner_.waitForKey(pc);
    if (!pc.inGraphicsMode() || !pc.keyWaiting() || shell::runState().printer.configured) return;
    const uint8_t character = uint8_t(pc.peekWord(0x40, pc.peekWord(0x40, 0x1A)));
    if (character == 'P' || character == 'p') inner_.showStatus("no printer set up: M then 8");
}

const std::vector<PrintJobReport>& PrintJobsEndAtKeyWait::finish() {
    endPrintJobs(ports_);
    noteEndedJobs();
    return jobs_;
}

void endPrintJobs(HostPrinterPorts& ports) {
    if (!ports.endJobs()) printer::printerSetup().port = -1;
}

} // namespace muravel::host
