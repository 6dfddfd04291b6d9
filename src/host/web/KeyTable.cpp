#include "host/web/KeyTable.h"

#include "platform/CodePage437.h"

namespace muravel::host::web {

namespace {

constexpr KeyCell NO {};                              // nothing
constexpr KeyCell TX {KeyCell::Kind::Text, {}};       // typed text
constexpr KeyCell K(uint8_t character, uint8_t scan) { return {KeyCell::Kind::Key, {character, scan}}; }

// The PC keyboard as the BIOS read it through INT 16h function 00h (IBM scan
// code set 1; the grey keys of the enhanced keyboard give what their keypad
// twins give there), by the browser's names of the physical keys (the UI
// Events KeyboardEvent code values, which name a key by where it sits on a
// US keyboard, whatever the layout). The Shift, Ctrl and Alt columns follow
// the BIOS's own translation tables: Alt wins over Ctrl, Ctrl over Shift.
// Printable keys without Ctrl or Alt give the character the layout types.
//
//  browser code           PC    plain        Shift        Ctrl         Alt
const std::vector<KeyRow> kTable = {
    {"Escape",           0x01, K(0x1B,0x01), K(0x1B,0x01), K(0x1B,0x01), NO},
    {"Digit1",           0x02, TX,           TX,           NO,           K(0x00,0x78)},
    {"Digit2",           0x03, TX,           TX,           K(0x00,0x03), K(0x00,0x79)},
    {"Digit3",           0x04, TX,           TX,           NO,           K(0x00,0x7A)},
    {"Digit4",           0x05, TX,           TX,           NO,           K(0x00,0x7B)},
    {"Digit5",           0x06, TX,           TX,           NO,           K(0x00,0x7C)},
    {"Digit6",           0x07, TX,           TX,           K(0x1E,0x07), K(0x00,0x7D)},
    {"Digit7",           0x08, TX,           TX,           NO,           K(0x00,0x7E)},
    {"Digit8",           0x09, TX,           TX,           NO,           K(0x00,0x7F)},
    {"Digit9",           0x0A, TX,           TX,           NO,           K(0x00,0x80)},
    {"Digit0",           0x0B, TX,           TX,           NO,           K(0x00,0x81)},
    {"Minus",            0x0C, TX,           TX,           K(0x1F,0x0C), K(0x00,0x82)},
    {"Equal",            0x0D, TX,           TX,           NO,           K(0x00,0x83)},
    {"Backspace",        0x0E, K(0x08,0x0E), K(0x08,0x0E), K(0x7F,0x0E), NO},
    {"Tab",              0x0F, K(0x09,0x0F), K(0x00,0x0F), NO,           NO},
    {"KeyQ",             0x10, TX,           TX,           K(0x11,0x10), K(0x00,0x10)},
    {"KeyW",             0x11, TX,           TX,           K(0x17,0x11), K(0x00,0x11)},
    {"KeyE",             0x12, TX,           TX,           K(0x05,0x12), K(0x00,0x12)},
    {"KeyR",             0x13, TX,           TX,           K(0x12,0x13), K(0x00,0x13)},
    {"KeyT",             0x14, TX,           TX,           K(0x14,0x14), K(0x00,0x14)},
    {"KeyY",             0x15, TX,           TX,           K(0x19,0x15), K(0x00,0x15)},
    {"KeyU",             0x16, TX,           TX,           K(0x15,0x16), K(0x00,0x16)},
    {"KeyI",             0x17, TX,           TX,           K(0x09,0x17), K(0x00,0x17)},
    {"KeyO",             0x18, TX,           TX,           K(0x0F,0x18), K(0x00,0x18)},
    {"KeyP",             0x19, TX,           TX,           K(0x10,0x19), K(0x00,0x19)},
    {"BracketLeft",      0x1A, TX,           TX,           K(0x1B,0x1A), NO},
    {"BracketRight",     0x1B, TX,           TX,           K(0x1D,0x1B), NO},
    {"Enter",            0x1C, K(0x0D,0x1C), K(0x0D,0x1C), K(0x0A,0x1C), NO},
    {"KeyA",             0x1E, TX,           TX,           K(0x01,0x1E), K(0x00,0x1E)},
    {"KeyS",             0x1F, TX,           TX,           K(0x13,0x1F), K(0x00,0x1F)},
    {"KeyD",             0x20, TX,           TX,           K(0x04,0x20), K(0x00,0x20)},
    {"KeyF",             0x21, TX,           TX,           K(0x06,0x21), K(0x00,0x21)},
    {"KeyG",             0x22, TX,           TX,           K(0x07,0x22), K(0x00,0x22)},
    {"KeyH",             0x23, TX,           TX,           K(0x08,0x23), K(0x00,0x23)},
    {"KeyJ",             0x24, TX,           TX,           K(0x0A,0x24), K(0x00,0x24)},
    {"KeyK",             0x25, TX,           TX,           K(0x0B,0x25), K(0x00,0x25)},
    {"KeyL",             0x26, TX,           TX,           K(0x0C,0x26), K(0x00,0x26)},
    {"Semicolon",        0x27, TX,           TX,           NO,           NO},
    {"Quote",            0x28, TX,           TX,           NO,           NO},
    {"Backquote",        0x29, TX,           TX,           NO,           NO},
    {"Backslash",        0x2B, TX,           TX,           K(0x1C,0x2B), NO},
    {"KeyZ",             0x2C, TX,           TX,           K(0x1A,0x2C), K(0x00,0x2C)},
    {"KeyX",             0x2D, TX,           TX,           K(0x18,0x2D), K(0x00,0x2D)},
    {"KeyC",             0x2E, TX,           TX,           K(0x03,0x2E), K(0x00,0x2E)},
    {"KeyV",             0x2F, TX,           TX,           K(0x16,0x2F), K(0x00,0x2F)},
    {"KeyB",             0x30, TX,           TX,           K(0x02,0x30), K(0x00,0x30)},
    {"KeyN",             0x31, TX,           TX,           K(0x0E,0x31), K(0x00,0x31)},
    {"KeyM",             0x32, TX,           TX,           K(0x0D,0x32), K(0x00,0x32)},
    {"Comma",            0x33, TX,           TX,           NO,           NO},
    {"Period",           0x34, TX,           TX,           NO,           NO},
    {"Slash",            0x35, TX,           TX,           NO,           NO},
    {"NumpadMultiply",   0x37, K(0x2A,0x37), K(0x2A,0x37), NO,           NO},
    {"Space",            0x39, TX,           TX,           K(0x20,0x39), K(0x20,0x39)},
    {"F1",               0x3B, K(0x00,0x3B), K(0x00,0x54), K(0x00,0x5E), K(0x00,0x68)},
    {"F2",               0x3C, K(0x00,0x3C), K(0x00,0x55), K(0x00,0x5F), K(0x00,0x69)},
    {"F3",               0x3D, K(0x00,0x3D), K(0x00,0x56), K(0x00,0x60), K(0x00,0x6A)},
    {"F4",               0x3E, K(0x00,0x3E), K(0x00,0x57), K(0x00,0x61), K(0x00,0x6B)},
    {"F5",               0x3F, K(0x00,0x3F), K(0x00,0x58), K(0x00,0x62), K(0x00,0x6C)},
    {"F6",               0x40, K(0x00,0x40), K(0x00,0x59), K(0x00,0x63), K(0x00,0x6D)},
    {"F7",               0x41, K(0x00,0x41), K(0x00,0x5A), K(0x00,0x64), K(0x00,0x6E)},
    {"F8",               0x42, K(0x00,0x42), K(0x00,0x5B), K(0x00,0x65), K(0x00,0x6F)},
    {"F9",               0x43, K(0x00,0x43), K(0x00,0x5C), K(0x00,0x66), K(0x00,0x70)},
    {"F10",              0x44, K(0x00,0x44), K(0x00,0x5D), K(0x00,0x67), K(0x00,0x71)},
    {"Numpad7",          0x47, K(0x00,0x47), K(0x37,0x47), K(0x00,0x77), NO,           true},
    {"Numpad8",          0x48, K(0x00,0x48), K(0x38,0x48), NO,           NO,           true},
    {"Numpad9",          0x49, K(0x00,0x49), K(0x39,0x49), K(0x00,0x84), NO,           true},
    {"NumpadSubtract",   0x4A, K(0x2D,0x4A), K(0x2D,0x4A), NO,           NO},
    {"Numpad4",          0x4B, K(0x00,0x4B), K(0x34,0x4B), K(0x00,0x73), NO,           true},
    {"Numpad5",          0x4C, NO,           K(0x35,0x4C), NO,           NO,           true},
    {"Numpad6",          0x4D, K(0x00,0x4D), K(0x36,0x4D), K(0x00,0x74), NO,           true},
    {"NumpadAdd",        0x4E, K(0x2B,0x4E), K(0x2B,0x4E), NO,           NO},
    {"Numpad1",          0x4F, K(0x00,0x4F), K(0x31,0x4F), K(0x00,0x75), NO,           true},
    {"Numpad2",          0x50, K(0x00,0x50), K(0x32,0x50), NO,           NO,           true},
    {"Numpad3",          0x51, K(0x00,0x51), K(0x33,0x51), K(0x00,0x76), NO,           true},
    {"Numpad0",          0x52, K(0x00,0x52), K(0x30,0x52), NO,           NO,           true},
    {"NumpadDecimal",    0x53, K(0x00,0x53), K(0x2E,0x53), NO,           NO,           true},
    {"IntlBackslash",    0x56, TX,         TX,           NO,           NO},
    {"F11",              0x85, K(0x00,0x85), K(0x00,0x87), K(0x00,0x89), K(0x00,0x8B)},
    {"F12",              0x86, K(0x00,0x86), K(0x00,0x88), K(0x00,0x8A), K(0x00,0x8C)},
    // The grey keys of the enhanced keyboard.
    {"NumpadEnter",      0x1C, K(0x0D,0x1C), K(0x0D,0x1C), K(0x0A,0x1C), NO},
    {"NumpadDivide",     0x35, K(0x2F,0x35), K(0x2F,0x35), NO,           NO},
    {"Home",             0x47, K(0x00,0x47), K(0x00,0x47), K(0x00,0x77), NO},
    {"ArrowUp",          0x48, K(0x00,0x48), K(0x00,0x48), NO,           NO},
    {"PageUp",           0x49, K(0x00,0x49), K(0x00,0x49), K(0x00,0x84), NO},
    {"ArrowLeft",        0x4B, K(0x00,0x4B), K(0x00,0x4B), K(0x00,0x73), NO},
    {"ArrowRight",       0x4D, K(0x00,0x4D), K(0x00,0x4D), K(0x00,0x74), NO},
    {"End",              0x4F, K(0x00,0x4F), K(0x00,0x4F), K(0x00,0x75), NO},
    {"ArrowDown",        0x50, K(0x00,0x50), K(0x00,0x50), NO,           NO},
    {"PageDown",         0x51, K(0x00,0x51), K(0x00,0x51), K(0x00,0x76), NO},
    {"Insert",           0x52, K(0x00,0x52), K(0x00,0x52), NO,           NO},
    {"Delete",           0x53, K(0x00,0x53), K(0x00,0x53), NO,           NO},
};

KeyCell cellFor(const KeyRow& row, Modifiers modifiers) {
    if (modifiers.alt) return row.alt;
    if (modifiers.ctrl) return row.ctrl;
    bool shifted = modifiers.shift;
    if (row.keypad && modifiers.numLock) shifted = !shifted;
    return shifted ? row.shift : row.plain;
}

// The one code point of a KeyboardEvent.key that is a character; 0 for a
// name ("Dead", "Shift", "Unidentified") or anything longer.
char32_t singleCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || text.size() != length) return 0;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = c << 6 | (next & 0x3F);
    }
    return c;
}

} // namespace

const std::vector<KeyRow>& keyTable() { return kTable; }

const KeyRow* findKeyRow(std::string_view code) {
    for (const auto& row : kTable)
        if (row.code == code) return &row;
    return nullptr;
}

bool browserKeepsKey(std::string_view code, Modifiers modifiers) {
    if (code == "F5" || code == "F11" || code == "F12") return true;
    return modifiers.ctrl && !modifiers.alt && code == "KeyR";
}

std::vector<platform::PcKey> keysOfPress(std::string_view code, std::string_view key, Modifiers modifiers) {
    if (browserKeepsKey(code, modifiers)) return {};
    // AltGr types the layout's third level; some systems report it as Ctrl
    // and Alt together.
    if (modifiers.altGraph) modifiers.ctrl = modifiers.alt = false;
    const char32_t typed = singleCharacter(key);
    const KeyRow* row = findKeyRow(code);
    // With Ctrl or Alt a letter is the one the layout puts on the key, so
    // Alt+C is where the user sees C whatever the layout.
    if ((modifiers.ctrl || modifiers.alt) && ((typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z'))) {
        const char letter[] = {'K', 'e', 'y', char(typed >= 'a' ? typed - 'a' + 'A' : typed), 0};
        if (const KeyRow* letterRow = findKeyRow(letter)) row = letterRow;
    }
    const KeyCell cell = row ? cellFor(*row, modifiers) : (modifiers.ctrl || modifiers.alt ? NO : TX);
    if (cell.kind == KeyCell::Kind::Key) return {cell.key};
    if (cell.kind == KeyCell::Kind::None || typed == 0) return {};
    const auto character = platform::unicodeToCp437(typed);
    // Codes below 20h would be control keys; the PC types them only with
    // Ctrl, which the table gives.
    if (!character || *character < 0x20 || *character == 0x7F) return {};
    return {{*character, row ? row->pcScan : uint8_t(0)}};
}

} // namespace muravel::host::web
