/*
 * Loads a whole input file, or standard input, into a string and refuses anything over the
 * caller's byte limit. The path is opened first and the open descriptor then examined, so the
 * checks and the read concern the same file even if the name is replaced meanwhile. Each failure
 * leaves as an InputFileError that starts with the path.
 */
#include "host/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace muravel::host {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw InputFileError(path + ": " + reason);
}

std::string systemReason(int error) { return std::strerror(error); }

// Directories give nullptr, which must not reach the string concatenation in readInputFile; its
// earlier EISDIR refusal ensures that.
const char* kindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return nullptr;  // the system's own words
    if (S_ISFIFO(st.st_mode)) return "a pipe (FIFO)";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

// Reads fd to its end, or to one byte past the limit.
std::string readBounded(int fd, const std::string& path, size_t limit) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() <= limit) {
        // Asking for one byte beyond the limit tells a full input from an oversized one: with
        // limit 10 and 10 bytes held, want is 1; end of file then returns the 10 bytes, while an
        // 11th byte ends the loop and is refused.
        const size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            // A signal arrived before any data did, so nothing is lost by reading again.
            if (errno == EINTR) continue;
            refuse(path, "cannot be read: " + systemReason(errno));
        }
        if (n == 0) return bytes;
        bytes.append(buffer, size_t(n));
    }
    refuse(path, "is larger than " + std::to_string(limit) + " bytes");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string readInputFile(const std::string& path, size_t limit) {
    if (path == "-") return readBounded(STDIN_FILENO, path, limit);
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before its type could
    // be checked.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) refuse(path, "cannot be read: " + systemReason(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) refuse(path, "cannot be read: " + systemReason(errno));
    if (S_ISDIR(st.st_mode)) refuse(path, "cannot be read: " + systemReason(EISDIR));
    if (!S_ISREG(st.st_mode)) {
        // Standard input may be anything the user's shell gave: read it as
        // "-" would be, waiting for its writer.
        struct stat input {};
        // Equal device and inode mean the path names standard input itself, such as /dev/stdin on
        // a pipe.
        if (::fstat(STDIN_FILENO, &input) == 0 && input.st_dev == st.st_dev && input.st_ino == st.st_ino)
            return readBounded(STDIN_FILENO, path, limit);
        refuse(path, std::string("cannot be read: it is ") + kindOf(st) +
                         ", not a regular file (give a file, or - for standard input)");
    }
    // A regular file never blocks; the flag only kept the open from waiting.
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return readBounded(file.get(), path, limit);
}

} // namespace muravel::host
