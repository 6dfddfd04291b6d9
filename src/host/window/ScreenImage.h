#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/window/GlyphSource.h"
#include "platform/PixelScreen.h"
#include "platform/TextScreen.h"

namespace muravel::host::window {

// The picture the display shows, at the adapter's own resolution: one
// 0xRRGGBB value per pixel.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    void resize(int w, int h);
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

// Draws all 80x25 cells; the image takes the size of 80x25 glyph cells. The
// attribute's low four bits colour the glyph, bits 4 to 6 the background;
// the blink bit is not shown.
void renderText(std::span<const platform::TextCell> cells, const GlyphSource& glyphs, ScreenImage& image);
// Draws one cell (0-based row and column) again, as after the cursor left it.
void renderCell(std::span<const platform::TextCell> cells, const GlyphSource& glyphs, int row, int column,
                ScreenImage& image);

// The hardware cursor's scan lines in the glyph cell.
struct CursorLines {
    bool visible = false;
    int first = 0;
    int last = 0;
};
// The BIOS cursor shape (start and end scan line) as lines of a cell
// `cellHeight` high: the shape is set in the adapter's own cell of
// `adapterCellHeight` lines (8 on the colour adapters, 14 on the monochrome
// ones) and scaled to the drawn cell. Bit 5 of the start line hides it; an
// end above the start shows nothing, as on the EGA and VGA.
CursorLines cursorLines(uint8_t startLine, uint8_t endLine, int adapterCellHeight, int cellHeight);
// Paints the cursor's lines over the cell at (row, column) in the colour of
// that cell's foreground, as the CRT controller did.
void drawCursor(std::span<const platform::TextCell> cells, const GlyphSource& glyphs, int row, int column,
                CursorLines lines, ScreenImage& image);

// A graphics mode's pixels in their displayed colours (the two-colour modes
// black and white).
void renderGraphics(const platform::PixelScreen& screen, ScreenImage& image);

} // namespace muravel::host::window
