/*
 * Turns SDL key presses and typed text into the character and scan code pairs a PC program reads
 * from the BIOS. A press goes to keyDown, which picks a row of kTable and, by the modifiers held,
 * one of its cells: the cell gives a pair at once, gives nothing, or leaves the character to the
 * text event that follows. textInput then decodes that text and pairs each character with the scan
 * code of the press. The two share swallowText_ and textScan_, so they must be called in the order
 * the events arrive.
 */
#include "host/window/KeyTable.h"

#include "platform/CodePage437.h"

namespace muravel::host::window {

namespace {

// Not the same as TX: keyDown also drops the text of such a press, so Alt with the semicolon key
// gives nothing even if the layout types something for it.
constexpr KeyCell NO {};                              // nothing
// keyDown returns no key for this cell and lets the text event through, so the character comes
// from textInput.
constexpr KeyCell TX {KeyCell::Kind::Text, {}};       // typed text
// A character of 0 marks a key without a character, told apart by its scan code alone: F1 is 00h
// 3Bh. Where there is a character, both bytes count: Escape is 1Bh 01h, while Ctrl with the left
// bracket is 1Bh 1Ah.
constexpr KeyCell K(uint8_t character, uint8_t scan) { return {KeyCell::Kind::Key, {character, scan}}; }

// The PC keyboard as the BIOS read it through INT 16h function 00h (IBM scan
// code set 1; the grey keys of the enhanced keyboard give what their keypad
// twins give there). The Shift, Ctrl and Alt columns follow the BIOS's own
// translation tables: Alt wins over Ctrl, Ctrl over Shift. Printable keys
// without Ctrl or Alt come as typed text, so the host's layout decides the
// character. Right Alt counts as Alt only where the layout calls it Alt: as
// AltGr it types text.
//
//  SDL scancode               PC    plain        Shift        Ctrl         Alt
const std::vector<KeyRow> kTable = {
    {SDL_SCANCODE_ESCAPE,       0x01, K(0x1B,0x01), K(0x1B,0x01), K(0x1B,0x01), NO},
    {SDL_SCANCODE_1,            0x02, TX,           TX,           NO,           K(0x00,0x78)},
    {SDL_SCANCODE_2,            0x03, TX,           TX,           K(0x00,0x03), K(0x00,0x79)},
    {SDL_SCANCODE_3,            0x04, TX,           TX,           NO,           K(0x00,0x7A)},
    {SDL_SCANCODE_4,            0x05, TX,           TX,           NO,           K(0x00,0x7B)},
    {SDL_SCANCODE_5,            0x06, TX,           TX,           NO,           K(0x00,0x7C)},
    {SDL_SCANCODE_6,            0x07, TX,           TX,           K(0x1E,0x07), K(0x00,0x7D)},
    {SDL_SCANCODE_7,            0x08, TX,           TX,           NO,           K(0x00,0x7E)},
    {SDL_SCANCODE_8,            0x09, TX,           TX,           NO,           K(0x00,0x7F)},
    {SDL_SCANCODE_9,            0x0A, TX,           TX,           NO,           K(0x00,0x80)},
    {SDL_SCANCODE_0,            0x0B, TX,           TX,           NO,           K(0x00,0x81)},
    {SDL_SCANCODE_MINUS,        0x0C, TX,           TX,           K(0x1F,0x0C), K(0x00,0x82)},
    {SDL_SCANCODE_EQUALS,       0x0D, TX,           TX,           NO,           K(0x00,0x83)},
    {SDL_SCANCODE_BACKSPACE,    0x0E, K(0x08,0x0E), K(0x08,0x0E), K(0x7F,0x0E), NO},
    {SDL_SCANCODE_TAB,          0x0F, K(0x09,0x0F), K(0x00,0x0F), NO,           NO},
    {SDL_SCANCODE_Q,            0x10, TX,           TX,           K(0x11,0x10), K(0x00,0x10)},
    {SDL_SCANCODE_W,            0x11, TX,           TX,           K(0x17,0x11), K(0x00,0x11)},
    {SDL_SCANCODE_E,            0x12, TX,           TX,           K(0x05,0x12), K(0x00,0x12)},
    {SDL_SCANCODE_R,            0x13, TX,           TX,           K(0x12,0x13), K(0x00,0x13)},
    {SDL_SCANCODE_T,            0x14, TX,           TX,           K(0x14,0x14), K(0x00,0x14)},
    {SDL_SCANCODE_Y,            0x15, TX,           TX,           K(0x19,0x15), K(0x00,0x15)},
    {SDL_SCANCODE_U,            0x16, TX,           TX,           K(0x15,0x16), K(0x00,0x16)},
    {SDL_SCANCODE_I,            0x17, TX,           TX,           K(0x09,0x17), K(0x00,0x17)},
    {SDL_SCANCODE_O,            0x18, TX,           TX,           K(0x0F,0x18), K(0x00,0x18)},
    {SDL_SCANCODE_P,            0x19, TX,           TX,           K(0x10,0x19), K(0x00,0x19)},
    {SDL_SCANCODE_LEFTBRACKET,  0x1A, TX,           TX,           K(0x1B,0x1A), NO},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, TX,           TX,           K(0x1D,0x1B), NO},
    {SDL_SCANCODE_RETURN,       0x1C, K(0x0D,0x1C), K(0x0D,0x1C), K(0x0A,0x1C), NO},
    {SDL_SCANCODE_A,            0x1E, TX,           TX,           K(0x01,0x1E), K(0x00,0x1E)},
    {SDL_SCANCODE_S,            0x1F, TX,           TX,           K(0x13,0x1F), K(0x00,0x1F)},
    {SDL_SCANCODE_D,            0x20, TX,           TX,           K(0x04,0x20), K(0x00,0x20)},
    {SDL_SCANCODE_F,            0x21, TX,           TX,           K(0x06,0x21), K(0x00,0x21)},
    {SDL_SCANCODE_G,            0x22, TX,           TX,           K(0x07,0x22), K(0x00,0x22)},
    {SDL_SCANCODE_H,            0x23, TX,           TX,           K(0x08,0x23), K(0x00,0x23)},
    {SDL_SCANCODE_J,            0x24, TX,           TX,           K(0x0A,0x24), K(0x00,0x24)},
    {SDL_SCANCODE_K,            0x25, TX,           TX,           K(0x0B,0x25), K(0x00,0x25)},
    {SDL_SCANCODE_L,            0x26, TX,           TX,           K(0x0C,0x26), K(0x00,0x26)},
    {SDL_SCANCODE_SEMICOLON,    0x27, TX,           TX,           NO,           NO},
    {SDL_SCANCODE_APOSTROPHE,   0x28, TX,           TX,           NO,           NO},
    {SDL_SCANCODE_GRAVE,        0x29, TX,           TX,           NO,           NO},
    {SDL_SCANCODE_BACKSLASH,    0x2B, TX,           TX,           K(0x1C,0x2B), NO},
    {SDL_SCANCODE_Z,            0x2C, TX,           TX,           K(0x1A,0x2C), K(0x00,0x2C)},
    {SDL_SCANCODE_X,            0x2D, TX,           TX,           K(0x18,0x2D), K(0x00,0x2D)},
    {SDL_SCANCODE_C,            0x2E, TX,           TX,           K(0x03,0x2E), K(0x00,0x2E)},
    {SDL_SCANCODE_V,            0x2F, TX,           TX,           K(0x16,0x2F), K(0x00,0x2F)},
    {SDL_SCANCODE_B,            0x30, TX,           TX,           K(0x02,0x30), K(0x00,0x30)},
    {SDL_SCANCODE_N,            0x31, TX,           TX,           K(0x0E,0x31), K(0x00,0x31)},
    {SDL_SCANCODE_M,            0x32, TX,           TX,           K(0x0D,0x32), K(0x00,0x32)},
    {SDL_SCANCODE_COMMA,        0x33, TX,           TX,           NO,           NO},
    {SDL_SCANCODE_PERIOD,       0x34, TX,           TX,           NO,           NO},
    {SDL_SCANCODE_SLASH,        0x35, TX,           TX,           NO,           NO},
    {SDL_SCANCODE_KP_MULTIPLY,  0x37, K(0x2A,0x37), K(0x2A,0x37), NO,           NO},
    {SDL_SCANCODE_SPACE,        0x39, TX,           TX,           K(0x20,0x39), K(0x20,0x39)},
    {SDL_SCANCODE_F1,           0x3B, K(0x00,0x3B), K(0x00,0x54), K(0x00,0x5E), K(0x00,0x68)},
    {SDL_SCANCODE_F2,           0x3C, K(0x00,0x3C), K(0x00,0x55), K(0x00,0x5F), K(0x00,0x69)},
    {SDL_SCANCODE_F3,           0x3D, K(0x00,0x3D), K(0x00,0x56), K(0x00,0x60), K(0x00,0x6A)},
    {SDL_SCANCODE_F4,           0x3E, K(0x00,0x3E), K(0x00,0x57), K(0x00,0x61), K(0x00,0x6B)},
    {SDL_SCANCODE_F5,           0x3F, K(0x00,0x3F), K(0x00,0x58), K(0x00,0x62), K(0x00,0x6C)},
    {SDL_SCANCODE_F6,           0x40, K(0x00,0x40), K(0x00,0x59), K(0x00,0x63), K(0x00,0x6D)},
    {SDL_SCANCODE_F7,           0x41, K(0x00,0x41), K(0x00,0x5A), K(0x00,0x64), K(0x00,0x6E)},
    {SDL_SCANCODE_F8,           0x42, K(0x00,0x42), K(0x00,0x5B), K(0x00,0x65), K(0x00,0x6F)},
    {SDL_SCANCODE_F9,           0x43, K(0x00,0x43), K(0x00,0x5C), K(0x00,0x66), K(0x00,0x70)},
    {SDL_SCANCODE_F10,          0x44, K(0x00,0x44), K(0x00,0x5D), K(0x00,0x67), K(0x00,0x71)},
    {SDL_SCANCODE_KP_7,         0x47, K(0x00,0x47), K(0x37,0x47), K(0x00,0x77), NO,           true},
    {SDL_SCANCODE_KP_8,         0x48, K(0x00,0x48), K(0x38,0x48), NO,           NO,           true},
    {SDL_SCANCODE_KP_9,         0x49, K(0x00,0x49), K(0x39,0x49), K(0x00,0x84), NO,           true},
    {SDL_SCANCODE_KP_MINUS,     0x4A, K(0x2D,0x4A), K(0x2D,0x4A), NO,           NO},
    {SDL_SCANCODE_KP_4,         0x4B, K(0x00,0x4B), K(0x34,0x4B), K(0x00,0x73), NO,           true},
    {SDL_SCANCODE_KP_5,         0x4C, NO,           K(0x35,0x4C), NO,           NO,           true},
    {SDL_SCANCODE_KP_6,         0x4D, K(0x00,0x4D), K(0x36,0x4D), K(0x00,0x74), NO,           true},
    {SDL_SCANCODE_KP_PLUS,      0x4E, K(0x2B,0x4E), K(0x2B,0x4E), NO,           NO},
    {SDL_SCANCODE_KP_1,         0x4F, K(0x00,0x4F), K(0x31,0x4F), K(0x00,0x75), NO,           true},
    {SDL_SCANCODE_KP_2,         0x50, K(0x00,0x50), K(0x32,0x50), NO,           NO,           true},
    {SDL_SCANCODE_KP_3,         0x51, K(0x00,0x51), K(0x33,0x51), K(0x00,0x76), NO,           true},
    {SDL_SCANCODE_KP_0,         0x52, K(0x00,0x52), K(0x30,0x52), NO,           NO,           true},
    {SDL_SCANCODE_KP_PERIOD,    0x53, K(0x00,0x53), K(0x2E,0x53), NO,           NO,           true},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, TX,         TX,           NO,           NO},
    {SDL_SCANCODE_F11,          0x85, K(0x00,0x85), K(0x00,0x87), K(0x00,0x89), K(0x00,0x8B)},
    {SDL_SCANCODE_F12,          0x86, K(0x00,0x86), K(0x00,0x88), K(0x00,0x8A), K(0x00,0x8C)},
    // The grey keys of the enhanced keyboard.
    {SDL_SCANCODE_KP_ENTER,     0x1C, K(0x0D,0x1C), K(0x0D,0x1C), K(0x0A,0x1C), NO},
    {SDL_SCANCODE_KP_DIVIDE,    0x35, K(0x2F,0x35), K(0x2F,0x35), NO,           NO},
    {SDL_SCANCODE_HOME,         0x47, K(0x00,0x47), K(0x00,0x47), K(0x00,0x77), NO},
    {SDL_SCANCODE_UP,           0x48, K(0x00,0x48), K(0x00,0x48), NO,           NO},
    {SDL_SCANCODE_PAGEUP,       0x49, K(0x00,0x49), K(0x00,0x49), K(0x00,0x84), NO},
    {SDL_SCANCODE_LEFT,         0x4B, K(0x00,0x4B), K(0x00,0x4B), K(0x00,0x73), NO},
    {SDL_SCANCODE_RIGHT,        0x4D, K(0x00,0x4D), K(0x00,0x4D), K(0x00,0x74), NO},
    {SDL_SCANCODE_END,          0x4F, K(0x00,0x4F), K(0x00,0x4F), K(0x00,0x75), NO},
    {SDL_SCANCODE_DOWN,         0x50, K(0x00,0x50), K(0x00,0x50), NO,           NO},
    {SDL_SCANCODE_PAGEDOWN,     0x51, K(0x00,0x51), K(0x00,0x51), K(0x00,0x76), NO},
    {SDL_SCANCODE_INSERT,       0x52, K(0x00,0x52), K(0x00,0x52), NO,           NO},
    {SDL_SCANCODE_DELETE,       0x53, K(0x00,0x53), K(0x00,0x53), NO,           NO},
};

// The cell of a row for the modifiers held.
KeyCell cellFor(const KeyRow& row, uint16_t mod) {
    // The order of these tests is the precedence of the modifiers: Ctrl+Alt+F1 gives the Alt cell,
    // 00h 68h, and not the Ctrl cell, 00h 5Eh.
    if (mod & KMOD_ALT) return row.alt;
    if (mod & KMOD_CTRL) return row.ctrl;
    bool shifted = (mod & KMOD_SHIFT) != 0;
    // Num Lock swaps the two columns for the rows marked as keypad, and Shift swaps them back.
    // Keypad 7 gives 00h 47h plain, 37h 47h ("7") with Num Lock, and 00h 47h again with Num Lock
    // and Shift. Alt and Ctrl have returned before this, so Num Lock does not alter their cells.
    if (row.keypad && (mod & KMOD_NUM)) shifted = !shifted;
    return shifted ? row.shift : row.plain;
}

// The next code point of valid UTF-8 (SDL hands over nothing else); a broken
// byte is taken as one character that has no code page 437 code.
char32_t nextCodePoint(std::string_view text, size_t& at) {
    // The caller must pass at below text.size(). The lead byte is stepped past before anything is
    // checked, so each call moves on by at least one byte, and textInput's loop ends even on
    // broken text.
    const auto lead = static_cast<unsigned char>(text[at++]);
    // The high bits of the lead byte tell how many bytes follow: 110xxxxx one, 1110xxxx two,
    // 11110xxx three. A stray continuation byte such as 80h fits none of them and gives -1.
    int more = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (more < 0) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 1Fh with one byte to follow, 0Fh with two,
    // 07h with three.
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (; more > 0; --more) {
        // The byte that does not fit is left unread and starts the next character: C3h 41h gives
        // FFFDh and then "A". The size test comes first, so a sequence cut off at the end is not
        // read past.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        // Each following byte adds six bits: for C3h A9h, the lead leaves 3, and 3 << 6 | 29h is
        // E9h, the letter é.
        c = c << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return c;
}

} // namespace

// The vector is filled during static initialization, so neither this nor findKeyRow may be used
// from the initializer of a static object in another source file.
const std::vector<KeyRow>& keyTable() { return kTable; }

// Searches by SDL scancode because the PC scan code is not unique: Home and keypad 7 both have
// 47h. The pointer leads into the constant table and stays valid while the program runs.
const KeyRow* findKeyRow(SDL_Scancode scancode) {
    for (const auto& row : kTable)
        if (row.scancode == scancode) return &row;
    return nullptr;
}

bool togglesFullScreen(const SDL_Keysym& key) {
    // F11 counts only without Alt, Ctrl and Shift, so Shift+F11 still reaches the table and gives
    // 00h 87h. Lock keys are not looked at and do not stop the switch.
    if (key.scancode == SDL_SCANCODE_F11 && !(key.mod & (KMOD_ALT | KMOD_CTRL | KMOD_SHIFT))) return true;
    // Either Enter key will do, and Ctrl or Shift held beside Alt makes no difference.
    return (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) && (key.mod & KMOD_ALT);
}

std::vector<platform::PcKey> KeyInput::keyDown(const SDL_Keysym& key) {
    // Cleared on every press: a press that set it may have typed no text, and the flag left over
    // would then swallow the first character of the next key.
    swallowText_ = false;
    if (togglesFullScreen(key)) {
        // Any text that comes with the full screen keys must not reach the program either.
        swallowText_ = true;
        return {};
    }
    // The physical position decides at first, and keeps deciding without Ctrl or Alt, or when the
    // layout's symbol is not a letter from a to z. On a French layout the key at the Q position
    // carries A, so Alt with it moves to the row of A and gives 00h 1Eh instead of 00h 10h.
    const KeyRow* row = findKeyRow(key.scancode);
    // With Ctrl or Alt a letter is the one the layout puts on the key, so
    // Alt+C is where the user sees C whatever the layout.
    if ((key.mod & (KMOD_ALT | KMOD_CTRL)) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        row = findKeyRow(SDL_Scancode(SDL_SCANCODE_A + (key.sym - SDLK_a)));
    // Kept for the text event of this press, and set before the returns below so that a scan code
    // from an earlier key is not carried over. A key without a row leaves 0.
    textScan_ = row ? row->pcScan : 0;
    // swallowText_ is still false here, so a key missing from the table can type its text, with
    // scan code 0.
    if (!row) return {};
    const KeyCell cell = cellFor(*row, key.mod);
    // Returns before swallowText_ is set, which lets the text through: Shift with the A key gives
    // nothing here, and its "A" then comes from textInput as 41h 1Eh.
    if (cell.kind == KeyCell::Kind::Text) return {};
    // The press decides what the key gives; any text it types is not a key
    // of its own.
    swallowText_ = true;
    // Tested after swallowText_ is set, so that a combination without a meaning on the PC stays
    // silent instead of typing its character.
    if (cell.kind == KeyCell::Kind::None) return {};
    return {cell.key};
}

std::vector<platform::PcKey> KeyInput::textInput(std::string_view utf8) {
    std::vector<platform::PcKey> keys;
    if (swallowText_) {
        // One press swallows one text event, the whole of it; the next event is read again.
        swallowText_ = false;
        return keys;
    }
    // No step in the loop header, because nextCodePoint moves at forward itself.
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, at);
        const auto code = platform::unicodeToCp437(c);
        // Codes below 20h would be control keys; the PC types them only
        // with Ctrl, which the table gives.
        if (!code || *code < 0x20 || *code == 0x7F) continue;
        // One text event may hold several characters, and all of them get the scan code of the
        // same press.
        keys.push_back({*code, textScan_});
    }
    // Used up by this event: text that arrives without a press of its own, as from an input
    // method, gets scan code 0 rather than that of an older key.
    textScan_ = 0;
    return keys;
}

} // namespace muravel::host::window
