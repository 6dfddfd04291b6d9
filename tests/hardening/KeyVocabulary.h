#pragma once
#include <vector>

#include "platform/Keys.h"

// The keys without a plain ASCII character that a keyboard can send the
// program: function, cursor and editing keys, Shift+Tab, Alt with a letter
// or a digit, and characters above 7Fh typed without a key of their own.
// The key storm and the whole-program fuzz target draw their extended keys
// from here.
namespace muravel::hardening {

inline std::vector<platform::PcKey> extendedKeys() {
    namespace keys = platform::keys;
    std::vector<platform::PcKey> list = {keys::Up,   keys::Down, keys::Left, keys::Right, keys::Home,
                                         keys::End,  keys::PgUp, keys::PgDn, keys::Ins,   keys::Del,
                                         keys::ShiftTab};
    for (int n = 1; n <= 12; ++n) list.push_back(platform::functionKey(n));
    for (char c = 'a'; c <= 'z'; ++c) list.push_back(platform::altKey(c));
    for (char c = '0'; c <= '9'; ++c) list.push_back(platform::altKey(c));
    for (int c = 0x80; c <= 0xFF; c += 3) list.push_back({uint8_t(c), 0});
    return list;
}

} // namespace muravel::hardening
