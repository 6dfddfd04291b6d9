#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace muravel::platform {

// One key as the PC keyboard BIOS delivers it: the character code (0 for a
// key without one) and the scan code. This is the one key vocabulary of the
// program; every frontend converts its own key events into it.
struct PcKey {
    uint8_t character = 0;
    uint8_t scan = 0;
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The scan codes of the keys the program knows (IBM set 1, US layout).
namespace scan {
inline constexpr uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Space = 0x39;
inline constexpr uint8_t F1 = 0x3B, F10 = 0x44, F11 = 0x85, F12 = 0x86;
inline constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
inline constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
} // namespace scan

namespace keys {
inline constexpr PcKey Enter{0x0D, scan::Enter}, Esc{0x1B, scan::Esc}, Tab{0x09, scan::Tab};
inline constexpr PcKey ShiftTab{0, scan::Tab}, Backspace{0x08, scan::Backspace};
inline constexpr PcKey Up{0, scan::Up}, Down{0, scan::Down}, Left{0, scan::Left}, Right{0, scan::Right};
inline constexpr PcKey Home{0, scan::Home}, End{0, scan::End}, PgUp{0, scan::PgUp}, PgDn{0, scan::PgDn};
inline constexpr PcKey Ins{0, scan::Ins}, Del{0, scan::Del};
inline constexpr PcKey F1{0, scan::F1};
} // namespace keys

// The scan code of the key that types an ASCII character (shifted or not),
// 0 when no key of the US layout types it.
uint8_t scanCodeOfAscii(uint8_t character);
// An ordinary key: the character with its key's scan code.
PcKey asciiKey(uint8_t character);
// Fn, 1 to 12.
PcKey functionKey(int n);
// Alt with a letter or digit: no character, the key's scan code.
PcKey altKey(char letterOrDigit);
// Ctrl with a letter: control character 1 to 26.
PcKey ctrlKey(char letter);

// Reads a key script: plain characters stand for themselves; names in angle
// brackets for the others: <Enter> <Esc> <Tab> <S-Tab> <BS> <Up> <Down>
// <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12>
// <A-c> (Alt) <C-c> (Ctrl) <lt> (a literal '<'). Empty on a syntax error.
std::optional<std::vector<PcKey>> parseKeyScript(std::string_view script);

} // namespace muravel::platform
