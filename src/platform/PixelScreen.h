#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/AdapterProfile.h"

namespace muravel::platform {

// What the canvas knows of one character cell of the graph screen: whether a
// text character was last printed there and whether a line crossed it since,
// so a frontend without pixels can show labels as real characters.
struct GraphTextCell {
    uint8_t character = 0;  // code page 437
    uint8_t colour = 0;
    bool printed = false;
    bool crossed = false;
};

// The pixel memory of a graphics mode: one colour number per pixel, plus the
// 80x25 record of text cells. Frontends present it; the canvas draws into it.
struct PixelScreen {
    GraphMode mode = GraphMode::Ega640x350;
    int width = 0;
    int height = 0;
    int cellWidth = 8;
    int cellHeight = 14;
    int colourCount = 16;  // 16 in the 640x350 mode, 2 in the others
    uint8_t background = 0;  // the palette colour shown for colour number 0 (16-colour mode)
    std::vector<uint8_t> pixels;
    std::array<GraphTextCell, 80 * 25> textCells{};

    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    GraphTextCell& cell(int row, int column) { return textCells[size_t((row - 1) * 80 + (column - 1))]; }
    const GraphTextCell& cell(int row, int column) const { return textCells[size_t((row - 1) * 80 + (column - 1))]; }
};

struct ModeGeometry {
    int width, height, cellWidth, cellHeight, colourCount;
};
ModeGeometry geometryOf(GraphMode mode);

// The colours the screen shows: the 16 default EGA/CGA text colours (also the
// 640x350 mode's default palette), as 0xRRGGBB.
extern const std::array<uint32_t, 16> kPcPalette;
// A two-colour mode shows colour 0 black and every other number white.
uint32_t displayedColour(const PixelScreen& screen, uint8_t colourNumber);
// The colours the screen shows, indexed by colour number: the 16 of the
// 640x350 mode, black and white in the others. The PNG encoder, the
// terminal's pictures and the window all show the screen in these.
std::vector<uint32_t> paletteOf(const PixelScreen& screen);

} // namespace muravel::platform
