#pragma once
#include <cstdint>

namespace muravel::host::window {

// The character generator of the text mode: 256 code page 437 glyphs in one
// cell size, each scan line as `cellWidth()` bits with the leftmost pixel in
// the highest bit.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual int cellWidth() const = 0;
    virtual int cellHeight() const = 0;
    virtual uint16_t row(uint8_t code, int y) const = 0;
};

} // namespace muravel::host::window
