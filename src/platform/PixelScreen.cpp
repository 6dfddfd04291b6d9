/*
 * Supplies each graphics mode's fixed dimensions and turns colour numbers into RGB. The palette
 * table is built through the same lookup that answers for one number, so the two agree.
 */
#include "platform/PixelScreen.h"

namespace muravel::platform {

const std::array<uint32_t, 16> kPcPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

ModeGeometry geometryOf(GraphMode mode) {
    switch (mode) {
    case GraphMode::Ega640x350: return {640, 350, 8, 14, 16};
    case GraphMode::Cga640x200: return {640, 200, 8, 8, 2};
    case GraphMode::Herc720x348: return {720, 348, 9, 14, 2};
    }
    // Reached only by a value outside the enumerators, which gets the 640x350 geometry.
    return {640, 350, 8, 14, 16};
}

uint32_t displayedColour(const PixelScreen& screen, uint8_t colourNumber) {
    if (screen.colourCount == 2) return colourNumber ? 0xFFFFFF : 0x000000;
    // Only number 0 follows the background; the mask keeps other numbers inside the table, so 0x19
    // reads entry 9, 0x5555FF.
    if (colourNumber == 0) return kPcPalette[screen.background & 15];
    return kPcPalette[colourNumber & 15];
}

std::vector<uint32_t> paletteOf(const PixelScreen& screen) {
    std::vector<uint32_t> palette;
    const int colours = screen.colourCount == 2 ? 2 : 16;
    palette.reserve(size_t(colours));
    for (int n = 0; n < colours; ++n) palette.push_back(displayedColour(screen, uint8_t(n)));
    return palette;
}

} // namespace muravel::platform
