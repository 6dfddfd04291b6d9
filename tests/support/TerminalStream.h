#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a program writes to a terminal, read as the terminal reads it: each
// escape sequence whole and of a known form, the text between them UTF-8,
// no control byte a screen writer has no use for, and no cursor address
// beyond the terminal's size. Alongside, the part of the terminal's state a
// program must give back when it ends: the cursor shown and its shape, the
// alternate screen, the palette and the pictures left on the screen.
//
// The bytes may come in pieces of any size: feed() them as they arrive and
// ask problem() at any point, or finish() once the program has ended.

struct TerminalState {
    bool cursorVisible = true;
    bool alternateScreen = false;
    bool shapeChanged = false;  // a cursor shape other than the terminal's own is set
    bool paletteChanged = false;
    int imagesShown = 0;        // kitty pictures placed and not deleted
};

// What a program left the terminal holding that it should have given back,
// the first such thing; empty when the terminal is as it was.
inline std::string leftBehind(const TerminalState& state) {
    if (!state.cursorVisible) return "the cursor is left hidden";
    if (state.shapeChanged) return "the cursor keeps the program's shape";
    if (state.alternateScreen) return "the alternate screen is left on";
    if (state.paletteChanged) return "the palette keeps the program's colours";
    if (state.imagesShown != 0) return "a picture is left on the screen";
    return {};
}

class TerminalStream {
public:
    TerminalStream(int rows = 25, int columns = 80) : rows_(rows), columns_(columns) {}

    // The terminal took another size: the cursor may go as far as the
    // largest it has had, since what the program wrote before it saw the
    // change is for the size it knew.
    void resized(int rows, int columns) {
        rows_ = std::max(rows_, rows);
        columns_ = std::max(columns_, columns);
    }

    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (!problem_.empty()) return;
            byte(static_cast<uint8_t>(c));
            ++offset_;
        }
    }
    // The first thing found wrong, empty while everything was well-formed.
    const std::string& problem() const { return problem_; }
    // As problem(), and the stream must not end inside a sequence or a
    // character.
    std::string finish() const {
        if (!problem_.empty()) return problem_;
        if (state_ != State::Ground) return "the output ends inside an escape sequence or a character";
        return {};
    }
    const TerminalState& state() const { return terminal_; }
    uint64_t bytes() const { return offset_; }

private:
    enum class State { Ground, Utf8, Esc, EscCharset, Csi, String, StringEsc };

    // Longest sequences: a CSI is short; an OSC (a title) fits in a few KB; a
    // picture's chunk (kitty sends at most 4096 bytes of data a command) or
    // a sixel image may be long, but not without bound.
    static constexpr size_t kMaxCsi = 64;
    static constexpr size_t kMaxOsc = 4096;
    static constexpr size_t kMaxPicture = size_t(64) << 20;

    void fail(const std::string& what) {
        problem_ = what + " at byte " + std::to_string(offset_);
    }

    void byte(uint8_t b) {
        switch (state_) {
        case State::Ground: return ground(b);
        case State::Utf8:
            if ((b & 0xC0) != 0x80 || b < utf8Low_ || b > utf8High_) return fail("a broken UTF-8 character");
            utf8Low_ = 0x80;
            utf8High_ = 0xBF;
            if (--utf8Left_ == 0) state_ = State::Ground;
            return;
        case State::Esc: return escape(b);
        case State::EscCharset:
            if (b < 0x30 || b > 0x7E) return fail("a broken character set designation");
            state_ = State::Ground;
            return;
        case State::Csi: return csi(b);
        case State::String:
            if (b == 0x07 && kind_ == ']') return stringDone();
            if (b == 0x1B) {
                state_ = State::StringEsc;
                return;
            }
            if (b < 0x20 || b == 0x7F) return fail("control byte " + hex(b) + " inside a string sequence");
            sequence_ += char(b);
            if (sequence_.size() > (kind_ == ']' ? kMaxOsc : kMaxPicture)) return fail("a string sequence without end");
            return;
        case State::StringEsc:
            if (b != '\\') return fail("a string sequence ended by ESC without a backslash");
            return stringDone();
        }
    }

    void ground(uint8_t b) {
        if (b == 0x1B) {
            state_ = State::Esc;
            return;
        }
        // Backspace, tab, line feed and carriage return move the cursor; CAN
        // ends whatever sequence a terminal may be in the middle of.
        if (b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x18) return;
        if (b < 0x20 || b == 0x7F) return fail("control byte " + hex(b) + " in the text");
        if (b < 0x80) return;
        // UTF-8 leads, with the ranges of their second byte that rule out
        // overlong forms, surrogates and code points beyond U+10FFFF.
        utf8Low_ = 0x80;
        utf8High_ = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) utf8Left_ = 1;
        else if (b >= 0xE0 && b <= 0xEF) {
            utf8Left_ = 2;
            if (b == 0xE0) utf8Low_ = 0xA0;
            if (b == 0xED) utf8High_ = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            utf8Left_ = 3;
            if (b == 0xF0) utf8Low_ = 0x90;
            if (b == 0xF4) utf8High_ = 0x8F;
        } else {
            return fail("byte " + hex(b) + " cannot begin a UTF-8 character");
        }
        state_ = State::Utf8;
    }

    void escape(uint8_t b) {
        sequence_.clear();
        switch (b) {
        case '[': state_ = State::Csi; return;
        case ']':
        case 'P':
        case '_':
            kind_ = char(b);
            state_ = State::String;
            return;
        case '(':
        case ')': state_ = State::EscCharset; return;
        // Save and restore the cursor, keypad modes, index, reverse index,
        // next line.
        case '7':
        case '8':
        case '=':
        case '>':
        case 'D':
        case 'M':
        case 'E': state_ = State::Ground; return;
        default: return fail("ESC " + hex(b) + " is no sequence a screen writer sends");
        }
    }

    void csi(uint8_t b) {
        if (b >= 0x20 && b <= 0x3F) {
            // Intermediates (0x20-0x2F) follow the parameters (0x30-0x3F).
            if (b < 0x30) intermediate_ = true;
            else if (intermediate_) return fail("a CSI parameter after an intermediate byte");
            sequence_ += char(b);
            if (sequence_.size() > kMaxCsi) return fail("a CSI sequence without end");
            return;
        }
        if (b < 0x40 || b > 0x7E) return fail("byte " + hex(b) + " inside a CSI sequence");
        intermediate_ = false;
        state_ = State::Ground;
        csiDone(char(b));
    }

    void csiDone(char final) {
        const bool isPrivate = !sequence_.empty() && sequence_[0] == '?';
        std::vector<long> numbers;
        long number = -1;
        for (const char c : sequence_) {
            if (c >= '0' && c <= '9') {
                number = (number < 0 ? 0 : number) * 10 + (c - '0');
                if (number > 99999) return fail("a CSI parameter beyond 99999");
            } else if (c == ';' || c == ':') {
                numbers.push_back(number);
                number = -1;
            }
        }
        numbers.push_back(number);
        const auto at = [&](size_t i) { return i < numbers.size() && numbers[i] > 0 ? numbers[i] : 1; };
        if (!isPrivate && (final == 'H' || final == 'f') && (at(0) > rows_ || at(1) > columns_))
            return fail("the cursor sent to row " + std::to_string(at(0)) + ", column " + std::to_string(at(1)) +
                        " of a terminal of " + std::to_string(rows_) + " by " + std::to_string(columns_));
        if (!isPrivate && final == 'd' && at(0) > rows_) return fail("the cursor sent to row " + std::to_string(at(0)));
        if (!isPrivate && (final == 'G' || final == '`') && at(0) > columns_)
            return fail("the cursor sent to column " + std::to_string(at(0)));
        if (isPrivate && (final == 'h' || final == 'l')) {
            for (const long mode : numbers) {
                if (mode == 25) terminal_.cursorVisible = final == 'h';
                if (mode == 1049) terminal_.alternateScreen = final == 'h';
            }
        }
        // ESC [ n SP q sets the cursor's shape; 0, 2 and none give the
        // terminal's own back (Se of xterm-256color sends 2).
        if (final == 'q' && !sequence_.empty() && sequence_.back() == ' ') {
            const long shape = numbers.empty() ? -1 : numbers[0];
            terminal_.shapeChanged = !(shape <= 0 || shape == 2);
        }
    }

    void stringDone() {
        state_ = State::Ground;
        if (kind_ == ']') {
            if (sequence_.rfind("4;", 0) == 0) terminal_.paletteChanged = true;
            if (sequence_.rfind("104", 0) == 0) terminal_.paletteChanged = false;
        } else if (kind_ == '_' && !sequence_.empty() && sequence_[0] == 'G') {
            const std::string keys = "," + sequence_.substr(1, sequence_.find(';') - 1);
            if (keys.find(",a=T") != std::string::npos || keys.find(",a=p") != std::string::npos) ++terminal_.imagesShown;
            else if (keys.find(",a=d") != std::string::npos && terminal_.imagesShown > 0) --terminal_.imagesShown;
        }
    }

    static std::string hex(uint8_t b) {
        static const char digits[] = "0123456789ABCDEF";
        return std::string{digits[b >> 4], digits[b & 15], 'h'};
    }

    int rows_, columns_;
    State state_ = State::Ground;
    char kind_ = 0;
    bool intermediate_ = false;
    int utf8Left_ = 0;
    uint8_t utf8Low_ = 0x80, utf8High_ = 0xBF;
    std::string sequence_;
    std::string problem_;
    uint64_t offset_ = 0;
    TerminalState terminal_;
};

// The state a terminal is left in after it has taken these bytes.
inline TerminalState replayTerminal(std::string_view bytes, int rows = 25, int columns = 80) {
    TerminalStream stream(rows, columns);
    stream.feed(bytes);
    return stream.state();
}
