#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/PixelScreen.h"

namespace muravel::host::terminal {

// One terminal cell of the graph drawn in characters.
struct PictureCell {
    char32_t character = U' ';
    uint8_t colour = 0;  // PC colour number, on black
    friend bool operator==(const PictureCell&, const PictureCell&) = default;
};
using TextPicture = std::array<PictureCell, 80 * 25>;

// The graph screen for a terminal without pixels: a cell where text was
// printed shows that character in its colour (a label stays readable even
// where the curve crossed it later), every other cell a braille character
// whose 2 by 4 dots are set where the cell's pixel block under them has any
// non-zero pixel, in the colour most of those pixels have.
TextPicture textPicture(const platform::PixelScreen& screen);

// The braille pattern of one cell of the screen (U+2800 to U+28FF), and the
// colour it is shown in; a cell without pixels is a blank.
PictureCell brailleCell(const platform::PixelScreen& screen, int row, int column);

// The picture as 25 lines of UTF-8, for tests and captures.
std::string pictureText(const TextPicture& picture);

} // namespace muravel::host::terminal
