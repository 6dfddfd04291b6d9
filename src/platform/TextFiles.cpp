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

// The mode a new file gets from the user's umask, as a file created by any
// other program would.
mode_t defaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file at the size limit fails the write (EFBIG) rather than ending the
// program by SIGXFSZ.
bool writeAll(int fd, std::string_view bytes) {
    sigset_t sizeSignal, previous;
    sigemptyset(&sizeSignal);
    sigaddset(&sizeSignal, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &sizeSignal, &previous);
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        bytes.remove_prefix(size_t(n));
    }
    const int error = errno;
    if (!ok && error == EFBIG) {
        const timespec noWait{};
        sigtimedwait(&sizeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return ok;
}

} // namespace

FileOutcome readFileStart(std::string_view nameView, size_t limit, std::string& contents, bool& more) {
    contents.clear();
    more = false;
    const std::string name(nameView);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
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

FileOutcome replaceWholeFile(std::string_view nameView, std::string_view contents) {
    std::string target(nameView);
    struct stat link {};
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(target.c_str(), resolved)) return failure(errno);
        target = resolved;
    }

    mode_t mode = defaultFileMode();
    struct stat old {};
    if (stat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return failure(EISDIR);
        if ((old.st_mode & 0222) == 0) return failure(EACCES);
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failure(errno);
    }

    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure(errno);

    int error = 0;
    if (!writeAll(fd, contents) || fsync(fd) != 0 || fchmod(fd, mode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return failure(error);
    }
    // The rename is only lasting once the directory is on the disk too.
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace muravel::platform
