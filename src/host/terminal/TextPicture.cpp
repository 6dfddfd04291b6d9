/*
 * Reduces the pixel screen to 80 by 25 characters. Visible printed characters are carried over as
 * Unicode, and other cells have their pixels condensed into a braille pattern with one colour. The
 * result can then be flattened to UTF-8 lines, which drops the colours.
 */
#include "host/terminal/TextPicture.h"

#include "platform/CodePage437.h"

namespace muravel::host::terminal {

namespace {

// Braille dot bits by (column, row) of the 2 by 4 pattern.
constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The white a two-colour mode shows its foreground in.
constexpr uint8_t kForeground = 15;

bool blankGlyph(uint8_t character) { return character == 0 || character == 0x20 || character == 0xFF; }

} // namespace

// Row and column count from 1. Colour 0 is background: it sets no dot and has no say in the cell's
// colour.
PictureCell brailleCell(const platform::PixelScreen& screen, int row, int column) {
    const int cw = screen.cellWidth, ch = screen.cellHeight;
    const int left = (column - 1) * cw, top = (row - 1) * ch;
    int counts[16] = {};
    uint8_t dots = 0;
    for (int dy = 0; dy < 4; ++dy) {
        // Multiplying before dividing leaves no gap or overlap when the height is not a multiple
        // of 4: 14 lines split at 0, 3, 7, 10 and 14.
        const int y0 = top + dy * ch / 4, y1 = top + (dy + 1) * ch / 4;
        for (int dx = 0; dx < 2; ++dx) {
            const int x0 = left + dx * cw / 2, x1 = left + (dx + 1) * cw / 2;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    if (!screen.contains(x, y)) continue;
                    const uint8_t colour = screen.at(x, y) & 15;
                    if (!colour) continue;
                    // One lit pixel is enough to set the dot, so thin lines survive the reduction.
                    dots |= kDotBit[dy][dx];
                    ++counts[colour];
                }
        }
    }
    if (!dots) return {};
    if (screen.colourCount == 2) return {char32_t(0x2800 + dots), kForeground};
    uint8_t colour = 1;
    for (uint8_t c = 1; c < 16; ++c)
        if (counts[c] >= counts[colour]) colour = c;  // a tie goes to the higher number, as in scaling
    // The dot bits are the offset into the braille block: both top dots give 0x01 + 0x08, so
    // U+2809.
    return {char32_t(0x2800 + dots), colour};
}

TextPicture textPicture(const platform::PixelScreen& screen) {
    TextPicture picture{};
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const auto& text = screen.cell(row, column);
            // The screen counts cells from 1, the picture from 0: row 2, column 1 is entry 80.
            auto& out = picture[size_t((row - 1) * 80 + (column - 1))];
            if (text.printed && !blankGlyph(text.character)) {
                out.character = platform::cp437ToUnicode(text.character);
                out.colour = screen.colourCount == 2 ? kForeground : uint8_t(text.colour & 15);
            } else {
                // A blank printed cell shows whatever a line drew across it since.
                out = brailleCell(screen, row, column);
            }
        }
    return picture;
}

std::string pictureText(const TextPicture& picture) {
    std::string out;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column)
            out += platform::utf8(picture[size_t(row * 80 + column)].character);
        // The last row ends in a newline too.
        out += '\n';
    }
    return out;
}

} // namespace muravel::host::terminal
