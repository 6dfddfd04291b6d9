#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/KeyboardTable.h"
#include "platform/Keys.h"

namespace muravel::host::web {

// One physical key: the browser's name for it (KeyboardEvent.code) and the
// PC key it is (its scan code and whether it is a grey key); what it gives is
// the PC keyboard's table.
struct KeyRow {
    std::string_view code;
    uint8_t pcScan;
    bool grey = false;
    const platform::KeyboardRow& pc() const { return *platform::findKeyboardRow(pcScan, grey); }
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
