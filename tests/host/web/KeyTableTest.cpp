/*
 * Checks how a key press in a browser, given as the key's position, the text it types and the
 * modifiers held, becomes the keys a PC would report. One test runs a table of presses through
 * keysOfPress(); the other compares the rows of keyTable() with the platform's keyboard. An empty
 * result means that the press gives the program nothing, as for a lone modifier, a dead key or a
 * browser shortcut.
 */
#include "host/web/KeyTable.h"

#include <gtest/gtest.h>

namespace {

using muravel::host::web::keysOfPress;
using muravel::host::web::Modifiers;
using muravel::platform::PcKey;

struct PressCase {
    const char* what;
    // The position, whatever the layout. On AZERTY "KeyQ" types "a": pressed plainly it gives 'a'
    // with Q's scan code 0x10, but with Alt it gives 0x1E, the scan code of A.
    const char* code;
    const char* key;
    Modifiers modifiers;
    // Character first, then scan code. A character of 0 marks a key without one, such as Left with
    // 0x4B.
    std::vector<PcKey> keys;
};

constexpr Modifiers kPlain{};
// The flags stand in the order Shift, Ctrl, Alt, AltGraph, Num Lock.
constexpr Modifiers kShift{true, false, false, false, false};
constexpr Modifiers kCtrl{false, true, false, false, false};
constexpr Modifiers kAlt{false, false, true, false, false};
constexpr Modifiers kNumLock{false, false, false, false, true};
// AltGr as Windows reports it: Ctrl and Alt held with the AltGraph state.
constexpr Modifiers kAltGraph{false, true, true, true, false};

const PressCase kCases[] = {
    {"a digit", "Digit1", "1", kPlain, {{'1', 0x02}}},
    {"a shifted letter", "KeyA", "A", kShift, {{'A', 0x1E}}},
    {"Enter", "Enter", "Enter", kPlain, {{0x0D, 0x1C}}},
    {"the keypad's Enter", "NumpadEnter", "Enter", kPlain, {{0x0D, 0x1C}}},
    {"Backspace", "Backspace", "Backspace", kPlain, {{0x08, 0x0E}}},
    {"Left", "ArrowLeft", "ArrowLeft", kPlain, {{0x00, 0x4B}}},
    {"Ctrl+Left", "ArrowLeft", "ArrowLeft", kCtrl, {{0x00, 0x73}}},
    {"Alt+Enter is the enhanced keyboard's extended key", "Enter", "Enter", kAlt, {{0x00, 0x1C}}},
    {"Ins", "Insert", "Insert", kPlain, {{0x00, 0x52}}},
    {"Alt+C clears a field", "KeyC", "c", kAlt, {{0x00, 0x2E}}},
    {"Alt+R restores it", "KeyR", "r", kAlt, {{0x00, 0x13}}},
    {"Ctrl+C", "KeyC", "c", kCtrl, {{0x03, 0x2E}}},
    {"Alt with a letter of another layout: AZERTY's A sits on Q", "KeyQ", "a", kAlt, {{0x00, 0x1E}}},
    {"a letter of another layout, typed", "KeyQ", "a", kPlain, {{'a', 0x10}}},
    {"a dead key gives nothing yet", "BracketLeft", "Dead", kPlain, {}},
    {"the character it composes", "KeyE", "\xC3\xA9", kPlain, {{0x82, 0x12}}},
    {"AltGr types the third level", "KeyQ", "@", kAltGraph, {{'@', 0x10}}},
    {"a character code page 437 lacks", "KeyE", "\xE2\x82\xAC", kAltGraph, {}},
    {"keypad 7 without Num Lock is Home", "Numpad7", "Home", kPlain, {{0x00, 0x47}}},
    {"keypad 7 with Num Lock", "Numpad7", "7", kNumLock, {{'7', 0x47}}},
    {"F1", "F1", "F1", kPlain, {{0x00, 0x3B}}},
    {"Shift alone", "ShiftLeft", "Shift", kShift, {}},
    {"a key the PC lacks that types a character", "IntlRo", "\\", kPlain, {{'\\', 0x00}}},
    {"a key the PC lacks, with Ctrl", "IntlRo", "\\", kCtrl, {}},
    {"F5 stays the browser's reload", "F5", "F5", kPlain, {}},
    {"Ctrl+R stays the browser's reload", "KeyR", "r", kCtrl, {}},
    {"a name longer than a character is no text", "KeyA", "Unidentified", kPlain, {}},
};

TEST(WebKeyTable, PressesGiveThePcsKeys) {
    for (const auto& c : kCases) EXPECT_EQ(keysOfPress(c.code, c.key, c.modifiers), c.keys) << c.what;
}

TEST(WebKeyTable, EveryRowIsOneKeyOfThePcKeyboard) {
    // Must stay a reference: the addresses of its rows are compared below, and those of a copy
    // would differ.
    const auto& table = muravel::host::web::keyTable();
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_NE(muravel::platform::findKeyboardRow(table[i].pcScan, table[i].grey), nullptr) << table[i].code;
        // For a code listed twice the lookup can return only one of the rows, so the address of
        // the other does not match.
        EXPECT_EQ(muravel::host::web::findKeyRow(table[i].code), &table[i]) << table[i].code << " is listed twice";
    }
}

} // namespace
