/*
 * Reads the start of a file into a string up to a byte limit, and hands whole-file replacement to
 * the shared output writer. Failures come back as a FileOutcome carrying the system's error text.
 */
#include "platform/TextFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace muravel::platform {

namespace {

FileOutcome failure(int error) { return {false, std::strerror(error)}; }

} // namespace

FileOutcome readFileStart(std::string_view nameView, size_t limit, std::string& contents, bool& more) {
    contents.clear();
    more = false;
    const std::string name(nameView);
    // A FIFO opened without waiting for a writer reads as empty, never holds
    // the program up; what is read then is read as usual.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failure(errno);
    // Non-blocking mode was wanted for the open alone; from here reads wait for data.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // A directory passes fstat, so errno says nothing about it. The error is kept before
        // close, which may change errno.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return failure(error);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return failure(error);
        }
        if (n == 0) break;
        // contents never outgrows limit, so this cannot wrap. With limit 5000 and a 6000-byte file
        // read as 4096 and 1904, the second pass has room for 904 and sets more.
        const size_t room = limit - contents.size();
        if (size_t(n) > room) {
            contents.append(buffer, room);
            more = true;
            break;
        }
        contents.append(buffer, size_t(n));
    }
    ::close(fd);
    return {};
}

FileOutcome replaceWholeFile(std::string_view name, std::string_view contents) {
    return writeOutput(name, contents, OutputKind::Text, InPlaceTargets::DevicesOnly);
}

} // namespace muravel::platform
