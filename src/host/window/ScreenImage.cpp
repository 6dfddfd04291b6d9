/*
 * Draws text cells or a graphics screen into an image of 0xRRGGBB pixels. renderText and
 * renderGraphics redraw the whole image and fit its size first; renderCell and drawCursor touch
 * one cell and rely on the size renderText left. The cursor overwrites glyph pixels, so it is
 * removed by calling renderCell on the same cell.
 */
#include "host/window/ScreenImage.h"

#include <algorithm>

#include "platform/TextAttribute.h"

namespace muravel::host::window {

void ScreenImage::resize(int w, int h) {
    width = w;
    height = h;
    // Clears old pixels too, since a new width would put them in the wrong places.
    pixels.assign(size_t(w) * size_t(h), 0);
}

void renderCell(std::span<const platform::TextCell> cells, const GlyphSource& glyphs, int row, int column,
                ScreenImage& image) {
    const int cw = glyphs.cellWidth(), ch = glyphs.cellHeight();
    const auto& cell = cells[size_t(row * kTextColumns + column)];
    const platform::TextAttribute attribute{cell.attribute};
    const uint32_t fg = platform::kPcPalette[attribute.foreground()];
    const uint32_t bg = platform::kPcPalette[attribute.background()];
    for (int y = 0; y < ch; ++y) {
        const uint16_t bits = glyphs.row(cell.character, y);
        uint32_t* out = &image.at(column * cw, row * ch + y);
        // The leftmost pixel is the highest of the cw low bits: bit 7 in an 8-pixel cell, bit 8 in
        // a 9-pixel one.
        for (int x = 0; x < cw; ++x) out[x] = (bits >> (cw - 1 - x)) & 1u ? fg : bg;
    }
}

void renderText(std::span<const platform::TextCell> cells, const GlyphSource& glyphs, ScreenImage& image) {
    const int w = kTextColumns * glyphs.cellWidth(), h = kTextRows * glyphs.cellHeight();
    if (image.width != w || image.height != h) image.resize(w, h);
    for (int row = 0; row < kTextRows; ++row)
        for (int column = 0; column < kTextColumns; ++column) renderCell(cells, glyphs, row, column, image);
}

CursorLines cursorLines(uint8_t startLine, uint8_t endLine, int adapterCellHeight, int cellHeight) {
    if (startLine & 0x20) return {};
    const int start = startLine & 0x1F, end = endLine & 0x1F;
    if (end < start || start >= adapterCellHeight) return {};
    const int last = std::min(end, adapterCellHeight - 1);
    // Line n of the adapter's cell covers drawn lines n*h/a up to (n+1)*h/a - 1.
    return {true, start * cellHeight / adapterCellHeight, (last + 1) * cellHeight / adapterCellHeight - 1};
}

void drawCursor(std::span<const platform::TextCell> cells, const GlyphSource& glyphs, int row, int column,
                CursorLines lines, ScreenImage& image) {
    // A position off the screen draws nothing; it would index outside the cells and the image.
    if (!lines.visible || row < 0 || column < 0 || row >= kTextRows || column >= kTextColumns) return;
    const int cw = glyphs.cellWidth(), ch = glyphs.cellHeight();
    const platform::TextAttribute attribute{cells[size_t(row * kTextColumns + column)].attribute};
    const uint32_t fg = platform::kPcPalette[attribute.foreground()];
    for (int y = lines.first; y <= lines.last && y < ch; ++y)
        std::fill_n(&image.at(column * cw, row * ch + y), cw, fg);
}

void renderGraphics(const platform::PixelScreen& screen, ScreenImage& image) {
    if (image.width != screen.width || image.height != screen.height) image.resize(screen.width, screen.height);
    uint32_t colours[256];
    // Colours are looked up once per number for each redraw, not once per pixel.
    for (int n = 0; n < 256; ++n) colours[n] = platform::displayedColour(screen, uint8_t(n));
    for (size_t i = 0; i < screen.pixels.size() && i < image.pixels.size(); ++i) image.pixels[i] = colours[screen.pixels[i]];
}

} // namespace muravel::host::window
