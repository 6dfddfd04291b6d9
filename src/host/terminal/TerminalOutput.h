#pragma once
#include <string_view>

namespace muravel::host::terminal {

// Writes all of `bytes` to a file descriptor, waiting out partial writes,
// interrupted calls and a full non-blocking pipe. False when the terminal
// is gone.
bool writeAll(int fd, std::string_view bytes);

} // namespace muravel::host::terminal
