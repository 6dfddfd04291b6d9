/*
 * Checks how textPicture() reduces a graphics screen to 25 rows of 80 coloured characters. The
 * tests draw pixels and put text into the cells of a blank screen, convert it, and look at single
 * cells through the helper at(). Pixels become braille, two dots across and four down in each
 * cell, while printed text stays text unless it is a blank crossed by a line.
 */
#include "host/terminal/TextPicture.h"

#include <gtest/gtest.h>

#include "host/terminal/PictureFixtures.h"
#include "platform/CodePage437.h"

namespace muravel::host::terminal {
namespace {

using platform::GraphMode;

// The reference points into the picture, which must outlive it.
const PictureCell& at(const TextPicture& picture, int row, int column) {
    return picture[size_t((row - 1) * 80 + (column - 1))];
}

// Fills in the cell records only and draws no glyph pixels, so text in the picture must have come
// from the cells.
void print(platform::PixelScreen& screen, int row, int column, const std::string& text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto& cell = screen.cell(row, column + int(i));
        cell = {uint8_t(text[i]), colour, true, false};
    }
}

TEST(TextPicture, LinesBecomeBrailleInTheirColourAndTextStaysText) {
    auto screen = testing::blankScreen(GraphMode::Ega640x350);
    // A cell is 8 by 14 pixels here, so y = 34 is the seventh line of row 3 (28 to 41) and falls
    // on the second dot row. The line starts at x = 62, in the right half of column 8, which
    // therefore shows only its right dot.
    for (int x = 62; x <= 530; ++x) screen.at(x, 34) = 6;   // a grid line through row 3
    for (int y = 6; y <= 285; ++y) screen.at(255, y) = 6;   // and a vertical one in column 32
    for (int y = 6; y <= 285; ++y) screen.at(0, y) = 12;    // the frame's left edge
    print(screen, 3, 3, " 15 ", 2);
    const auto picture = textPicture(screen);

    // Row 3 of the screen: the label, the line on the second dot row, the crossing.
    std::string row3;
    for (int column = 1; column <= 80; ++column) row3 += platform::utf8(at(picture, 3, column).character);
    std::string expected = "\u2847  15  \u2810";
    for (int c = 9; c <= 31; ++c) expected += "\u2812";
    expected += "\u28BA";  // the crossing of both lines
    for (int c = 33; c <= 66; ++c) expected += "\u2812";
    expected += "\u2802";  // x = 528 to 530 of column 67: the left half only
    expected += std::string(13, ' ');
    EXPECT_EQ(row3, expected);
    EXPECT_EQ(at(picture, 3, 4), (PictureCell{U'1', 2}));
    EXPECT_EQ(at(picture, 3, 10).colour, 6);
    EXPECT_EQ(at(picture, 3, 1).colour, 12);
    EXPECT_EQ(at(picture, 10, 1), (PictureCell{U'\u2847', 12}));  // left column of dots, full height
    EXPECT_EQ(at(picture, 10, 32), (PictureCell{U'\u28B8', 6}));  // right column of dots
    EXPECT_EQ(at(picture, 10, 40), (PictureCell{}));
}

TEST(TextPicture, ACrossedBlankShowsTheLineAndACrossedLabelKeepsItsCharacter) {
    auto screen = testing::blankScreen(GraphMode::Ega640x350);
    print(screen, 20, 11, "MURAVEL", 3);
    print(screen, 21, 11, "  ", 3);
    // y = 279 is the last line of row 20 and y = 281 the second of row 21; x from 80 to 95 spans
    // columns 11 and 12.
    for (int x = 80; x < 96; ++x) screen.at(x, 20 * 14 - 1) = 15, screen.at(x, 20 * 14 + 1) = 15;
    screen.cell(20, 11).crossed = screen.cell(20, 12).crossed = true;
    screen.cell(21, 11).crossed = screen.cell(21, 12).crossed = true;
    const auto picture = textPicture(screen);
    EXPECT_EQ(at(picture, 20, 11), (PictureCell{U'M', 3}));
    EXPECT_EQ(at(picture, 20, 12), (PictureCell{U'U', 3}));
    EXPECT_EQ(at(picture, 21, 11), (PictureCell{U'\u2809', 15}));  // the top dot row of a blank printed cell
}

TEST(TextPicture, TwoColourModesShowEverythingInTheForeground) {
    for (auto mode : {GraphMode::Cga640x200, GraphMode::Herc720x348}) {
        auto screen = testing::blankScreen(mode);
        // The last pixel column of the first cell, found from the mode's own cell width, gives the
        // right column of dots in both modes.
        for (int y = 0; y < screen.cellHeight; ++y) screen.at(screen.cellWidth - 1, y) = 6;
        print(screen, 2, 1, "A", 1);
        const auto picture = textPicture(screen);
        EXPECT_EQ(at(picture, 1, 1), (PictureCell{U'\u28B8', 15}));
        EXPECT_EQ(at(picture, 2, 1), (PictureCell{U'A', 15}));
    }
}

TEST(TextPicture, CodePage437TextShowsAsUnicode) {
    auto screen = testing::blankScreen(GraphMode::Ega640x350);
    print(screen, 1, 1, "\xB0\x9C", 7);
    const auto picture = textPicture(screen);
    EXPECT_EQ(at(picture, 1, 1).character, U'\u2591');
    EXPECT_EQ(at(picture, 1, 2).character, U'\u00A3');
    // Three bytes for the shade, two for the pound sign and one for the blank after them make six.
    EXPECT_EQ(pictureText(picture).substr(0, 6), "\u2591\u00A3 ");
}

} // namespace
} // namespace muravel::host::terminal
