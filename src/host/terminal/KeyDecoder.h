#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/Keys.h"

namespace muravel::host::terminal {

// A reply of the terminal to one of our queries, kept out of the key stream.
struct TerminalReply {
    enum class Kind { PrimaryAttributes, WindowReport, GraphicsAttributes, KittyGraphics, Other };
    Kind kind = Kind::Other;
    std::vector<int> params;  // CSI parameters (DA1 attributes, CSI t sizes, CSI ? S)
    std::string payload;      // kitty: the text between "ESC _G" and "ESC \"
};

using TerminalEvent = std::variant<platform::PcKey, TerminalReply>;

// Turns the bytes a terminal sends into PC keys and query replies: xterm,
// VT220, rxvt and Linux console sequences with their Shift, Ctrl and Alt
// forms, UTF-8 characters (as code page 437 where they have a code), ESC
// before a key as Alt. What a key gives comes from the PC keyboard's table,
// so Ctrl+Left here is what it is in the window. Everything else the
// terminal may send (replies, mouse reports of every encoding, focus events,
// bracketed paste marks, strings) is recognised and dropped, however the
// bytes are split into reads. Each byte is looked at once, and no sequence
// is kept beyond kMaxSequence bytes: a longer one is dropped to its end.
class KeyDecoder {
public:
    static constexpr size_t kMaxSequence = 256;

    struct Options {
        // The terminal sends Alt as the eighth bit of the character (xterm
        // unless asked for ESC): U+00A0 to U+00FF are Alt with the ASCII
        // character 80h below.
        bool eightBitAlt = false;
    };
    KeyDecoder() = default;
    explicit KeyDecoder(Options options) : options_(options) {}
    void setOptions(Options options) { options_ = options; }

    void feed(const char* bytes, size_t count);
    void feed(const std::string& bytes) { feed(bytes.data(), bytes.size()); }
    // The input went quiet: a lone ESC is the Esc key, ESC [ and ESC O are
    // Alt+[ and Alt+O, and any other unfinished sequence is dropped. A
    // control sequence dropped so (a reply the terminal sent in two parts
    // further apart than the wait) may have its rest in the next read: when
    // that read starts with a run of parameter bytes and a final byte
    // ("2;4c" of "ESC [ ? 6" "2;4c"), the run is dropped too, and what follows
    // it in the read is keys. What remains typed: a rest that comes in more
    // than one read, or is the final byte alone, or comes after a key typed
    // in the pause, and the rest of a string (OSC, DCS, APC) or of a mouse
    // report cut short.
    void inputQuiet();
    // True while the bytes so far may be the start of a longer sequence.
    bool pending() const { return state_ != State::Ground; }
    // True while what is pending may still be a key typed (ESC, ESC [, ESC
    // O): worth a short wait only. A longer sequence is the terminal's own
    // and is given more time to arrive whole.
    bool pendingMayBeKey() const;
    std::vector<TerminalEvent> take();

private:
    enum class State : uint8_t { Ground, Esc, EscEsc, Csi, CsiBracket, Ss3, String, StringEsc, Mouse, Utf8 };

    void byte(uint8_t b);
    void ground(uint8_t b);
    void startSequence(State state);
    void csiByte(uint8_t b);
    void csiDone(uint8_t final);
    void ss3Done(uint8_t final);
    void stringDone();
    void utf8Byte(uint8_t b);
    void controlByte(uint8_t b, bool alt);
    void characterKey(uint8_t character, bool alt);
    void tildeKey(int number, unsigned modifiers);
    void letterKey(uint8_t final, unsigned modifiers);
    void codepointKey(int code, unsigned modifiers);
    void emitKey(platform::PcKey key) { events_.emplace_back(key); }
    void emitModified(uint8_t scan, bool grey, unsigned modifiers);
    std::vector<int> params() const;
    int param(size_t index, int fallback) const;

    Options options_;
    State state_ = State::Ground;
    bool alt_ = false;          // the sequence came after an ESC of its own
    size_t length_ = 0;         // bytes of the sequence so far
    bool overlong_ = false;     // longer than kMaxSequence: dropped to its end
    bool tailMayFollow_ = false;  // a control sequence was cut short: its rest may begin the next read
    // CSI and SS3.
    char private_ = 0, intermediate_ = 0;
    std::array<int, 16> params_{};
    size_t paramCount_ = 0;
    bool paramStarted_ = false;
    // Strings (OSC, DCS, APC, PM, SOS): the introducer and, for APC, the text.
    char stringKind_ = 0;
    std::string stringText_;
    // Mouse reports: bytes still to skip; UTF-8: continuation bytes still due.
    int mouseLeft_ = 0;
    bool mouseInUtf8_ = false;
    int utf8Left_ = 0;
    uint8_t utf8Low_ = 0x80, utf8High_ = 0xBF;  // the range of the next continuation byte
    char32_t utf8Code_ = 0;
    std::vector<TerminalEvent> events_;
};

} // namespace muravel::host::terminal
