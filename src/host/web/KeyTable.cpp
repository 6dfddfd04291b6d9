#include "host/web/KeyTable.h"

#include "platform/CodePage437.h"

namespace muravel::host::web {

namespace {

// The browser's names of the physical keys (the UI Events KeyboardEvent code
// values, which name a key by where it sits on a US keyboard, whatever the
// layout) for the keys of the PC keyboard; what each gives is the PC
// keyboard's own table (platform/KeyboardTable), as in the other frontends.
//
//  browser code           PC    grey
const std::vector<KeyRow> kTable = {
    {"Escape",           0x01},
    {"Digit1",           0x02},
    {"Digit2",           0x03},
    {"Digit3",           0x04},
    {"Digit4",           0x05},
    {"Digit5",           0x06},
    {"Digit6",           0x07},
    {"Digit7",           0x08},
    {"Digit8",           0x09},
    {"Digit9",           0x0A},
    {"Digit0",           0x0B},
    {"Minus",            0x0C},
    {"Equal",            0x0D},
    {"Backspace",        0x0E},
    {"Tab",              0x0F},
    {"KeyQ",             0x10},
    {"KeyW",             0x11},
    {"KeyE",             0x12},
    {"KeyR",             0x13},
    {"KeyT",             0x14},
    {"KeyY",             0x15},
    {"KeyU",             0x16},
    {"KeyI",             0x17},
    {"KeyO",             0x18},
    {"KeyP",             0x19},
    {"BracketLeft",      0x1A},
    {"BracketRight",     0x1B},
    {"Enter",            0x1C},
    {"KeyA",             0x1E},
    {"KeyS",             0x1F},
    {"KeyD",             0x20},
    {"KeyF",             0x21},
    {"KeyG",             0x22},
    {"KeyH",             0x23},
    {"KeyJ",             0x24},
    {"KeyK",             0x25},
    {"KeyL",             0x26},
    {"Semicolon",        0x27},
    {"Quote",            0x28},
    {"Backquote",        0x29},
    {"Backslash",        0x2B},
    {"KeyZ",             0x2C},
    {"KeyX",             0x2D},
    {"KeyC",             0x2E},
    {"KeyV",             0x2F},
    {"KeyB",             0x30},
    {"KeyN",             0x31},
    {"KeyM",             0x32},
    {"Comma",            0x33},
    {"Period",           0x34},
    {"Slash",            0x35},
    {"NumpadMultiply",   0x37},
    {"Space",            0x39},
    {"F1",               0x3B},
    {"F2",               0x3C},
    {"F3",               0x3D},
    {"F4",               0x3E},
    {"F5",               0x3F},
    {"F6",               0x40},
    {"F7",               0x41},
    {"F8",               0x42},
    {"F9",               0x43},
    {"F10",              0x44},
    {"Numpad7",          0x47},
    {"Numpad8",          0x48},
    {"Numpad9",          0x49},
    {"NumpadSubtract",   0x4A},
    {"Numpad4",          0x4B},
    {"Numpad5",          0x4C},
    {"Numpad6",          0x4D},
    {"NumpadAdd",        0x4E},
    {"Numpad1",          0x4F},
    {"Numpad2",          0x50},
    {"Numpad3",          0x51},
    {"Numpad0",          0x52},
    {"NumpadDecimal",    0x53},
    {"IntlBackslash",    0x56},
    {"F11",              0x85},
    {"F12",              0x86},
    // The grey keys of the enhanced keyboard.
    {"NumpadEnter",      0x1C, true},
    {"NumpadDivide",     0x35, true},
    {"Home",             0x47, true},
    {"ArrowUp",          0x48, true},
    {"PageUp",           0x49, true},
    {"ArrowLeft",        0x4B, true},
    {"ArrowRight",       0x4D, true},
    {"End",              0x4F, true},
    {"ArrowDown",        0x50, true},
    {"PageDown",         0x51, true},
    {"Insert",           0x52, true},
    {"Delete",           0x53, true},
};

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
    platform::KeyCell cell{platform::KeyCell::Kind::Text, {}};
    if (row) {
        const unsigned held = (modifiers.shift ? platform::ModShift : 0u) | (modifiers.ctrl ? platform::ModCtrl : 0u) |
                              (modifiers.alt ? platform::ModAlt : 0u);
        cell = platform::keyCellFor(row->pc(), held, modifiers.numLock);
    } else if (modifiers.ctrl || modifiers.alt) {
        cell = {};
    }
    if (cell.kind == platform::KeyCell::Kind::Key) return {cell.key};
    if (cell.kind == platform::KeyCell::Kind::None || typed == 0) return {};
    const auto character = platform::unicodeToCp437(typed);
    // Codes below 20h would be control keys; the PC types them only with
    // Ctrl, which the table gives.
    if (!character || *character < 0x20 || *character == 0x7F) return {};
    return {{*character, row ? row->pcScan : uint8_t(0)}};
}

} // namespace muravel::host::web
