#include "host/terminal/KeyDecoder.h"

#include <algorithm>

#include "platform/CodePage437.h"
#include "platform/KeyboardTable.h"

namespace muravel::host::terminal {

namespace keys = platform::keys;

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr bool kGrey = true;

// The modifiers of an xterm parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta
// 8, taken as Alt).
unsigned xtermModifiers(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return ((bits & 1) ? platform::ModShift : 0u) | ((bits & (2 | 8)) ? platform::ModAlt : 0u) |
           ((bits & 4) ? platform::ModCtrl : 0u);
}

// CSI number ~ : the VT220 editing and function keys, as PC keys.
//                      number  PC scan  grey
struct TildeKey {
    int number;
    uint8_t scan;
    bool grey;
};
constexpr TildeKey kTildeKeys[] = {
    {1, 0x47, kGrey},  {2, 0x52, kGrey},  {3, 0x53, kGrey},  {4, 0x4F, kGrey},  {5, 0x49, kGrey},
    {6, 0x51, kGrey},  {7, 0x47, kGrey},  {8, 0x4F, kGrey},  {11, 0x3B, false}, {12, 0x3C, false},
    {13, 0x3D, false}, {14, 0x3E, false}, {15, 0x3F, false}, {17, 0x40, false}, {18, 0x41, false},
    {19, 0x42, false}, {20, 0x43, false}, {21, 0x44, false}, {23, 0x85, false}, {24, 0x86, false},
};

// The key a control byte is on the PC keyboard: the row and the modifiers
// that give that byte.
struct ControlKey {
    uint8_t scan;
    unsigned modifiers;
};
ControlKey controlKeyOf(uint8_t byte) {
    switch (byte) {
    case 0x00: return {0x03, platform::ModCtrl};  // Ctrl+2 (and Ctrl+Space) send NUL
    case 0x08:
    case 0x7F: return {platform::scan::Backspace, 0};
    case 0x09: return {platform::scan::Tab, 0};
    case 0x0D: return {platform::scan::Enter, 0};
    case 0x1C: return {0x2B, platform::ModCtrl};  // Ctrl+backslash
    case 0x1D: return {0x1B, platform::ModCtrl};  // Ctrl+]
    case 0x1E: return {0x07, platform::ModCtrl};  // Ctrl+6
    case 0x1F: return {0x0C, platform::ModCtrl};  // Ctrl+-
    default:   // Ctrl with a letter, line feed (Ctrl+J) among them
        return {platform::scanCodeOfAscii(uint8_t('a' + byte - 1)), platform::ModCtrl};
    }
}

} // namespace

namespace {

// The length of the tail of a control sequence at the start of a read: its
// parameter and intermediate bytes (digits, ';', ':', '<' to '?', ' ' to
// '/'), at least one of them a parameter byte, and its final byte, all in
// the read; 0 when the read does not start so.
size_t sequenceTailLength(const char* bytes, size_t count) {
    size_t n = 0;
    bool parameter = false;
    while (n < count && uint8_t(bytes[n]) >= 0x20 && uint8_t(bytes[n]) <= 0x3F) {
        parameter = parameter || uint8_t(bytes[n]) >= 0x30;
        ++n;
    }
    if (!parameter || n == count) return 0;
    const auto final = uint8_t(bytes[n]);
    return final >= 0x40 && final <= 0x7E ? n + 1 : 0;
}

} // namespace

void KeyDecoder::feed(const char* bytes, size_t count) {
    if (count > 0 && tailMayFollow_) {
        tailMayFollow_ = false;
        const size_t tail = state_ == State::Ground ? sequenceTailLength(bytes, count) : 0;
        bytes += tail;
        count -= tail;
    }
    for (size_t i = 0; i < count; ++i) byte(static_cast<uint8_t>(bytes[i]));
}

bool KeyDecoder::pendingMayBeKey() const {
    switch (state_) {
    case State::Esc:
    case State::EscEsc:
    case State::Utf8: return true;
    case State::Csi: return length_ == 2 && !alt_;
    case State::Ss3:
    case State::String: return length_ == 2;
    default: return false;
    }
}

void KeyDecoder::inputQuiet() {
    switch (state_) {
    case State::Esc: emitKey(keys::Esc); break;
    case State::EscEsc:
        emitKey(keys::Esc);
        emitKey(keys::Esc);
        break;
    case State::Csi:
        // ESC [ alone is Alt+[; after ESC ESC, Esc and then Alt+[.
        if (length_ == 2 || (alt_ && length_ == 3)) {
            if (alt_) emitKey(keys::Esc);
            emitModified(0x1A, false, platform::ModAlt);
        }
        break;
    case State::Ss3:
        if (length_ == 2 || (alt_ && length_ == 3)) {
            if (alt_) emitKey(keys::Esc);
            emitModified(0x18, false, platform::ModAlt);
        }
        break;
    case State::String:
        // ESC ] (or P, _, ^, X) alone: Alt with that key.
        if (length_ == 2) characterKey(uint8_t(stringKind_), true);
        break;
    case State::StringEsc: stringDone(); break;
    default: break;  // any other unfinished sequence is dropped
    }
    // A control sequence cut short by the wait: the rest of it may come in
    // the next read, and is not to be typed.
    tailMayFollow_ = (state_ == State::Csi && !(length_ == 2 || (alt_ && length_ == 3))) ||
                     (state_ == State::Ss3 && !(length_ == 2 || (alt_ && length_ == 3)));
    state_ = State::Ground;
}

std::vector<TerminalEvent> KeyDecoder::take() {
    std::vector<TerminalEvent> out;
    out.swap(events_);
    return out;
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    ++length_;
    private_ = intermediate_ = 0;
    paramCount_ = 0;
    paramStarted_ = false;
    params_.fill(0);
    overlong_ = false;
}

void KeyDecoder::byte(uint8_t b) {
    switch (state_) {
    case State::Ground: ground(b); return;
    case State::Esc:
        if (b == '[') return startSequence(State::Csi);
        if (b == 'O') return startSequence(State::Ss3);
        if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
            startSequence(State::String);
            stringKind_ = char(b);
            stringText_.clear();
            return;
        }
        if (b == kEsc) {
            state_ = State::EscEsc;
            ++length_;
            return;
        }
        state_ = State::Ground;
        if (b < 0x20 || b == 0x7F) return controlByte(b, true);
        if (b >= 0x80) {
            emitKey(keys::Esc);
            return ground(b);
        }
        return characterKey(b, true);
    case State::EscEsc:
        // ESC ESC before a key sequence is Alt with that key (rxvt).
        if (b == '[' || b == 'O') {
            startSequence(b == '[' ? State::Csi : State::Ss3);
            alt_ = true;
            return;
        }
        emitKey(keys::Esc);
        state_ = State::Esc;
        length_ = 1;
        return byte(b);
    case State::Csi: return csiByte(b);
    case State::CsiBracket:
        state_ = State::Ground;
        if (b >= 0x40 && b <= 0x7E) {
            // The Linux console's F1 to F5: ESC [ [ A to E.
            if (b >= 'A' && b <= 'E') emitModified(uint8_t(0x3B + (b - 'A')), false, alt_ ? unsigned(platform::ModAlt) : 0u);
            return;
        }
        return ground(b);
    case State::Ss3:
        if (++length_ > kMaxSequence) overlong_ = true;
        if (b >= '0' && b <= '9') {
            params_[0] = std::min(params_[0] * 10 + (b - '0'), 100000);
            paramCount_ = 1;
            return;
        }
        state_ = State::Ground;
        if (b >= 0x40 && b <= 0x7E) return ss3Done(b);
        return ground(b);
    case State::String:
        if (b == 0x07) return stringDone();
        if (b == kEsc) {
            state_ = State::StringEsc;
            return;
        }
        if (b == 0x18 || b == 0x1A) {  // CAN and SUB cancel a string
            state_ = State::Ground;
            return;
        }
        if (++length_ > kMaxSequence) overlong_ = true;
        if (stringKind_ == '_' && !overlong_) stringText_ += char(b);
        return;
    case State::StringEsc:
        stringDone();
        if (b == '\\') return;
        // An ESC that does not end the string begins what follows it.
        state_ = State::Esc;
        length_ = 1;
        return byte(b);
    case State::Mouse:
        if (mouseLeft_ == 0) {
            // The last coordinate was a two-byte UTF-8 character; anything
            // else is the next key.
            state_ = State::Ground;
            if ((b & 0xC0) != 0x80) ground(b);
            return;
        }
        if (mouseInUtf8_ && (b & 0xC0) == 0x80) {
            mouseInUtf8_ = false;
        } else {
            --mouseLeft_;
            mouseInUtf8_ = b >= 0xC2 && b <= 0xDF;
        }
        if (mouseLeft_ == 0 && !mouseInUtf8_) state_ = State::Ground;
        return;
    case State::Utf8: return utf8Byte(b);
    }
}

void KeyDecoder::ground(uint8_t b) {
    if (b == kEsc) {
        state_ = State::Esc;
        alt_ = false;
        length_ = 1;
        return;
    }
    if (b >= 0x80) {
        utf8Left_ = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        if (utf8Left_ == 0) return;  // a stray continuation byte or an invalid lead
        // The second byte's range rules out overlong forms (an overlong '9'
        // would be the exit key), surrogates and code points past U+10FFFF.
        utf8Low_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        utf8High_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        utf8Code_ = b & (0x3F >> utf8Left_);
        state_ = State::Utf8;
        return;
    }
    if (b < 0x20 || b == 0x7F) return controlByte(b, false);
    characterKey(b, false);
}

void KeyDecoder::controlByte(uint8_t b, bool alt) {
    const ControlKey key = controlKeyOf(b);
    const platform::KeyboardRow* row = platform::findKeyboardRow(key.scan);
    if (!row) return;
    const platform::KeyCell cell = platform::keyCellFor(*row, alt ? platform::ModAlt : key.modifiers);
    if (cell.kind == platform::KeyCell::Kind::Key) emitKey(cell.key);
}

void KeyDecoder::characterKey(uint8_t character, bool alt) {
    if (!alt) return emitKey(platform::asciiKey(character));
    const uint8_t scan = platform::scanCodeOfAscii(character);
    if (scan != 0) emitModified(scan, false, platform::ModAlt);
}

void KeyDecoder::emitModified(uint8_t scan, bool grey, unsigned modifiers) {
    if (auto key = platform::modifiedKey(scan, grey, modifiers)) emitKey(*key);
}

void KeyDecoder::csiByte(uint8_t b) {
    if (++length_ > kMaxSequence) overlong_ = true;
    if (b >= '0' && b <= '9') {
        if (paramCount_ < params_.size()) params_[paramCount_] = std::min(params_[paramCount_] * 10 + (b - '0'), 100000);
        paramStarted_ = true;
        return;
    }
    if (b == ';' || b == ':') {
        if (paramCount_ < params_.size()) ++paramCount_;
        paramStarted_ = false;
        return;
    }
    if (b >= 0x3C && b <= 0x3F) {  // < = > ?
        if (length_ == 3 + (alt_ ? 1 : 0)) private_ = char(b);
        else overlong_ = true;  // not a form any terminal sends: drop it
        return;
    }
    if (b >= 0x20 && b <= 0x2F) {
        intermediate_ = char(b);
        return;
    }
    const bool bare = paramCount_ == 0 && !paramStarted_ && private_ == 0 && intermediate_ == 0;
    if (b >= 0x40 && b <= 0x7E) {
        if (paramStarted_ && paramCount_ < params_.size()) ++paramCount_;
        state_ = State::Ground;
        if (overlong_) return;
        if (bare && b == '[') {
            state_ = State::CsiBracket;
            return;
        }
        if (bare && b == 'M') {
            // A mouse report of the X10 encoding (or its UTF-8 form): three
            // more characters, button and position.
            state_ = State::Mouse;
            mouseLeft_ = 3;
            mouseInUtf8_ = false;
            return;
        }
        return csiDone(b);
    }
    // A control byte or a non-ASCII byte cannot be part of the sequence: it
    // is given up and the byte read as what it is.
    state_ = State::Ground;
    ground(b);
}

std::vector<int> KeyDecoder::params() const {
    return std::vector<int>(params_.begin(), params_.begin() + long(paramCount_));
}

int KeyDecoder::param(size_t index, int fallback) const {
    return index < paramCount_ && params_[index] > 0 ? params_[index] : fallback;
}

void KeyDecoder::csiDone(uint8_t final) {
    const unsigned base = alt_ ? platform::ModAlt : 0u;
    if (private_ == '?' && intermediate_ == 0) {
        if (final == 'c') events_.emplace_back(TerminalReply{TerminalReply::Kind::PrimaryAttributes, params(), {}});
        if (final == 'S') events_.emplace_back(TerminalReply{TerminalReply::Kind::GraphicsAttributes, params(), {}});
        return;
    }
    // Other private forms (SGR mouse reports, secondary attributes) and
    // any intermediate (mode reports) are replies, not keys.
    if (private_ != 0 || intermediate_ != 0) return;
    const unsigned modifiers = (paramCount_ >= 2 ? xtermModifiers(params_[1]) : 0u) | base;
    switch (final) {
    case 't': events_.emplace_back(TerminalReply{TerminalReply::Kind::WindowReport, params(), {}}); return;
    case '~':
        // modifyOtherKeys: CSI 27 ; modifiers ; code ~
        if (param(0, 0) == 27 && paramCount_ >= 3) return codepointKey(params_[2], xtermModifiers(params_[1]) | base);
        return tildeKey(param(0, 0), modifiers);
    // rxvt's modified editing keys: ^ Ctrl, $ Shift, @ Ctrl+Shift.
    case '^': return tildeKey(param(0, 0), platform::ModCtrl | base);
    case '$': return tildeKey(param(0, 0), platform::ModShift | base);
    case '@': return tildeKey(param(0, 0), platform::ModCtrl | platform::ModShift | base);
    case 'u': return codepointKey(param(0, 0), (paramCount_ >= 2 ? xtermModifiers(params_[1]) : 0u) | base);
    case 'M':  // a mouse report of the urxvt encoding
    case 'I':  // focus in
    case 'O':  // focus out
        return;
    case 'R':
        // F3 with modifiers; CSI row ; column R is a cursor position report.
        if (paramCount_ == 2 && params_[0] == 1 && params_[1] >= 2 && params_[1] <= 16) letterKey(final, modifiers);
        return;
    // rxvt's Shift with the cursor keys.
    case 'a':
    case 'b':
    case 'c':
    case 'd':
        if (paramCount_ == 0) letterKey(uint8_t(final - 'a' + 'A'), platform::ModShift | base);
        return;
    default: letterKey(final, modifiers); return;
    }
}

void KeyDecoder::ss3Done(uint8_t final) {
    if (overlong_) return;
    const unsigned base = alt_ ? platform::ModAlt : 0u;
    const unsigned modifiers = (paramCount_ > 0 ? xtermModifiers(params_[0]) : 0u) | base;
    switch (final) {
    case 'M': return emitModified(platform::greyKey::Enter, kGrey, modifiers);
    // rxvt's Ctrl with the cursor keys.
    case 'a':
    case 'b':
    case 'c':
    case 'd': return letterKey(uint8_t(final - 'a' + 'A'), platform::ModCtrl | base);
    // The keypad in application mode.
    case 'j': return emitKey({'*', 0x37});
    case 'k': return emitKey({'+', 0x4E});
    case 'm': return emitKey({'-', 0x4A});
    case 'o': return emitKey({'/', 0x35});
    case 'l': return emitKey(platform::asciiKey(','));
    case 'n': return emitKey({'.', 0x53});
    default:
        if (final >= 'p' && final <= 'y') {
            static constexpr uint8_t kDigitScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
            return emitKey({uint8_t('0' + (final - 'p')), kDigitScan[final - 'p']});
        }
        return letterKey(final, modifiers);
    }
}

void KeyDecoder::letterKey(uint8_t final, unsigned modifiers) {
    switch (final) {
    case 'A': return emitModified(platform::greyKey::Up, kGrey, modifiers);
    case 'B': return emitModified(platform::greyKey::Down, kGrey, modifiers);
    case 'C': return emitModified(platform::greyKey::Right, kGrey, modifiers);
    case 'D': return emitModified(platform::greyKey::Left, kGrey, modifiers);
    case 'H': return emitModified(platform::greyKey::Home, kGrey, modifiers);
    case 'F': return emitModified(platform::greyKey::End, kGrey, modifiers);
    case 'E': return emitModified(0x4C, false, modifiers);  // keypad 5
    case 'Z': return emitModified(platform::scan::Tab, false, modifiers | platform::ModShift);
    case 'P': return emitModified(0x3B, false, modifiers);
    case 'Q': return emitModified(0x3C, false, modifiers);
    case 'R': return emitModified(0x3D, false, modifiers);
    case 'S': return emitModified(0x3E, false, modifiers);
    default: return;
    }
}

void KeyDecoder::tildeKey(int number, unsigned modifiers) {
    for (const auto& tilde : kTildeKeys)
        if (tilde.number == number) return emitModified(tilde.scan, tilde.grey, modifiers);
    // Anything else (bracketed paste marks 200 and 201 among them) is dropped.
}

// A key named by its character code (kitty's and xterm's modifyOtherKeys
// forms).
void KeyDecoder::codepointKey(int code, unsigned modifiers) {
    switch (code) {
    case 13: return emitModified(platform::scan::Enter, false, modifiers);
    case 9: return emitModified(platform::scan::Tab, false, modifiers);
    case 27: return emitModified(platform::scan::Esc, false, modifiers);
    case 8:
    case 127: return emitModified(platform::scan::Backspace, false, modifiers);
    default: break;
    }
    if (code < 0x20 || code > 0x7E) return;
    if (!(modifiers & (platform::ModCtrl | platform::ModAlt))) return emitKey(platform::asciiKey(uint8_t(code)));
    uint8_t lower = uint8_t(code);
    if (lower >= 'A' && lower <= 'Z') lower = uint8_t(lower - 'A' + 'a');
    const uint8_t scan = platform::scanCodeOfAscii(lower);
    if (scan != 0) emitModified(scan, false, modifiers);
}

void KeyDecoder::stringDone() {
    state_ = State::Ground;
    if (overlong_ || stringKind_ != '_' || stringText_.empty() || stringText_[0] != 'G') return;
    TerminalReply reply;
    reply.kind = TerminalReply::Kind::KittyGraphics;
    reply.payload = stringText_.substr(1);
    events_.emplace_back(std::move(reply));
}

void KeyDecoder::utf8Byte(uint8_t b) {
    if (b < utf8Low_ || b > utf8High_) {
        // Broken: drop what came so far and read the byte afresh.
        state_ = State::Ground;
        return ground(b);
    }
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
    if (--utf8Left_ > 0) return;
    state_ = State::Ground;
    if (options_.eightBitAlt && utf8Code_ >= 0xA0 && utf8Code_ <= 0xFE) {
        const uint8_t ascii = uint8_t(utf8Code_ - 0x80);
        return characterKey(ascii, true);
    }
    if (auto code = platform::unicodeToCp437(utf8Code_)) emitKey({*code, 0});
}

} // namespace muravel::host::terminal
