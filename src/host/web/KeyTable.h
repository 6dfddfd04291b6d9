#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace muravel::host::web {

// What one key gives in one shift state, as the PC keyboard BIOS had it.
struct KeyCell {
    enum class Kind : uint8_t {
        None,  // the BIOS gives nothing for this combination
        Key,   // the pair in `key`
        Text,  // the character the browser's layout types (dead keys and
               // Caps Lock included), with the row's scan code
    };
    Kind kind = Kind::None;
    platform::PcKey key{};
};

// One physical key: the browser's name for it (KeyboardEvent.code), the PC
// scan code the key has, and the pair it gives plain, with Shift, with Ctrl
// and with Alt.
struct KeyRow {
    std::string_view code;
    uint8_t pcScan;
    KeyCell plain, shift, ctrl, alt;
    bool keypad = false;  // Num Lock swaps its plain and Shift columns
};

const std::vector<KeyRow>& keyTable();
// The row of a browser key code, nullptr for a key the PC keyboard lacks.
const KeyRow* findKeyRow(std::string_view code);

// The modifiers a key event reports.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false;  // the layout's third level: typed text, not Alt
    bool numLock = false;
};

// What a key press gives the PC. `code` is the physical key, `key` what the
// layout makes of it (KeyboardEvent.key: a character, a composed character
// after a dead key, or a name such as "Dead" or "Shift"). Empty when the
// PC gets nothing, so the browser may keep the key.
std::vector<platform::PcKey> keysOfPress(std::string_view code, std::string_view key, Modifiers modifiers);

// The keys the page leaves to the browser (reload, full screen, developer
// tools); the program uses none of them.
bool browserKeepsKey(std::string_view code, Modifiers modifiers);

} // namespace muravel::host::web
