#include "host/terminal/KeyDecoder.h"

#include <cctype>

#include "platform/CodePage437.h"

namespace muravel::host::terminal {

using platform::PcKey;
namespace keys = platform::keys;

namespace {

// CSI number ~ : the VT220 editing and function keys.
//                      number  key
struct TildeKey {
    int number;
    PcKey key;
};
const TildeKey kTildeKeys[] = {
    {1, keys::Home},  {2, keys::Ins},   {3, keys::Del},   {4, keys::End},
    {5, keys::PgUp},  {6, keys::PgDn},  {7, keys::Home},  {8, keys::End},
    {11, platform::functionKey(1)},  {12, platform::functionKey(2)},  {13, platform::functionKey(3)},
    {14, platform::functionKey(4)},  {15, platform::functionKey(5)},  {17, platform::functionKey(6)},
    {18, platform::functionKey(7)},  {19, platform::functionKey(8)},  {20, platform::functionKey(9)},
    {21, platform::functionKey(10)}, {23, platform::functionKey(11)}, {24, platform::functionKey(12)},
};

// CSI or SS3 with a final letter: cursor keys, Home/End, F1-F4, keypad Enter.
bool letterKey(char final, PcKey& key) {
    switch (final) {
    case 'A': key = keys::Up; return true;
    case 'B': key = keys::Down; return true;
    case 'C': key = keys::Right; return true;
    case 'D': key = keys::Left; return true;
    case 'H': key = keys::Home; return true;
    case 'F': key = keys::End; return true;
    case 'Z': key = keys::ShiftTab; return true;
    case 'P': key = platform::functionKey(1); return true;
    case 'Q': key = platform::functionKey(2); return true;
    case 'R': key = platform::functionKey(3); return true;
    case 'S': key = platform::functionKey(4); return true;
    case 'M': key = keys::Enter; return true;
    default: return false;
    }
}

PcKey controlKey(uint8_t byte) {
    switch (byte) {
    case 0x0D:
    case 0x0A: return keys::Enter;
    case 0x09: return keys::Tab;
    case 0x08:
    case 0x7F: return keys::Backspace;
    case 0x1B: return keys::Esc;
    default: return platform::asciiKey(byte);
    }
}

} // namespace

void KeyDecoder::feed(const char* bytes, size_t count) {
    buffer_.append(bytes, count);
    decode(false);
}

void KeyDecoder::inputQuiet() { decode(true); }

std::vector<TerminalEvent> KeyDecoder::take() {
    std::vector<TerminalEvent> out;
    out.swap(events_);
    return out;
}

void KeyDecoder::decode(bool final) {
    size_t at = 0;
    while (at < buffer_.size()) {
        const auto byte = static_cast<uint8_t>(buffer_[at]);
        size_t used = 1;
        if (byte == 0x1B) {
            used = decodeEscape(at, final);
        } else if (byte >= 0x80) {
            used = decodeUtf8(at, final);
        } else if (byte < 0x20 || byte == 0x7F) {
            if (byte != 0) emitKey(controlKey(byte));
        } else {
            emitKey(platform::asciiKey(byte));
        }
        if (used == 0) break;  // wait for more bytes
        at += used;
    }
    buffer_.erase(0, at);
    if (final) buffer_.clear();
}

size_t KeyDecoder::decodeEscape(size_t at, bool final) {
    if (at + 1 >= buffer_.size()) {
        if (!final) return 0;
        emitKey(keys::Esc);
        return 1;
    }
    const char next = buffer_[at + 1];
    if (next == '[') return decodeCsi(at, final);
    if (next == 'O') {
        if (at + 2 >= buffer_.size()) {
            if (!final) return 0;
            emitKey(platform::altKey('o'));
            return 2;
        }
        PcKey key;
        if (letterKey(buffer_[at + 2], key)) emitKey(key);
        return 3;
    }
    if (next == '_' || next == 'P' || next == ']') {
        // APC (kitty graphics reply), DCS or OSC: up to ST (ESC \) or BEL.
        for (size_t i = at + 2; i < buffer_.size(); ++i) {
            const bool bel = buffer_[i] == '\x07';
            const bool st = buffer_[i] == '\x1B' && i + 1 < buffer_.size() && buffer_[i + 1] == '\\';
            if (!bel && !st) continue;
            if (next == '_' && i > at + 2 && buffer_[at + 2] == 'G') {
                TerminalReply reply;
                reply.kind = TerminalReply::Kind::KittyGraphics;
                reply.payload = buffer_.substr(at + 3, i - at - 3);
                events_.emplace_back(reply);
            }
            return i - at + (st ? 2 : 1);
        }
        if (!final && buffer_.size() - at < 4096) return 0;
        return buffer_.size() - at;
    }
    if (next == '\x1B') {
        emitKey(keys::Esc);
        return 1;
    }
    const auto c = static_cast<unsigned char>(next);
    if (std::isalnum(c)) {
        emitKey(platform::altKey(char(c)));
        return 2;
    }
    // ESC before any other key: Esc, then the key by itself.
    emitKey(keys::Esc);
    return 1;
}

size_t KeyDecoder::decodeCsi(size_t at, bool final) {
    size_t i = at + 2;
    char privateMark = 0;
    if (i < buffer_.size() && (buffer_[i] == '?' || buffer_[i] == '>' || buffer_[i] == '<' || buffer_[i] == '=')) privateMark = buffer_[i++];
    std::vector<int> params;
    int value = -1;
    for (; i < buffer_.size(); ++i) {
        const char c = buffer_[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) value = 100000;
        } else if (c == ';' || c == ':') {
            params.push_back(value < 0 ? 0 : value);
            value = -1;
        } else {
            break;
        }
    }
    if (i >= buffer_.size()) {
        if (!final) return 0;
        return buffer_.size() - at;
    }
    if (value >= 0) params.push_back(value);
    const char finalByte = buffer_[i];
    const size_t used = i - at + 1;
    // The Linux console's F1-F5: ESC [ [ A..E
    if (finalByte == '[' && params.empty() && privateMark == 0) {
        if (i + 1 >= buffer_.size()) return final ? buffer_.size() - at : 0;
        const char f = buffer_[i + 1];
        if (f >= 'A' && f <= 'E') emitKey(platform::functionKey(f - 'A' + 1));
        return used + 1;
    }
    if (finalByte == 'c' && privateMark == '?') {
        events_.emplace_back(TerminalReply{TerminalReply::Kind::PrimaryAttributes, params, {}});
        return used;
    }
    if (finalByte == 'S' && privateMark == '?') {
        events_.emplace_back(TerminalReply{TerminalReply::Kind::GraphicsAttributes, params, {}});
        return used;
    }
    if (finalByte == 't' && privateMark == 0) {
        events_.emplace_back(TerminalReply{TerminalReply::Kind::WindowReport, params, {}});
        return used;
    }
    if (privateMark != 0) return used;
    if (finalByte == '~') {
        const int number = params.empty() ? 0 : params[0];
        for (const auto& tilde : kTildeKeys)
            if (tilde.number == number) emitKey(tilde.key);
        return used;
    }
    PcKey key;
    if (letterKey(finalByte, key)) emitKey(key);
    return used;
}

size_t KeyDecoder::decodeUtf8(size_t at, bool final) {
    const auto lead = static_cast<uint8_t>(buffer_[at]);
    const size_t length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1) return 1;  // a stray continuation byte or an invalid lead
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= buffer_.size()) return final ? k : 0;
        const auto b = static_cast<uint8_t>(buffer_[at + k]);
        if ((b & 0xC0) != 0x80) return k;  // broken: drop what came so far
        c = (c << 6) | (b & 0x3F);
    }
    if (auto code = platform::unicodeToCp437(c)) emitKey({*code, 0});
    return length;
}

} // namespace muravel::host::terminal
