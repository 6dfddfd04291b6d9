#pragma once
#include <string>

namespace muravel::host::terminal {

// A string capability of the terminal curses was started on (its terminfo
// name: "oc", "initc", "sgr0"), empty where the terminal has none.
std::string stringCapability(const char* name);

} // namespace muravel::host::terminal
