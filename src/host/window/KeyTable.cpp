#include "host/window/KeyTable.h"

#include "platform/CodePage437.h"

namespace muravel::host::window {

namespace {

// SDL's scancodes (USB usage codes) for the keys of the PC keyboard; what
// each gives is the PC keyboard's own table (platform/KeyboardTable). Right
// Alt counts as Alt only where the layout calls it Alt: as AltGr it types
// text.
//
//  SDL scancode                 PC    grey
const std::vector<KeyRow> kTable = {
    {SDL_SCANCODE_ESCAPE,         0x01},
    {SDL_SCANCODE_1,              0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5,              0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9,              0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS,          0x0C},
    {SDL_SCANCODE_EQUALS,         0x0D},
    {SDL_SCANCODE_BACKSPACE,      0x0E},
    {SDL_SCANCODE_TAB,            0x0F},
    {SDL_SCANCODE_Q,              0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T,              0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O,              0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET,    0x1A},
    {SDL_SCANCODE_RIGHTBRACKET,   0x1B},
    {SDL_SCANCODE_RETURN,         0x1C},
    {SDL_SCANCODE_A,              0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G,              0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L,              0x26},
    {SDL_SCANCODE_SEMICOLON,      0x27},
    {SDL_SCANCODE_APOSTROPHE,     0x28},
    {SDL_SCANCODE_GRAVE,          0x29},
    {SDL_SCANCODE_BACKSLASH,      0x2B},
    {SDL_SCANCODE_Z,              0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B,              0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA,          0x33},
    {SDL_SCANCODE_PERIOD,         0x34},
    {SDL_SCANCODE_SLASH,          0x35},
    {SDL_SCANCODE_KP_MULTIPLY,    0x37},
    {SDL_SCANCODE_SPACE,          0x39},
    {SDL_SCANCODE_F1,             0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5,             0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9,             0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_KP_7,           0x47},
    {SDL_SCANCODE_KP_8,           0x48},
    {SDL_SCANCODE_KP_9,           0x49},
    {SDL_SCANCODE_KP_MINUS,       0x4A},
    {SDL_SCANCODE_KP_4,           0x4B},
    {SDL_SCANCODE_KP_5,           0x4C},
    {SDL_SCANCODE_KP_6,           0x4D},
    {SDL_SCANCODE_KP_PLUS,        0x4E},
    {SDL_SCANCODE_KP_1,           0x4F},
    {SDL_SCANCODE_KP_2,           0x50},
    {SDL_SCANCODE_KP_3,           0x51},
    {SDL_SCANCODE_KP_0,           0x52},
    {SDL_SCANCODE_KP_PERIOD,      0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11,            0x85},
    {SDL_SCANCODE_F12,            0x86},
    {SDL_SCANCODE_KP_ENTER,       0x1C, true},
    {SDL_SCANCODE_KP_DIVIDE,      0x35, true},
    {SDL_SCANCODE_HOME,           0x47, true},
    {SDL_SCANCODE_UP,             0x48, true},
    {SDL_SCANCODE_PAGEUP,         0x49, true},
    {SDL_SCANCODE_LEFT,           0x4B, true},
    {SDL_SCANCODE_RIGHT,          0x4D, true},
    {SDL_SCANCODE_END,            0x4F, true},
    {SDL_SCANCODE_DOWN,           0x50, true},
    {SDL_SCANCODE_PAGEDOWN,       0x51, true},
    {SDL_SCANCODE_INSERT,         0x52, true},
    {SDL_SCANCODE_DELETE,         0x53, true},
};

// The modifiers held, as the PC keyboard table takes them.
unsigned modifiersOf(uint16_t mod) {
    return ((mod & KMOD_ALT) ? platform::ModAlt : 0u) | ((mod & KMOD_CTRL) ? platform::ModCtrl : 0u) |
           ((mod & KMOD_SHIFT) ? platform::ModShift : 0u);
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
    swallowText_ = false;
    if (togglesFullScreen(key)) {
        swallowText_ = true;
        return {};
    }
    const KeyRow* row = findKeyRow(key.scancode);
    // With Ctrl or Alt a letter is the one the layout puts on the key, so
    // Alt+C is where the user sees C whatever the layout.
    if ((key.mod & (KMOD_ALT | KMOD_CTRL)) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        row = findKeyRow(SDL_Scancode(SDL_SCANCODE_A + (key.sym - SDLK_a)));
    textScan_ = row ? row->pcScan : 0;
    if (!row) return {};
    const platform::KeyCell cell = platform::keyCellFor(row->pc(), modifiersOf(key.mod), (key.mod & KMOD_NUM) != 0);
    if (cell.kind == platform::KeyCell::Kind::Text) return {};
    // The press decides what the key gives; any text it types is not a key
    // of its own.
    swallowText_ = true;
    if (cell.kind == platform::KeyCell::Kind::None) return {};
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
