#ifdef MURAVEL_HAVE_WINDOW
#include <gtest/gtest.h>

#include <vector>

#include "host/window/Picture.h"
#include "host/window/ScreenImage.h"

using namespace muravel;
using namespace muravel::host::window;
using platform::TextCell;

namespace {

constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kYellow = 0xFFFF55, kWhite = 0xFFFFFF;
constexpr uint32_t kLightGrey = 0xAAAAAA;

// A character generator of a few shapes that show where each pixel lands:
// DBh is a solid block, 'L' a left bar with a bottom line, 0xB3 a one-pixel
// column at the right edge of the cell; everything else is blank.
class TinyGlyphs : public GlyphSource {
public:
    TinyGlyphs(int width, int height) : width_(width), height_(height) {}
    int cellWidth() const override { return width_; }
    int cellHeight() const override { return height_; }
    uint16_t row(uint8_t code, int y) const override {
        const uint16_t all = uint16_t((1u << width_) - 1);
        if (code == 0xDB) return all;
        if (code == 'L') return y == height_ - 1 ? all : uint16_t(1u << (width_ - 1));
        if (code == 0xB3) return 1;
        return 0;
    }

private:
    int width_, height_;
};

std::vector<TextCell> blankScreen() { return std::vector<TextCell>(80 * 25, TextCell{0x20, 0x07}); }
TextCell& cellAt(std::vector<TextCell>& cells, int row, int column) { return cells[size_t(row * 80 + column)]; }

TEST(TextRenderer, CellsBecomeGlyphsInTheirColours) {
    auto cells = blankScreen();
    cellAt(cells, 1, 2) = {'L', 0x1E};   // yellow on blue
    cellAt(cells, 24, 79) = {0xDB, 0x4F};  // white block on red, bottom right
    const TinyGlyphs glyphs(8, 16);
    ScreenImage image;
    renderText(cells, glyphs, image);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    // The cell of row 1, column 2 spans x 16..23, y 16..31.
    EXPECT_EQ(image.at(16, 16), kYellow);   // the bar
    EXPECT_EQ(image.at(17, 16), kBlue);     // background beside it
    EXPECT_EQ(image.at(23, 30), kBlue);
    EXPECT_EQ(image.at(23, 31), kYellow);   // the bottom line, to the cell's last pixel
    EXPECT_EQ(image.at(24, 31), kBlack);    // the next cell is blank on black
    EXPECT_EQ(image.at(15, 16), kBlack);
    EXPECT_EQ(image.at(632, 384), kWhite);
    EXPECT_EQ(image.at(639, 399), kWhite);
    EXPECT_EQ(image.at(0, 0), kBlack);
}

TEST(TextRenderer, BlinkBitIsNotABrightBackground) {
    auto cells = blankScreen();
    cellAt(cells, 0, 0) = {0x20, 0x9F};  // blink, blue background, white
    const TinyGlyphs glyphs(8, 16);
    ScreenImage image;
    renderText(cells, glyphs, image);
    EXPECT_EQ(image.at(3, 3), kBlue);
}

TEST(TextRenderer, NineDotCellsShowTheGlyphsNinthColumn) {
    auto cells = blankScreen();
    cellAt(cells, 0, 0) = {0xB3, 0x07};
    cellAt(cells, 0, 1) = {0xDB, 0x07};
    const TinyGlyphs glyphs(9, 16);
    ScreenImage image;
    renderText(cells, glyphs, image);
    ASSERT_EQ(image.width, 720);
    EXPECT_EQ(image.at(8, 5), kLightGrey);  // the ninth pixel of cell 0
    EXPECT_EQ(image.at(7, 5), kBlack);
    for (int x = 9; x < 18; ++x) EXPECT_EQ(image.at(x, 5), kLightGrey) << x;
    EXPECT_EQ(image.at(18, 5), kBlack);
}

struct CursorCase {
    uint8_t start, end;
    int adapterCell;
    CursorLines expected;
};

TEST(Cursor, BiosShapesScaledToTheSixteenLineCell) {
    const CursorCase cases[] = {
        {6, 7, 8, {true, 12, 15}},     // colour overwrite: the underline
        {3, 7, 8, {true, 6, 15}},      // colour insert: the lower half
        {12, 13, 14, {true, 13, 15}},  // monochrome overwrite
        {6, 13, 14, {true, 6, 15}},    // monochrome insert
        {11, 12, 14, {true, 12, 13}},  // the monochrome BIOS's own shape
        {0, 7, 8, {true, 0, 15}},      // a full block
        {0, 31, 8, {true, 0, 15}},     // an end below the cell stops at its bottom
        {0x26, 7, 8, {}},              // bit 5 hides it
        {7, 6, 8, {}},                 // end above start
        {9, 12, 8, {}},                // starts below the cell
    };
    for (const auto& c : cases) {
        const auto got = cursorLines(c.start, c.end, c.adapterCell, 16);
        EXPECT_EQ(got.visible, c.expected.visible) << int(c.start) << "," << int(c.end);
        if (!got.visible || !c.expected.visible) continue;
        EXPECT_EQ(got.first, c.expected.first) << int(c.start) << "," << int(c.end);
        EXPECT_EQ(got.last, c.expected.last) << int(c.start) << "," << int(c.end);
    }
}

TEST(Cursor, DrawnInTheCellsForegroundAndGoneWhenTheCellIsDrawnAgain) {
    auto cells = blankScreen();
    cellAt(cells, 4, 31) = {0x20, 0x4E};  // yellow on red
    const TinyGlyphs glyphs(8, 16);
    ScreenImage image;
    renderText(cells, glyphs, image);
    drawCursor(cells, glyphs, 4, 31, cursorLines(6, 7, 8, 16), image);
    const int x = 31 * 8, y = 4 * 16;
    EXPECT_EQ(image.at(x, y + 11), kRed);
    for (int line = 12; line < 16; ++line) {
        EXPECT_EQ(image.at(x, y + line), kYellow) << line;
        EXPECT_EQ(image.at(x + 7, y + line), kYellow) << line;
    }
    EXPECT_EQ(image.at(x + 8, y + 15), kBlack);  // not into the next cell
    renderCell(cells, glyphs, 4, 31, image);
    EXPECT_EQ(image.at(x, y + 15), kRed);
    // Off the screen or hidden: nothing is drawn.
    const auto before = image.pixels;
    drawCursor(cells, glyphs, 25, 0, cursorLines(6, 7, 8, 16), image);
    drawCursor(cells, glyphs, 0, 0, cursorLines(0x20, 7, 8, 16), image);
    EXPECT_EQ(image.pixels, before);
}

TEST(GraphicsRenderer, PixelsInTheirPalette) {
    platform::PixelScreen ega;
    ega.width = 4;
    ega.height = 2;
    ega.colourCount = 16;
    ega.pixels = {0, 2, 12, 15, 4, 6, 3, 1};
    ScreenImage image;
    renderGraphics(ega, image);
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{kBlack, 0x00AA00, 0xFF5555, kWhite, kRed, 0xAA5500, 0x00AAAA,
                                                    kBlue}));
    platform::PixelScreen cga = ega;
    cga.colourCount = 2;
    renderGraphics(cga, image);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{kBlack, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite}));
}

TEST(Picture, FourByThreeCentred) {
    EXPECT_EQ(pictureRect(960, 720), (PictureRect{0, 0, 960, 720}));
    EXPECT_EQ(pictureRect(1920, 1080), (PictureRect{240, 0, 1440, 1080}));
    EXPECT_EQ(pictureRect(800, 800), (PictureRect{0, 100, 800, 600}));
    EXPECT_EQ(pictureRect(0, 600), (PictureRect{}));
}

TEST(Picture, FirstWindowSizeFitsTheDesktop) {
    int w = 0, h = 0;
    initialWindowSize(1920, 1080, w, h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    initialWindowSize(1024, 768, w, h);
    EXPECT_EQ(w, 921);
    EXPECT_EQ(h, 690);
    initialWindowSize(0, 0, w, h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
}

} // namespace
#endif
