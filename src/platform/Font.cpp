/*
 * Serves the built-in character sets from glyph tables included at build time, and widens 8-pixel
 * scan lines for 9-pixel cells.
 */
#include "platform/Font.h"

namespace muravel::platform {

namespace {
#include "platform/FontGlyphs.inc"

bool repeatsEighthColumn(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }
} // namespace

uint16_t CharacterSet::row(uint8_t code, int y) const {
    // Glyphs lie one after another, cellHeight bytes each. Nothing is range-checked, so y must
    // stay below cellHeight.
    const uint8_t bits = glyphs[size_t(code) * size_t(cellHeight) + size_t(y)];
    if (cellWidth == 8) return bits;
    // A full line FFh becomes 1FFh for code C4h but 1FEh for 41h, whose ninth pixel stays blank.
    return uint16_t(bits << 1 | (repeatsEighthColumn(code) ? (bits & 1u) : 0u));
}

const CharacterSet& font8x8() {
    static const CharacterSet set{8, 8, kGlyphs8x8};
    return set;
}
const CharacterSet& font8x14() {
    static const CharacterSet set{8, 14, kGlyphs8x14};
    return set;
}
// Shares the 8x14 shapes; only the cell width differs.
const CharacterSet& font9x14() {
    static const CharacterSet set{9, 14, kGlyphs8x14};
    return set;
}
const CharacterSet& font8x16() {
    static const CharacterSet set{8, 16, kGlyphs8x16};
    return set;
}
const CharacterSet& font9x16() {
    static const CharacterSet set{9, 16, kGlyphs8x16};
    return set;
}

const CharacterSet& characterSetOf(GraphMode mode) {
    switch (mode) {
    case GraphMode::Ega640x350: return font8x14();
    case GraphMode::Cga640x200: return font8x8();
    case GraphMode::Herc720x348: return font9x14();
    }
    return font8x14();
}

} // namespace muravel::platform
