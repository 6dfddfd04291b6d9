#pragma once
#include <SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/KeyboardTable.h"
#include "platform/Keys.h"

namespace muravel::host::window {

// One physical key: its SDL scancode and the PC key it is (its scan code and
// whether it is a grey key); what it gives is the PC keyboard's table.
struct KeyRow {
    SDL_Scancode scancode;
    uint8_t pcScan;
    bool grey = false;
    const platform::KeyboardRow& pc() const { return *platform::findKeyboardRow(pcScan, grey); }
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
