#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/Keys.h"

namespace muravel::platform {

// What one key gives in one shift state, as the PC keyboard BIOS had it.
struct KeyCell {
    enum class Kind : uint8_t {
        None,  // the BIOS gives nothing for this combination
        Key,   // the pair in `key`
        Text,  // the character the key types: the host's layout (or the
               // terminal's byte) decides it; its scan code is the row's
    };
    Kind kind = Kind::None;
    PcKey key{};
    friend bool operator==(const KeyCell&, const KeyCell&) = default;
};

// One key of the PC's enhanced keyboard: its scan code (set 1), whether it
// is one of the grey keys that repeat a keypad key's scan code, and the pair
// it gives plain, with Shift, with Ctrl and with Alt.
struct KeyboardRow {
    uint8_t scan;
    bool grey;
    KeyCell plain, shift, ctrl, alt;
    bool keypad;  // Num Lock swaps its plain and Shift columns
};

// The modifiers held with a key; Alt wins over Ctrl, Ctrl over Shift, as in
// the BIOS's translation.
enum KeyModifier : unsigned { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

// The whole keyboard, one row per key. Every frontend turns its key events
// into a row and the modifiers held, so a key gives the same pair in each.
std::span<const KeyboardRow> keyboardTable();
// The row of a key, nullptr for none. `grey` picks the grey cursor and
// editing keys (and grey Enter and /) over their keypad twins.
const KeyboardRow* findKeyboardRow(uint8_t scan, bool grey = false);
// The cell a row gives with `modifiers` (KeyModifier bits) held.
KeyCell keyCellFor(const KeyboardRow& row, unsigned modifiers, bool numLock = false);
// The pair a key gives with modifiers where it is a pair of its own (not
// typed text); none where the BIOS gives nothing or the key types text.
std::optional<PcKey> modifiedKey(uint8_t scan, bool grey, unsigned modifiers);

// The grey keys and the scan codes the terminal and window both name.
namespace greyKey {
inline constexpr uint8_t Home = scan::Home, Up = scan::Up, PgUp = scan::PgUp, Left = scan::Left;
inline constexpr uint8_t Right = scan::Right, End = scan::End, Down = scan::Down, PgDn = scan::PgDn;
inline constexpr uint8_t Ins = scan::Ins, Del = scan::Del, Enter = scan::Enter, Slash = 0x35;
} // namespace greyKey

} // namespace muravel::platform
