#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace muravel::host {

// Writes what a command produces to the file named on its command line. A
// plain file is replaced whole or not at all (written beside it under a name
// of its own, then renamed over it), so a failure leaves an earlier file as
// it was; a device or a pipe is written in place. A failure throws
// std::runtime_error("cannot write PATH: reason").
void writeOutputFile(const std::string& path, std::string_view bytes);
// The same for output too large to build in memory first: `write` streams it.
void writeOutputFile(const std::string& path, const std::function<void(std::ostream&)>& write);

} // namespace muravel::host
