#include "host/terminal/TerminalOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/Signals.h"

namespace muravel::host::terminal {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && errno == EINTR) {
            // A signal that ends the program does not wait for a terminal
            // that has stopped reading.
            if (terminationRequested()) return false;
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {signalPipe(), POLLIN, 0}};
            if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
            if (terminationRequested()) return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace muravel::host::terminal
