/*
 * Tests the drawing canvas against the pixel screen of the PC model: modes, line patterns,
 * clipping, the last point and text cells. The fixture gives each test a freshly reset VGA in
 * 640x350; the test then draws through the canvas functions and compares the set of non-zero
 * pixels, or the canvas state, with the expected one. Screen and canvas state are shared by the
 * whole program, so a test that draws several pictures clears the screen or reopens a mode between
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "graph/Canvas.h"
#include "platform/Font.h"
#include "platform/Pc.h"

using namespace muravel;
using graph::kSolid;
using platform::GraphMode;
using platform::pc;

namespace {

using Pixel = std::pair<int, int>;  // x, y

// Gathers the coordinates of the pixels with a colour other than 0. Comparing whole sets finds
// stray pixels as well as absent ones, but a pixel drawn in colour 0 looks the same as one not
// drawn.
std::set<Pixel> litPixels() {
    std::set<Pixel> lit;
    const auto& s = pc().graphics();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != 0) lit.insert({x, y});
    return lit;
}

// Passes only when the call throws a FatalError with exactly this text. An exception of another
// type is not caught here and fails the running test itself.
void expectIllegalFunctionCall(const std::function<void()>& call, const char* what) {
    try {
        call();
        ADD_FAILURE() << what << ": no error";
    } catch (const platform::FatalError& e) {
        EXPECT_STREQ(e.what(), "Illegal function call") << what;
    }
}

class Canvas : public ::testing::Test {
protected:
    void SetUp() override { open("vga", GraphMode::Ega640x350); }
    // The reset comes first, because the adapter decides whether the mode can be set. The name
    // must be one the profile lookup knows, as its result is dereferenced at once.
    void open(const char* adapter, GraphMode mode) {
        pc().reset(*platform::findAdapterProfile(adapter));
        graph::setScreenMode(mode);
    }
};

TEST_F(Canvas, ModeSwitchSetsTheScreenUpAndRefusesWhatTheAdapterCannotShow) {
    struct Case {
        const char* adapter;
        GraphMode mode;
        bool shown;
        int width, height, textColour;
    };
    for (const Case c : {Case{"vga", GraphMode::Ega640x350, true, 640, 350, 15},
                         Case{"cga", GraphMode::Cga640x200, true, 640, 200, 1},
                         Case{"hercules", GraphMode::Herc720x348, true, 720, 348, 1},
                         Case{"mda", GraphMode::Herc720x348, false, 0, 0, 0},
                         Case{"cga", GraphMode::Ega640x350, false, 0, 0, 0},
                         Case{"ega-mono", GraphMode::Ega640x350, false, 0, 0, 0},
                         Case{"mcga", GraphMode::Ega640x350, false, 0, 0, 0}}) {
        pc().reset(*platform::findAdapterProfile(c.adapter));
        // For a refused mode the sizes in the table are not read, hence their zeros. The refusal
        // must also leave the machine in text mode.
        if (!c.shown) {
            expectIllegalFunctionCall([&] { graph::setScreenMode(c.mode); }, c.adapter);
            EXPECT_FALSE(pc().inGraphicsMode()) << c.adapter;
            continue;
        }
        graph::setScreenMode(c.mode);
        const auto& state = graph::canvasState();
        EXPECT_EQ(pc().graphics().width, c.width);
        EXPECT_EQ(pc().graphics().height, c.height);
        EXPECT_TRUE(litPixels().empty());
        EXPECT_EQ(state.textColour, c.textColour) << c.adapter;
        EXPECT_EQ(state.textRow, 1);
        EXPECT_EQ(state.textColumn, 1);
        EXPECT_EQ(state.clipLeft, 0);
        EXPECT_EQ(state.clipTop, 0);
        // Clip edges are the last pixels inside, so a width of 640 gives 639.
        EXPECT_EQ(state.clipRight, c.width - 1);
        EXPECT_EQ(state.clipBottom, c.height - 1);
    }
    graph::setScreenMode(graph::MenuTextMode{});
    EXPECT_FALSE(pc().inGraphicsMode());
}

TEST_F(Canvas, TextColourIsRefusedInTheTwoColourModesAndOutsideTheSixteenColours) {
    graph::setTextColour(2, 0);
    EXPECT_EQ(graph::canvasState().textColour, 2);
    expectIllegalFunctionCall([] { graph::setTextColour(16, 0); }, "foreground 16");
    expectIllegalFunctionCall([] { graph::setTextColour(3, -1); }, "background -1");
    // The background is not painted into the pixels: it changes what pixel value 0 displays, here
    // palette entry 1.
    graph::setTextColour(3, 1);
    EXPECT_EQ(platform::displayedColour(pc().graphics(), 0), platform::kPcPalette[1]) << "background shows for 0";
    open("cga", GraphMode::Cga640x200);
    expectIllegalFunctionCall([] { graph::setTextColour(2, 0); }, "640x200");
    open("hercules", GraphMode::Herc720x348);
    expectIllegalFunctionCall([] { graph::setTextColour(15, 0); }, "720x348");
}

TEST_F(Canvas, DottedVerticalLineSetsEveryFourthRowFromItsFirstEnd) {
    // 0x8888 is 1000 repeated four times, taken from the highest bit: rows 6, 10, 14 and so on to
    // 282. The next dot would be row 286, past the end at 285.
    graph::drawLine(255, 6, 255, 285, 6, 0x8888);
    std::set<Pixel> expected;
    for (int y = 6; y <= 282; y += 4) expected.insert({255, y});
    EXPECT_EQ(litPixels(), expected);

    // Drawn upwards from its first-given end, the dots start at the bottom.
    graph::clearScreen();
    // One bit in sixteen is set and the line has eleven pixels, so just the pixel where drawing
    // began is lit.
    graph::drawLine(10, 20, 10, 10, 6, 0x8000);
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{10, 20}}));
}

TEST_F(Canvas, StyleMaskRotatesPerPixelAndRestartsWithEveryOperation) {
    // 0x007F: nine pixels left, seven drawn, repeated.
    graph::drawLine(0, 10, 39, 10, 2, 0x007F);
    std::set<Pixel> expected;
    // Within x 0 to 39 the drawn runs are 9 to 15 and 25 to 31; the third would begin at 41.
    for (int x = 0; x <= 39; ++x)
        if (x % 16 >= 9) expected.insert({x, 10});
    EXPECT_EQ(litPixels(), expected);

    graph::clearScreen();
    // Both lines are three pixels long. A mask carried over from the first line would be at its
    // fourth bit, a 0, and leave the second line empty.
    graph::drawLine(0, 0, 2, 0, 15, 0x8000);
    graph::drawLine(0, 1, 2, 1, 15, 0x8000);
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{0, 0}, {0, 1}}));
}

TEST_F(Canvas, LinesRunFromTheEndWithTheSmallerX) {
    // 0x8000 draws the first pixel and every sixteenth after it, so the
    // pixels show where drawing began: the same either way round.
    graph::drawLine(30, 5, 20, 40, 15, 0x8000);
    // The line has 36 pixels, one per row, of which the mask lights numbers 0, 16 and 32. The far
    // end is number 35 and stays dark, so the lit end tells the direction.
    const std::set<Pixel> backwards = litPixels();
    EXPECT_TRUE(backwards.count({20, 40}));
    EXPECT_FALSE(backwards.count({30, 5}));
    graph::clearScreen();
    graph::drawLine(20, 40, 30, 5, 15, 0x8000);
    EXPECT_EQ(litPixels(), backwards);
}

TEST_F(Canvas, BresenhamLinesHaveOnePixelPerStepNearTheTrueLine) {
    struct Case {
        int x1, y1, x2, y2;
    };
    for (const Case c : {Case{0, 0, 17, 5}, Case{3, 40, 9, 2}, Case{100, 100, 60, 130}, Case{5, 5, 5, 5},
                         Case{0, 9, 12, 9}, Case{7, 0, 20, 13}}) {
        graph::clearScreen();
        graph::drawLine(float(c.x1), float(c.y1), float(c.x2), float(c.y2), 15);
        const std::set<Pixel> lit = litPixels();
        const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        // A line has as many pixels as its longer axis has positions: from (0, 0) to (17, 5) that
        // is 18, and 1 for the line whose ends coincide.
        EXPECT_EQ(int(lit.size()), std::max(dx, dy) + 1) << c.x1 << "," << c.y1;
        EXPECT_TRUE(lit.count({c.x1, c.y1}) && lit.count({c.x2, c.y2}));
        std::set<int> steps;
        for (const auto& [x, y] : lit) {
            // Collects positions along the longer axis. For the single point both differences are
            // 0, which is why the slope below divides by 1 when dx is 0; in the other branch dy is
            // greater than dx and so not 0.
            steps.insert(dx >= dy ? x : y);
            // Distance along the minor axis from the ideal line, at most half a pixel.
            const double off = dx >= dy ? std::abs(c.y1 + double(c.y2 - c.y1) * (x - c.x1) / (dx ? c.x2 - c.x1 : 1) - y)
                                        : std::abs(c.x1 + double(c.x2 - c.x1) * (y - c.y1) / (c.y2 - c.y1) - x);
            EXPECT_LE(off, 0.5) << "pixel " << x << "," << y;
        }
        // With as many distinct positions as pixels, no position has two pixels and none is
        // skipped.
        EXPECT_EQ(int(steps.size()), std::max(dx, dy) + 1);
    }
}

// Where the true line passes exactly halfway between two pixels, the line
// stays on the row (or column) it is on and steps at the next pixel, counted
// from the end with the smaller x: the same pixels whichever end is given
// first.
TEST_F(Canvas, ATieInTheLineStaysOnTheCurrentRowOrColumn) {
    struct Case {
        int x1, y1, x2, y2;
        std::set<Pixel> pixels;
    };
    // In the first case the true line is at y 0.5 for x 1 and stays on row 0, reaches row 1 at x
    // 2, is at 1.5 for x 3 and stays, then ends on row 2. The second case gives the same ends
    // reversed and must light the same pixels.
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 4, 4, 2, {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {2, 0, 0, 4, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {2, 0}}},
        {10, 10, 16, 13, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}, {16, 13}}},
    };
    for (const Case& c : cases) {
        graph::clearScreen();
        graph::drawLine(float(c.x1), float(c.y1), float(c.x2), float(c.y2), 15);
        EXPECT_EQ(litPixels(), c.pixels) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(Canvas, LinesOffTheScreenDrawNothingAndRaiseNothing) {
    graph::drawLine(-21, 6, -21, 285, 6, kSolid);
    graph::drawLine(700, -5, 900, 400, 6, kSolid);
    // Coordinates this large do not fit a 16-bit or a pixel loop's practical range, yet the line
    // must simply vanish without an error.
    graph::drawLine(-1e9f, -1e9f, -1e9f, 1e9f, 6, kSolid);
    EXPECT_TRUE(litPixels().empty());
    // Partly off the screen: only what is on it.
    graph::drawLine(-10, 3, 5, 3, 6, kSolid);
    std::set<Pixel> expected;
    for (int x = 0; x <= 5; ++x) expected.insert({x, 3});
    EXPECT_EQ(litPixels(), expected);
}

TEST_F(Canvas, RealCoordinatesRoundHalfToEven) {
    // Ties go to the even neighbour: 2.5 to 2, 3.5 to 4 and 5.5 to 6. The -0.5 becomes 0, which
    // keeps that pixel on the screen.
    graph::setPixel(2.5f, 3.5f, 15);
    graph::setPixel(10.49f, 0.51f, 15);
    graph::setPixel(-0.5f, 5.5f, 15);
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{2, 4}, {10, 1}, {0, 6}}));
}

TEST_F(Canvas, ClipLimitsLinesBoxesAndPixelsAndStartsTheStyleAtItsEdge) {
    graph::setClip(100, 50, 20, 10);  // corners in any order
    const auto& state = graph::canvasState();
    EXPECT_EQ(state.clipLeft, 20);
    EXPECT_EQ(state.clipTop, 10);
    EXPECT_EQ(state.clipRight, 100);
    EXPECT_EQ(state.clipBottom, 50);

    // Cutting leaves x 20 to 35. A mask counted from the given end at x 0 would light x 32 instead
    // of x 20.
    graph::drawLine(0, 30, 35, 30, 15, 0x8000);  // 16 pixels inside the clip
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{20, 30}})) << "cut first, then drawn from the cut end";

    graph::clearScreen();
    // The first two points lie one pixel outside the left and right edges; the other two are
    // opposite corners of the clip.
    graph::setPixel(19, 30, 15);
    graph::setPixel(101, 30, 15);
    graph::setPixel(20, 10, 15);
    graph::setPixel(100, 50, 15);
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{20, 10}, {100, 50}})) << "edges belong to the clip";

    // Written straight into the screen, because setPixel would be stopped by the clip.
    pc().graphics().at(0, 0) = 7;  // outside the clip, clearScreen keeps it
    graph::clearScreen();
    EXPECT_EQ(litPixels(), (std::set<Pixel>{{0, 0}}));

    // Removed by hand for the same reason that clearScreen kept it; otherwise it would show up in
    // the next comparison.
    pc().graphics().at(0, 0) = 0;
    graph::drawBox(0, 0, 639, 349, 12);
    EXPECT_TRUE(litPixels().empty()) << "a box round the clip leaves it untouched";
    // The bottom side, row 60, lies below the clip, so the top and the two uprights remain, cut at
    // row 50. The pixel read at (40, 50) shows that the right upright reaches that edge.
    graph::drawBox(30, 20, 40, 60, 12);
    for (const auto& [x, y] : litPixels()) {
        EXPECT_TRUE(x == 30 || x == 40 || y == 20) << x << "," << y;
        EXPECT_LE(y, 50);
    }
    EXPECT_EQ(graph::readPixel(40, 50), 12);
}

TEST_F(Canvas, ClipRefusals) {
    // Corners may come in any order, but the two must differ in both x and y.
    expectIllegalFunctionCall([] { graph::setClip(10, 10, 10, 20); }, "same x");
    expectIllegalFunctionCall([] { graph::setClip(10, 20, 30, 20); }, "same y");
    expectIllegalFunctionCall([] { graph::setClip(0, 0, 640, 349); }, "beyond the right edge");
    expectIllegalFunctionCall([] { graph::setClip(-1, 0, 639, 349); }, "left of the screen");
    expectIllegalFunctionCall([] { graph::setClip(0, 0, 639, 350); }, "below the screen");
    // The whole screen is the largest clip allowed. The calls without an expectation pass by not
    // throwing.
    graph::setClip(0, 0, 639, 349);
    open("cga", GraphMode::Cga640x200);
    expectIllegalFunctionCall([] { graph::setClip(0, 7, 551, 284); }, "640x200 ends at row 199");
    graph::setClip(0, 7, 551, 162);
}

TEST_F(Canvas, LastPointReferencedFollowsEveryDrawing) {
    graph::setClip(0, 7, 551, 284);
    graph::setPixel(60, 300, 15);  // outside the clip: not drawn, still the last point
    EXPECT_TRUE(litPixels().empty());
    EXPECT_EQ(graph::canvasState().lastX, 60);
    EXPECT_EQ(graph::canvasState().lastY, 300);
    // Runs from the undrawn point (60, 300) up to row 280; rows 285 to 300 are cut away.
    graph::lineFromLastPoint(60, 280, 15);
    std::set<Pixel> expected;
    for (int y = 280; y <= 284; ++y) expected.insert({60, y});
    EXPECT_EQ(litPixels(), expected) << "the line stops at the clip edge";

    // A mask of 0 has no bit to draw, but the last point still moves to the line's second end.
    graph::drawLine(1, 2, 3, 4, 15, 0);
    EXPECT_EQ(graph::canvasState().lastX, 3);
    EXPECT_EQ(graph::canvasState().lastY, 4);
    // For a box the last point is the second corner given.
    graph::drawBox(10, 20, 30, 40, 15);
    EXPECT_EQ(graph::canvasState().lastX, 30);
    EXPECT_EQ(graph::canvasState().lastY, 40);
}

TEST_F(Canvas, TwoColourModesDrawEveryNonZeroColourAsTheForeground) {
    open("cga", GraphMode::Cga640x200);
    graph::setPixel(1, 1, 12);
    graph::setPixel(2, 1, 6);
    graph::setPixel(3, 1, 0);
    EXPECT_EQ(graph::readPixel(1, 1), 1);
    EXPECT_EQ(graph::readPixel(2, 1), 1);
    EXPECT_EQ(graph::readPixel(3, 1), 0);
    // Reading outside the screen answers -1 and raises nothing, unlike drawing in a colour above
    // 15, which is refused even where colours are reduced to two.
    EXPECT_EQ(graph::readPixel(640, 0), -1);
    EXPECT_EQ(graph::readPixel(0, -1), -1);
    expectIllegalFunctionCall([] { graph::setPixel(0, 0, 16); }, "colour 16");
}

// What a text cell must show: the glyph's pixels in the colour, the rest 0.
void expectCell(int row, int column, uint8_t code, uint8_t colour) {
    const auto& s = pc().graphics();
    const auto& font = platform::characterSetOf(s.mode);
    for (int y = 0; y < s.cellHeight; ++y)
        for (int x = 0; x < s.cellWidth; ++x) {
            const int px = (column - 1) * s.cellWidth + x, py = (row - 1) * s.cellHeight + y;
            if (!s.contains(px, py)) continue;
            ASSERT_EQ(s.at(px, py), font.pixel(code, x, y) ? colour : 0)
                << "row " << row << " column " << column << " pixel " << px << "," << py;
        }
}

TEST_F(Canvas, TextRepaintsWholeCellsOverLines) {
    auto& s = pc().graphics();
    // Colour 6 is neither the text colour nor the cell background, so an untouched pixel can be
    // told from a repainted one.
    std::fill(s.pixels.begin(), s.pixels.end(), uint8_t(6));
    graph::setTextColour(3, 0);
    // With cells of 8 by 14 pixels, column 11 begins at x 80 and row 20 at y 266.
    graph::locate(20, 11);
    graph::printText("MURAV", false);
    // The five cells span x 80 to 119 and y 266 to 279; around them nothing changed.
    for (int y = 260; y < 290; ++y)
        for (int x = 70; x < 130; ++x) {
            const bool inside = x >= 80 && x <= 119 && y >= 266 && y <= 279;
            if (!inside) ASSERT_EQ(s.at(x, y), 6) << x << "," << y;
            else ASSERT_TRUE(s.at(x, y) == 0 || s.at(x, y) == 3) << x << "," << y;
        }
    const char* text = "MURAV";
    for (int i = 0; i < 5; ++i) expectCell(20, 11 + i, uint8_t(text[i]), 3);
    EXPECT_EQ(graph::canvasState().textColumn, 16);
    EXPECT_EQ(graph::canvasState().textRow, 20);
}

TEST_F(Canvas, TextCellsRecordWhatWasPrintedAndWhetherALineCrossedIt) {
    graph::locate(2, 68);
    graph::printText("ROOM", true);
    const auto& s = pc().graphics();
    EXPECT_TRUE(s.cell(2, 68).printed);
    EXPECT_EQ(s.cell(2, 68).character, 'R');
    EXPECT_EQ(s.cell(2, 68).colour, 15);
    // The four letters fill columns 68 to 71, so column 72 must still count as unprinted.
    EXPECT_FALSE(s.cell(2, 72).printed);
    // The line is at x 539; column 68 covers x 536 to 543.
    graph::drawLine(67 * 8 + 3, 0, 67 * 8 + 3, 349, 2);  // through column 68
    EXPECT_TRUE(s.cell(2, 68).crossed);
    EXPECT_FALSE(s.cell(2, 69).crossed);
    graph::locate(2, 68);
    graph::printText("R", false);
    EXPECT_FALSE(s.cell(2, 68).crossed) << "printing anew repaints the cell";
    graph::clearScreen();
    EXPECT_FALSE(s.cell(2, 68).printed);
}

TEST_F(Canvas, TextThatDoesNotFitStartsOnTheNextRow) {
    graph::locate(8, 75);
    graph::printText("abcdef", false);  // 6 characters from column 75 end at 80: they fit
    EXPECT_EQ(graph::canvasState().textRow, 8);
    // A full row leaves the position at column 81, one past the end, rather than moving to the
    // next row at once.
    EXPECT_EQ(graph::canvasState().textColumn, 81);
    expectCell(8, 80, 'f', 15);
    graph::printText("", true);
    EXPECT_EQ(graph::canvasState().textRow, 9) << "the new line after column 80 is the next row";

    graph::locate(8, 76);
    graph::printText("-33", false);  // needs 76 to 78
    EXPECT_EQ(pc().graphics().cell(8, 76).character, '-');
    graph::locate(8, 79);
    graph::printText("-33", true);  // 79 to 81 does not fit: row 9, column 1
    EXPECT_EQ(pc().graphics().cell(9, 1).character, '-');
    EXPECT_EQ(pc().graphics().cell(9, 3).character, '3');
    EXPECT_EQ(graph::canvasState().textRow, 10);
    EXPECT_EQ(graph::canvasState().textColumn, 1);

    // From column 1 a long text is not moved; it runs on at the next row.
    std::string longText(85, 'x');
    // Index 80 is the 81st character, the first one beyond a full row, so it opens row 13. The
    // remaining four follow it, and the position ends at column 6.
    longText[80] = 'y';
    graph::locate(12, 1);
    graph::printText(longText, false);
    EXPECT_EQ(pc().graphics().cell(13, 1).character, 'y');
    EXPECT_EQ(graph::canvasState().textColumn, 6);

    graph::printText("", true);
    EXPECT_EQ(graph::canvasState().textRow, 14);
    EXPECT_EQ(graph::canvasState().textColumn, 1);
    // Positions are refused outside 25 rows and 80 columns.
    expectIllegalFunctionCall([] { graph::locate(26, 1); }, "row 26");
    expectIllegalFunctionCall([] { graph::locate(1, 81); }, "column 81");
}

TEST_F(Canvas, NewLineOnTheLastRowScrollsUpOneTextRow) {
    // There is no row 26 to go to, so the picture moves up instead: the letter ends on row 24 and
    // the position stays on row 25.
    graph::locate(25, 1);
    graph::printText("Z", true);
    EXPECT_EQ(graph::canvasState().textRow, 25);
    EXPECT_EQ(pc().graphics().cell(24, 1).character, 'Z');
    EXPECT_FALSE(pc().graphics().cell(25, 1).printed);
    expectCell(24, 1, 'Z', 15);
    // The pixels of the freed row must be cleared too, not just its cell record.
    expectCell(25, 1, ' ', 15);
}

TEST_F(Canvas, HerculesCellsAreNinePixelsWideAndTheLastRowIsCut) {
    open("hercules", GraphMode::Herc720x348);
    graph::locate(25, 80);
    graph::printText("\xDB", false);  // full block: columns 711 to 719, rows 336 to 347
    // Row 25 begins at y 336 and would need 14 pixel rows, but the screen ends at y 347, so 12 of
    // them are visible.
    std::set<Pixel> expected;
    for (int y = 336; y < 348; ++y)
        for (int x = 711; x < 720; ++x) expected.insert({x, y});
    EXPECT_EQ(litPixels(), expected);
}

TEST_F(Canvas, FollowsThePcWhenItIsResetBehindItsBack) {
    graph::setClip(0, 7, 551, 284);
    // The canvas is not told of this reset or of the mode set below; it has to notice both by
    // itself.
    pc().reset(*platform::findAdapterProfile("cga"));
    graph::drawLine(0, 0, 639, 349, 15);  // text mode now: nothing to draw on
    EXPECT_EQ(graph::readPixel(0, 0), -1);
    ASSERT_TRUE(pc().setGraphicsMode(GraphMode::Cga640x200));
    // The clip set at the start would have cut this line to x 0 to 551, which is 552 pixels.
    graph::drawLine(0, 199, 639, 199, 15);
    EXPECT_EQ(litPixels().size(), 640u) << "the clip of the old mode is gone";
}

} // namespace
