#include "host/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace muravel::host {

namespace {

// The signals whose default action ends the process, short of the crashes.
constexpr int kTerminating[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
};
// The signals of a fault in the program itself.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

int pipeEnds[2] = {-1, -1};
volatile sig_atomic_t terminating = 0;
volatile sig_atomic_t inTerminalOutput = 0;
volatile sig_atomic_t terminatingSignal = 0;

// The emergency restore, set up in advance so the handler only copies.
struct Emergency {
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios mode{};
    char bytes[512]{};
    size_t length = 0;
};
Emergency emergency;

void emergencyRestore() {
    if (!emergency.armed) return;
    emergency.armed = 0;
    tcsetattr(emergency.fd, TCSANOW, &emergency.mode);
    // Without waiting: a terminal that has stopped reading does not get the
    // bytes, but its mode is set back all the same.
    const int flags = fcntl(emergency.fd, F_GETFL);
    if (flags >= 0) fcntl(emergency.fd, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] auto n = write(emergency.fd, emergency.bytes, emergency.length);
    if (flags >= 0) fcntl(emergency.fd, F_SETFL, flags);
}

[[noreturn]] void dieNow(int sig) {
    emergencyRestore();
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

bool isTerminatingSignal(int sig) {
    return std::find(std::begin(kTerminating), std::end(kTerminating), sig) != std::end(kTerminating);
}

void onSignal(int sig) {
    const int saved = errno;
    if (isTerminatingSignal(sig)) {
        if (sig == SIGALRM && terminating && inTerminalOutput) dieNow(terminatingSignal);
        if (!terminating) {
            terminating = 1;
            terminatingSignal = sig;
            // A write to the terminal may be blocked: give it a second.
            if (inTerminalOutput) alarm(1);
        }
    }
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] auto n = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void onCrash(int sig) { dieNow(sig); }

} // namespace

void installSignalHandlers() {
    if (pipeEnds[0] >= 0) return;
    if (pipe(pipeEnds) != 0) return;
    for (int end : pipeEnds) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART: a signal interrupts a blocked read or write.
    for (int sig : kTerminating) sigaction(sig, &action, nullptr);
    for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) sigaction(sig, &action, nullptr);
    struct sigaction crash {};
    crash.sa_handler = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND;
    for (int sig : kCrashes) sigaction(sig, &crash, nullptr);
}

int signalPipe() { return pipeEnds[0]; }

int takeSignal() {
    unsigned char byte = 0;
    if (pipeEnds[0] < 0 || read(pipeEnds[0], &byte, 1) != 1) return 0;
    return byte;
}

bool terminationRequested() { return terminating != 0; }

bool isTerminating(int sig) { return isTerminatingSignal(sig); }

void dieBySignal(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
    std::_Exit(128 + sig);
}

void stopProcess() {
    struct sigaction stop {}, previous {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &previous);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
}

void setEmergencyRestore(int fd, const termios& mode, const std::string& bytes) {
    emergency.armed = 0;
    emergency.fd = fd;
    emergency.mode = mode;
    emergency.length = std::min(bytes.size(), sizeof emergency.bytes);
    std::memcpy(emergency.bytes, bytes.data(), emergency.length);
    emergency.armed = 1;
}

void clearEmergencyRestore() { emergency.armed = 0; }

TerminalOutputScope::TerminalOutputScope() { inTerminalOutput = 1; }

TerminalOutputScope::~TerminalOutputScope() { inTerminalOutput = 0; }

} // namespace muravel::host
