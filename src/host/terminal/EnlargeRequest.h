#pragma once
#include <string>
#include <vector>

namespace muravel::host::terminal {

// The request shown while the terminal is smaller than the screen needs,
// for a terminal of `terminalColumns` by `terminalRows`, its lines wrapped at word ends to
// `width` columns (at least 20).
std::vector<std::string> enlargeRequest(int terminalColumns, int terminalRows, int width);

} // namespace muravel::host::terminal
