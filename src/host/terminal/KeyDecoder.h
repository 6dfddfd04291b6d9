#pragma once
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
// VT220, rxvt and Linux console sequences, UTF-8 characters (as code page
// 437 where they have a code), ESC followed by a key as Alt. Any byte stream
// is accepted; what is not understood is dropped.
class KeyDecoder {
public:
    void feed(const char* bytes, size_t count);
    void feed(const std::string& bytes) { feed(bytes.data(), bytes.size()); }
    // The input went quiet: a lone ESC is the Esc key, and an unfinished
    // sequence is given up.
    void inputQuiet();
    // True while the bytes so far may be the start of a longer sequence.
    bool pending() const { return !buffer_.empty(); }
    std::vector<TerminalEvent> take();

private:
    void decode(bool final);
    size_t decodeEscape(size_t at, bool final);  // 0: need more bytes
    size_t decodeCsi(size_t at, bool final);
    size_t decodeUtf8(size_t at, bool final);
    void emitKey(platform::PcKey key) { events_.emplace_back(key); }

    std::string buffer_;
    std::vector<TerminalEvent> events_;
};

} // namespace muravel::host::terminal
