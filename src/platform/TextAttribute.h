#pragma once
#include <cstdint>

namespace muravel::platform {

// The PC text attribute byte: bits 0-3 the foreground colour (bit 3 its
// bright half), bits 4-6 the background, bit 7 blink (or a bright background
// where the adapter is set so; the program never sets it).
struct TextAttribute {
    uint8_t value = 0x07;

    constexpr uint8_t foreground() const { return value & 0x0F; }
    constexpr uint8_t background() const { return (value >> 4) & 0x07; }
    constexpr bool blink() const { return (value & 0x80) != 0; }
    static constexpr TextAttribute of(uint8_t foreground, uint8_t background) {
        return {uint8_t(((background & 0x0F) << 4) | (foreground & 0x0F))};
    }
};

} // namespace muravel::platform
