/*
 * Builds the escape sequences that show and delete kitty images. kittyTransmit encodes the whole
 * PNG with base64 first and then cuts that text into APC chunks. Nothing is kept between calls, so
 * kittyDelete must be given the id used to transmit.
 */
#include "host/terminal/KittyImage.h"

namespace muravel::host::terminal {

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One or two bytes remain and are padded to four characters: the single byte 4Dh gives the
    // indices 19 and 16, so "TQ==".
    if (rest) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string kittyTransmit(std::string_view png, uint32_t imageId, int columns, int rows) {
    const std::string payload = base64(png);
    std::string out;
    size_t at = 0;
    // The body runs at least once, so an empty PNG still yields one complete command with m=0.
    do {
        // 4096 is a multiple of 4, so no base64 group is split: 5000 characters go as 4096 and
        // 904.
        const size_t length = std::min(kKittyChunk, payload.size() - at);
        const bool last = at + length >= payload.size();
        out += "\x1b_G";
        if (at == 0)
            out += "a=T,f=100,t=d,i=" + std::to_string(imageId) + ",C=1,c=" + std::to_string(columns) +
                   ",r=" + std::to_string(rows) + ",";
        out += "q=2,m=";
        out += last ? '0' : '1';
        out += ';';
        out.append(payload, at, length);
        out += "\x1b\\";
        at += length;
    } while (at < payload.size());
    return out;
}

std::string kittyDelete(uint32_t imageId) { return "\x1b_Ga=d,d=I,i=" + std::to_string(imageId) + ",q=2\x1b\\"; }

} // namespace muravel::host::terminal
