#pragma once
#include <cstdint>

#include "platform/AdapterProfile.h"

namespace muravel::platform {

// One of the PC's built-in character sets: 256 code page 437 glyphs in one
// cell size. The glyph shapes come from the distribution's console fonts,
// converted when the program is built.
struct CharacterSet {
    int cellWidth = 8;    // 8, or 9 for the monochrome adapters' cell
    int cellHeight = 14;  // 8, 14 or 16
    const uint8_t* glyphs = nullptr;  // 256 x cellHeight scan lines, bit 7 leftmost

    // The scan line y of a glyph as cellWidth bits, the leftmost pixel in the
    // highest bit. In a 9-pixel cell the ninth column repeats the eighth for
    // the line-drawing codes C0h to DFh, so boxes join up, and is blank for
    // every other code, as on the monochrome adapters.
    uint16_t row(uint8_t code, int y) const;
    // Whether pixel (x, y) of the cell of `code` is in the glyph.
    bool pixel(uint8_t code, int x, int y) const { return (row(code, y) >> (cellWidth - 1 - x)) & 1u; }
};

const CharacterSet& font8x8();
const CharacterSet& font8x14();
const CharacterSet& font9x14();
const CharacterSet& font8x16();
const CharacterSet& font9x16();

// The character set a graphics mode draws its text with.
const CharacterSet& characterSetOf(GraphMode mode);

} // namespace muravel::platform
