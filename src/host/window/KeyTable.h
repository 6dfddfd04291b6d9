#pragma once
#include <SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace muravel::host::window {

// What one key gives in one shift state, as the PC keyboard BIOS had it.
struct KeyCell {
    enum class Kind : uint8_t {
        None,  // the BIOS gives nothing for this combination
        Key,   // the pair in `key`, delivered on the key press
        Text,  // a character that arrives as typed text, so the host's layout,
               // Caps Lock and dead keys decide it; its scan code is the row's
    };
    Kind kind = Kind::None;
    platform::PcKey key{};
};

// One physical key: its SDL scancode, the PC scan code the key has, and the
// pair it gives plain, with Shift, with Ctrl and with Alt.
struct KeyRow {
    SDL_Scancode scancode;
    uint8_t pcScan;
    KeyCell plain, shift, ctrl, alt;
    bool keypad = false;  // Num Lock swaps its plain and Shift columns
};

// The whole table, one row per key the PC keyboard has.
const std::vector<KeyRow>& keyTable();
// The row of a scancode, nullptr for a key the PC keyboard does not have.
const KeyRow* findKeyRow(SDL_Scancode scancode);

// F11 and Alt+Enter switch between the window and full screen; the program
// uses neither.
bool togglesFullScreen(const SDL_Keysym& key);

// Turns a window's key presses and typed text into PC keys. A key press
// that gives its pair at once swallows the text the same press may also
// type (Alt+C types "c", a keypad digit types its digit), so nothing is
// delivered twice.
class KeyInput {
public:
    // The PC key a press gives; none for the full screen keys.
    std::vector<platform::PcKey> keyDown(const SDL_Keysym& key);
    // UTF-8 text typed: each character with a code page 437 code becomes a
    // key; control characters and characters without a code are dropped.
    std::vector<platform::PcKey> textInput(std::string_view utf8);

private:
    bool swallowText_ = false;
    uint8_t textScan_ = 0;
};

} // namespace muravel::host::window
