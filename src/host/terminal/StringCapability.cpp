/*
 * Looks up a terminfo string, turning both failure results of tigetstr, null and -1, into an empty
 * string.
 */
#include "host/terminal/StringCapability.h"

#include <curses.h>
#include <term.h>

namespace muravel::host::terminal {

std::string stringCapability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value && value != reinterpret_cast<const char*>(-1) ? std::string(value) : std::string();
}

} // namespace muravel::host::terminal
