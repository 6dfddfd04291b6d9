#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>

namespace muravel::host {

// A file named on the command line that a command reads whole, refused with
// the reason the system gave.
struct InputFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of the file at `path`, at most `limit` of them. "-" (or a path
// that leads to the process's standard input, as /dev/stdin) reads standard
// input. Anything else must be a regular file: it is opened without waiting,
// so a FIFO without a writer is refused at once instead of blocking, and a
// device (/dev/zero) is refused before a byte is read. At most limit + 1
// bytes are ever read, whatever the source: one more than the limit refuses
// it. InputFileError "PATH: reason".
std::string readInputFile(const std::string& path, size_t limit);

} // namespace muravel::host
