#include "host/PrinterPorts.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/Signals.h"
#include "platform/PrinterStatus.h"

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

// Writes one byte; answers 0 or the error. A command that has ended, or a
// file at the size limit, makes the write fail instead of ending the program
// by SIGPIPE or SIGXFSZ.
int writeByte(int fd, uint8_t byte) {
    sigset_t quiet, previous;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGPIPE);
    sigaddset(&quiet, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &quiet, &previous);
    ssize_t written;
    do written = ::write(fd, &byte, 1);
    while (written < 0 && errno == EINTR && !terminationRequested());
    const int error = written == 1 ? 0 : (written < 0 ? errno : EIO);
    if (error == EPIPE || error == EFBIG) {
        const timespec noWait{};
        sigtimedwait(&quiet, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

} // namespace

HostPrinterPorts::HostPrinterPorts(std::array<std::string, 3> sinks) {
    for (size_t n = 0; n < 3; ++n) sinks_[n].target = std::move(sinks[n]);
}

HostPrinterPorts::~HostPrinterPorts() { endJobs(); }

bool HostPrinterPorts::open(Sink& sink) {
    if (sink.fd >= 0) return true;
    if (!sink.target.empty() && sink.target[0] == '|') sink.fd = startCommand(sink.target.substr(1), sink.command);
    else sink.fd = ::open(sink.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return sink.fd >= 0;
}

void HostPrinterPorts::close(Sink& sink) {
    if (sink.fd >= 0) ::close(sink.fd);
    sink.fd = -1;
    if (sink.command > 0) {
        // A signal that ends the program does not wait for the command: it
        // still gets the whole job through its input and finishes alone.
        int status;
        while (waitpid(sink.command, &status, 0) < 0 && errno == EINTR && !terminationRequested()) {
        }
    }
    sink.command = -1;
}

uint8_t HostPrinterPorts::printByte(uint8_t printer, uint8_t byte) {
    if (printer > 2) return PrinterStatus::noPrinter().bits;
    Sink& sink = sinks_[printer];
    if (!open(sink)) return PrinterStatus::noPrinter().bits;
    switch (writeByte(sink.fd, byte)) {
    case 0: return PrinterStatus::ready().bits;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return PrinterStatus::outOfPaper().bits;
    default: return PrinterStatus::fault().bits;
    }
}

void HostPrinterPorts::endJobs() {
    for (Sink& sink : sinks_) close(sink);
}

} // namespace muravel::host
