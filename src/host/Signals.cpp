#include "host/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace muravel::host {

namespace {
int pipeEnds[2] = {-1, -1};
volatile sig_atomic_t terminating = 0;

void onSignal(int sig) {
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) terminating = 1;
    const unsigned char byte = static_cast<unsigned char>(sig);
    const int saved = errno;
    [[maybe_unused]] auto n = write(pipeEnds[1], &byte, 1);
    errno = saved;
}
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
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaction(sig, &action, nullptr);
}

int signalPipe() { return pipeEnds[0]; }

int takeSignal() {
    unsigned char byte = 0;
    if (pipeEnds[0] < 0 || read(pipeEnds[0], &byte, 1) != 1) return 0;
    return byte;
}

bool terminationRequested() { return terminating != 0; }

bool isTerminating(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }

void dieBySignal(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
    std::_Exit(128 + sig);
}

} // namespace muravel::host
