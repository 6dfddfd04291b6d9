/*
 * Checks scaleImage() and canvasImage() on small hand-made images and on whole sample screens. The
 * main demand is that thin lines survive: lineRuns() counts the separate lines before and after
 * scaling, and the counts must agree. Other tests fix exact pixels, for the choice between
 * colours, for growth and for two-colour modes.
 */
#include "host/terminal/PictureScaling.h"

#include <gtest/gtest.h>

#include "host/terminal/PictureFixtures.h"

namespace muravel::host::terminal {
namespace {

using platform::GraphMode;

IndexedImage image(int width, int height) { return {width, height, std::vector<uint8_t>(size_t(width * height))}; }

// Rows (or columns) holding any non-zero pixel, counted as runs: the number
// of separate lines one can see.
int lineRuns(const IndexedImage& im, bool rows) {
    // Neighbouring lit rows count as one run, so a line that grows thicker still counts once,
    // while two lines that merge lower the count.
    int runs = 0;
    bool inRun = false;
    const int n = rows ? im.height : im.width;
    for (int i = 0; i < n; ++i) {
        bool lit = false;
        for (int j = 0; j < (rows ? im.width : im.height) && !lit; ++j) lit = rows ? im.at(j, i) : im.at(i, j);
        if (lit && !inRun) ++runs;
        inRun = lit;
    }
    return runs;
}

TEST(PictureScaling, ShrinkingKeepsEveryOnePixelLine) {
    // Lines three pixels apart, shrunk as xterm's 6x13 font asks (640x350 to 480x325).
    auto source = image(640, 350);
    for (int y = 1; y < 350; y += 3)
        for (int x = 0; x < 640; x += 7) source.pixels[size_t(y * 640 + x)] = 6;  // dotted, even
    const auto rowsShrunk = scaleImage(source, 480, 325);
    EXPECT_EQ(lineRuns(rowsShrunk, true), lineRuns(source, true));
    auto columns = image(640, 350);
    // Lit pixels in a single row are enough, since lineRuns() asks only whether a column holds
    // one. Shrinking by 480 / 640 brings the spacing from 3 to 2.25 columns, which still leaves a
    // gap between lines.
    for (int x = 2; x < 640; x += 3) columns.pixels[size_t(100 * 640 + x)] = 2;
    const auto columnsShrunk = scaleImage(columns, 480, 325);
    EXPECT_EQ(lineRuns(columnsShrunk, false), lineRuns(columns, false));
}

TEST(PictureScaling, WhereLinesMeetTheHigherColourNumberWins) {
    auto source = image(4, 1);
    // Each output pixel covers two source pixels: 6 and 15 give 15, 12 and 0 give 12.
    source.pixels = {6, 15, 12, 0};
    const auto shrunk = scaleImage(source, 2, 1);
    EXPECT_EQ(shrunk.pixels, (std::vector<uint8_t>{15, 12}));
}

TEST(PictureScaling, GrowingRepeatsPixelsAndKeepsTheTextRowsOnTheCellRows) {
    auto source = image(2, 2);
    source.pixels = {1, 2, 3, 4};
    EXPECT_EQ(scaleImage(source, 4, 4).pixels, (std::vector<uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

    // 640x350 to 80x25 cells of 10x20: text row r of the canvas fills terminal row r.
    const auto screen = testing::sampleScreen(GraphMode::Ega640x350);
    // Canvas cells are 8x14 and terminal cells 10x20, so the top left pixel of each must agree:
    // row 2, column 3 compares output (30, 40) with canvas (24, 28).
    const auto grown = scaleImage(canvasImage(screen), 800, 500);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            EXPECT_EQ(grown.at(column * 10, row * 20), screen.at(column * 8, row * 14));
    EXPECT_EQ(lineRuns(grown, true), lineRuns(canvasImage(screen), true));
}

TEST(PictureScaling, TheSameSizeIsTheCanvasItself) {
    const auto screen = testing::sampleScreen(GraphMode::Ega640x350);
    EXPECT_EQ(scaleImage(canvasImage(screen), 640, 350).pixels, screen.pixels);
}

TEST(PictureScaling, TwoColourModesShowEveryNonZeroNumberAsTheForeground) {
    auto screen = testing::blankScreen(GraphMode::Cga640x200);
    screen.at(1, 1) = 6;
    screen.at(2, 1) = 15;
    const auto im = canvasImage(screen);
    EXPECT_EQ(im.at(1, 1), 1);
    EXPECT_EQ(im.at(2, 1), 1);
    EXPECT_EQ(im.at(3, 1), 0);
    EXPECT_EQ(platform::paletteOf(screen), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(platform::paletteOf(testing::blankScreen(GraphMode::Ega640x350)).size(), 16u);
}

} // namespace
} // namespace muravel::host::terminal
