#include "platform/OutputWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <streambuf>
#include <vector>

namespace muravel::platform {

namespace {

FileOutcome failure(int error) { return {false, std::strerror(error)}; }
FileOutcome failure(const char* reason) { return {false, reason}; }

constexpr const char* kNotFileOrDevice = "not a regular file or a device";

// The mode a new file gets from the user's umask, as a file created by any
// other program would.
mode_t defaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// ---------------------------------------------------------------------------
// The temporary file of a replacement under way, removed by a signal that
// ends the program before the rename. One output is written at a time.

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
char pendingTemporary[PATH_MAX + 16];
volatile sig_atomic_t temporaryPending = 0;
struct sigaction previousActions[kEndingSignals.size()];
bool previousKept[kEndingSignals.size()];

void removeTemporaryAndEnd(int sig) {
    if (temporaryPending) unlink(pendingTemporary);
    temporaryPending = 0;
    // Ends by the signal's own action once the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

// Catches the ending signals whose action is the default one; a program that
// handles them itself finishes the write and ends in its own time.
void guardTemporary(const std::string& temporary) {
    std::snprintf(pendingTemporary, sizeof pendingTemporary, "%s", temporary.c_str());
    temporaryPending = 1;
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    for (size_t n = 0; n < kEndingSignals.size(); ++n) {
        previousKept[n] = false;
        struct sigaction current {};
        if (sigaction(kEndingSignals[n], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        previousActions[n] = current;
        previousKept[n] = sigaction(kEndingSignals[n], &action, nullptr) == 0;
    }
}

void releaseTemporary() {
    temporaryPending = 0;
    for (size_t n = 0; n < kEndingSignals.size(); ++n)
        if (previousKept[n]) sigaction(kEndingSignals[n], &previousActions[n], nullptr);
}

// ---------------------------------------------------------------------------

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

// The descriptor a name stands for that the system resolves to an open file
// of this process: /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N.
std::optional<int> descriptorNamed(std::string_view path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                    std::string_view("/proc/thread-self/fd/")}) {
        if (!path.starts_with(prefix)) continue;
        std::string_view digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9) return std::nullopt;
        int fd = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            fd = fd * 10 + (c - '0');
        }
        return fd;
    }
    return std::nullopt;
}

// Another process's open file (/proc/PID/fd/N): a link that names no path to
// replace, only a file to write in place.
bool isProcessFileLink(std::string_view path) {
    return path.starts_with("/proc/") && path.find("/fd/") != std::string_view::npos;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the output goes.
struct Target {
    enum class Way { InPlace, Replace } way = Way::Replace;
    int fd = -1;             // InPlace: open for writing, ours to close
    bool standardOutput = false;
    // InPlace: a regular file opened at its start, cut to the output's length
    // once it is written, so that it ends holding the output and nothing more.
    bool truncateAtEnd = false;
    std::string path;        // Replace: the regular file (or the name to create)
    bool exists = false;
    struct stat old {};
};

// Opens what is written in place. With `devicesOnly` the open never waits (a
// FIFO with no reader, a serial line without carrier) and only a device is
// taken; otherwise a FIFO waits for its reader, as any program writing to
// one does.
FileOutcome openInPlace(const std::string& path, Target& target, InPlaceTargets allowed) {
    target.way = Target::Way::InPlace;
    const bool devicesOnly = allowed == InPlaceTargets::DevicesOnly;
    target.fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (devicesOnly ? O_NONBLOCK : 0));
    if (target.fd < 0) return failure(devicesOnly && errno == ENXIO ? kNotFileOrDevice : std::strerror(errno));
    struct stat info {};
    if (fstat(target.fd, &info) != 0) {
        const int error = errno;
        ::close(target.fd);
        return failure(error);
    }
    if (devicesOnly && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
        ::close(target.fd);
        return failure(kNotFileOrDevice);
    }
    if (devicesOnly) fcntl(target.fd, F_SETFL, fcntl(target.fd, F_GETFL) & ~O_NONBLOCK);
    target.truncateAtEnd = S_ISREG(info.st_mode);
    return {};
}

FileOutcome useDescriptor(int fd, Target& target) {
    target.way = Target::Way::InPlace;
    target.standardOutput = fd == STDOUT_FILENO;
    target.fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return target.fd < 0 ? failure(errno) : FileOutcome{};
}

// Follows symbolic links to what the output lands on. A link is never
// replaced: its final target is.
FileOutcome resolveTarget(std::string_view name, Target& target, InPlaceTargets allowed) {
    if (name == "-") return useDescriptor(STDOUT_FILENO, target);
    std::string path(name);
    for (int hops = 0; hops < 40; ++hops) {
        if (const std::optional<int> fd = descriptorNamed(path)) return useDescriptor(*fd, target);
        if (isProcessFileLink(path)) return openInPlace(path, target, allowed);
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return failure(errno);
            target.path = path;
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            std::vector<char> link(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
            const ssize_t n = readlink(path.c_str(), link.data(), link.size());
            if (n < 0) return failure(errno);
            if (size_t(n) >= link.size()) return failure(ENAMETOOLONG);
            const std::string next(link.data(), size_t(n));
            path = next.starts_with('/') ? next : directoryOf(path).append("/").append(next);
            continue;
        }
        if (S_ISDIR(info.st_mode)) return failure(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            if (allowed == InPlaceTargets::DevicesOnly && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode))
                return failure(kNotFileOrDevice);
            return openInPlace(path, target, allowed);
        }
        // A read-only file stays as it is, as DOS refuses to create over one;
        // write permission tells for a file the user may not change.
        if ((info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) return failure(EACCES);
        target.path = path;
        target.exists = true;
        target.old = info;
        return {};
    }
    return failure(ELOOP);
}

// The output stream over the open file: a write that fails keeps its error
// and makes the stream bad.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(64 * 1024) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const { return error_; }
    bool flushBuffer() {
        const std::string_view pending(pbase(), size_t(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        if (error_ != 0) return false;
        if (!pending.empty() && !writeAll(fd_, pending)) error_ = errno ? errno : EIO;
        return error_ == 0;
    }

protected:
    int_type overflow(int_type c) override {
        if (!flushBuffer()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        if (count >= std::streamsize(buffer_.size())) {
            if (!flushBuffer() || !writeAll(fd_, std::string_view(data, size_t(count)))) {
                if (error_ == 0) error_ = errno ? errno : EIO;
                return 0;
            }
            return count;
        }
        return std::streambuf::xsputn(data, count);
    }
    int sync() override { return flushBuffer() ? 0 : -1; }

private:
    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

// Produces the output into the open file; answers 0 or the error. What the
// producer throws goes on to the caller.
int produceInto(int fd, const std::function<void(std::ostream&)>& produce) {
    DescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    produce(out);
    out.flush();
    if (buffer.error() != 0) return buffer.error();
    return out ? 0 : EIO;
}

// A regular file written in place ends where the output ends.
int truncateHere(int fd) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end < 0) return errno;
    while (ftruncate(fd, end) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

FileOutcome writeInPlace(Target& target, OutputKind kind, const std::function<void(std::ostream&)>& produce) {
    // Only the terminal that is standard output is refused: a serial printer
    // is a terminal device too.
    if (kind == OutputKind::Binary && isatty(target.fd)) {
        struct stat here {}, standard {};
        const bool isStandardOutput =
            target.standardOutput || (fstat(target.fd, &here) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
                                      here.st_rdev == standard.st_rdev && here.st_ino == standard.st_ino);
        if (isStandardOutput) {
            ::close(target.fd);
            return failure("standard output is a terminal; binary output needs a file or a pipe");
        }
    }
    int error = 0;
    try {
        error = produceInto(target.fd, produce);
    } catch (...) {
        ::close(target.fd);
        throw;
    }
    if (error == 0 && target.truncateAtEnd) error = truncateHere(target.fd);
    if (::close(target.fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error ? failure(error) : FileOutcome{};
}

// The name the output is written under beside the target: the target's own
// name and six random characters, the name cut short where both would not
// fit in a name of the folder.
std::string temporaryNameFor(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    long nameMax = pathconf(directoryOf(path).c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    constexpr size_t kSuffix = 7;  // ".XXXXXX"
    const size_t room = size_t(nameMax) > kSuffix ? size_t(nameMax) - kSuffix : 1;
    const size_t nameLength = std::min(path.size() - nameStart, room);
    return path.substr(0, nameStart + nameLength) + ".XXXXXX";
}

// A folder that takes no new file (no write right on it, as for a file the
// user may write in someone else's folder): the file is written in place.
bool folderRefusesNewFiles(int error) { return error == EACCES || error == EPERM; }

FileOutcome replaceWhole(Target& target, OutputKind kind, const std::function<void(std::ostream&)>& produce) {
    const mode_t mode = target.exists ? (target.old.st_mode & 07777) : defaultFileMode();
    std::string temporary = temporaryNameFor(target.path);
    // mkostemp runs before the guard: the name is known only after it, and a
    // signal in between leaves the empty file, never a partial output.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (!target.exists || !folderRefusesNewFiles(error)) return failure(error);
        target.way = Target::Way::InPlace;
        target.fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (target.fd < 0) return failure(errno);
        target.truncateAtEnd = true;
        return writeInPlace(target, kind, produce);
    }
    guardTemporary(temporary);

    int error = 0;
    if (fchmod(fd, mode) != 0) error = errno;
    // Give a replaced file back to its owner where that may be done (as
    // root); elsewhere the file is the user's own anyway.
    if (error == 0 && target.exists && (target.old.st_uid != geteuid() || target.old.st_gid != getegid()))
        [[maybe_unused]] const int ignored = fchown(fd, target.old.st_uid, target.old.st_gid);
    // Whatever the producer throws (memory that ran out among it) leaves
    // nothing beside the target.
    try {
        if (error == 0) error = produceInto(fd, produce);
    } catch (...) {
        ::close(fd);
        unlink(temporary.c_str());
        releaseTemporary();
        throw;
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error != 0) unlink(temporary.c_str());
    releaseTemporary();
    if (error != 0) return failure(error);
    // The rename is only lasting once the directory is on the disk too.
    const int dirFd = ::open(directoryOf(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

} // namespace

FileOutcome writeOutput(std::string_view path, OutputKind kind, const std::function<void(std::ostream&)>& produce,
                        InPlaceTargets allowed) {
    if (path.empty()) return failure(ENOENT);
    Target target;
    FileOutcome resolved = resolveTarget(path, target, allowed);
    if (!resolved.ok) return resolved;
    if (target.way == Target::Way::InPlace) return writeInPlace(target, kind, produce);
    return replaceWhole(target, kind, produce);
}

FileOutcome writeOutput(std::string_view path, std::string_view bytes, OutputKind kind, InPlaceTargets allowed) {
    return writeOutput(
        path, kind, [&](std::ostream& out) { out.write(bytes.data(), std::streamsize(bytes.size())); }, allowed);
}

} // namespace muravel::platform
