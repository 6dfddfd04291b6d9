/*
 * Checks the complete graph page, lines and text, against written-out pixel positions and text
 * rows for several adapters. A test starts a fresh run for an adapter, opens the graph screen with
 * some room settings and inspects the result on the PC model. The screen is compared in two parts:
 * lineDifferences checks pixels outside printed text cells against a picture painted from the
 * table, and expectGlyphsIntact checks the printed cells. The remaining tests cover scale values,
 * labels, colours, refused adapters and the state of the menu page when the switch fails.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "graph/Canvas.h"
#include "graph/GraphLabels.h"
#include "graph/GraphScreen.h"
#include "platform/Font.h"
#include "platform/Pc.h"
#include "shell/MainMenu.h"
#include "shell/RoomSettings.h"
#include "support/FreshRun.h"

using namespace muravel;
using platform::GraphMode;
using platform::pc;

namespace {

// The resulting pixel positions of the graph frame, one table per mode,
// written out as the layout gives them rather than computed.
struct FrameTable {
    const char* adapter;
    GraphMode mode;
    // Index 0 to 8 is the first range and 9 to 18 the second. The 100 Hz line ends one and begins
    // the other, so its position stands twice.
    std::vector<int> verticalX;  // 20 to 100 Hz, then 100 to 1000 Hz
    int verticalTop, verticalBottom;
    std::vector<int> horizontalY;
    int horizontalLeft, horizontalRight;
    // Two boxes share top and bottom: one from x 0 to innerRight, the other from x 62 to
    // outerRight.
    int frameTop, frameBottom, innerRight, outerRight;
    int clipLeft, clipTop, clipRight, clipBottom;
    bool dotted;
    uint8_t gridColour, frameColour;
};

const std::vector<FrameTable>& frameTables() {
    // The positions agree with the scales tested further down: on the Hercules, 62 times 1.125 is
    // 69.75, thus 70, and on the CGA, 285 times 0.57 is 162.45, thus 162. The horizontals start at
    // 62 in all three tables, also where the verticals are stretched.
    static const std::vector<FrameTable> tables{
        {"vga", GraphMode::Ega640x350,
         {62, 111, 145, 172, 194, 213, 229, 243, 255, 255, 338, 387, 421, 448, 470, 489, 505, 519, 531},
         6, 285, {6, 34, 62, 90, 118, 146, 174, 202, 230, 258}, 62, 530,
         6, 285, 531, 635, 0, 7, 551, 284, false, 6, 12},
        {"cga", GraphMode::Cga640x200,
         {62, 111, 145, 172, 194, 213, 229, 243, 255, 255, 338, 387, 421, 448, 470, 489, 505, 519, 531},
         3, 162, {3, 19, 35, 51, 67, 83, 99, 115, 131, 146}, 62, 530,
         3, 162, 531, 635, 0, 7, 551, 162, true, 1, 1},
        {"hercules", GraphMode::Herc720x348,
         {70, 125, 164, 194, 218, 239, 257, 273, 287, 287, 380, 435, 474, 504, 529, 550, 568, 584, 598},
         6, 285, {6, 34, 62, 90, 118, 146, 174, 202, 230, 258}, 62, 596,
         6, 285, 597, 714, 0, 7, 551, 284, true, 1, 1},
    };
    return tables;
}

// The picture the table describes, painted in the order the graph screen
// draws: the grid (per line: the two verticals, then the horizontal), the
// three reference lines of the 16-colour mode, then the two frame boxes.
// Dotted lines set their first pixel and every fourth after it.
std::vector<uint8_t> expectedLines(const FrameTable& t, int width, int height) {
    // Rows lie one after another, so pixel (x, y) is at y times width plus x.
    std::vector<uint8_t> px(size_t(width) * size_t(height), 0);
    // Ignores points off the screen, which the line at x -1 relies on. A later call overwrites an
    // earlier one, so the painting order below decides the colour where lines meet.
    auto set = [&](int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * size_t(width) + size_t(x)] = c;
    };
    const int step = t.dotted ? 4 : 1;
    // Round 0 paints x -1 and entry 9, round 9 paints entries 8 and 18; between them the ten
    // rounds use all nineteen positions.
    for (size_t i = 0; i < 10; ++i) {
        const int lowX = i == 0 ? -1 : t.verticalX[i - 1];  // the 10 Hz line lies off the screen
        const int highX = t.verticalX[9 + i];
        for (const int x : {lowX, highX})
            for (int y = t.verticalTop; y <= t.verticalBottom; y += step) set(x, y, t.gridColour);
        for (int x = t.horizontalLeft; x <= t.horizontalRight; x += step) set(x, t.horizontalY[i], t.gridColour);
    }
    if (t.mode == GraphMode::Ega640x350) {
        for (int x = 62; x <= 530; ++x) {
            // The two outer reference lines are broken, nine pixels left and seven drawn: x 71 to
            // 77 first, then the same every 16 pixels. The middle line is solid.
            if ((x - 62) % 16 >= 9) set(x, 100, 2), set(x, 136, 2);
            set(x, 118, 3);
        }
    }
    // Painted last, because the frame covers grid lines: in the 640x350 table the top horizontal
    // is on row 6 like the frame, and the verticals at 62 and 531 lie under its sides.
    for (const auto& [left, right] : {std::pair{0, t.innerRight}, std::pair{62, t.outerRight}}) {
        for (int x = left; x <= right; ++x) set(x, t.frameTop, t.frameColour), set(x, t.frameBottom, t.frameColour);
        for (int y = t.frameTop; y <= t.frameBottom; ++y) set(left, y, t.frameColour), set(right, y, t.frameColour);
    }
    return px;
}

// Compares the screen with the expected lines everywhere outside the text
// cells printed on it; lists the first differences.
std::string lineDifferences(const std::vector<uint8_t>& expected) {
    const auto& s = pc().graphics();
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Finds the text cell a pixel belongs to: with cells of 8 by 14, pixel (539, 20) is in
            // row 2, column 68.
            const int row = y / s.cellHeight + 1, column = x / s.cellWidth + 1;
            if (row <= 25 && s.cell(row, column).printed) continue;
            const uint8_t want = expected[size_t(y) * size_t(s.width) + size_t(x)];
            // The count goes on after twenty differences so that the total is right, while just
            // the first twenty are listed. An empty result means that the pictures agree.
            if (s.at(x, y) != want && count++ < 20)
                out << "(" << x << "," << y << ") is " << int(s.at(x, y)) << ", should be " << int(want) << "\n";
        }
    if (count > 20) out << "... " << count << " pixels differ\n";
    return out.str();
}

// The characters printed on one text row, blanks where nothing was printed.
std::string rowText(int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
        const auto& cell = pc().graphics().cell(row, column);
        text += cell.printed ? char(cell.character) : ' ';
    }
    // Trailing blanks are cut, so this text cannot show whether blanks at the end were printed;
    // tests that care look at the cell's printed flag.
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// Every printed cell shows its glyph in its colour, all else colour 0.
void expectGlyphsIntact() {
    const auto& s = pc().graphics();
    const auto& font = platform::characterSetOf(s.mode);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const auto& cell = s.cell(row, column);
            // Cells without text are left to the line comparison. In a printed cell even the
            // glyph's background must be 0, so a line drawn across a label afterwards is found
            // here.
            if (!cell.printed) continue;
            for (int y = 0; y < s.cellHeight; ++y)
                for (int x = 0; x < s.cellWidth; ++x) {
                    const int px = (column - 1) * s.cellWidth + x, py = (row - 1) * s.cellHeight + y;
                    // On the Hercules the cells of row 25 reach below the last pixel row.
                    if (!s.contains(px, py)) continue;
                    ASSERT_EQ(s.at(px, py), font.pixel(cell.character, x, y) ? cell.colour : 0)
                        << "cell " << row << "," << column << " pixel " << px << "," << py;
                }
        }
}

// Starts from a fresh run each time, so nothing from the adapter tested before carries over.
void openGraphFor(const char* adapter, const shell::RoomSettings& settings = {}) {
    muravel::testing::startFreshRun(*platform::findAdapterProfile(adapter));
    graph::openGraphScreen(shell::legendValues(settings));
}

TEST(GraphScreen, FrameGridAndReferenceLinesMatchTheTableInEveryMode) {
    for (const FrameTable& t : frameTables()) {
        SCOPED_TRACE(t.adapter);
        openGraphFor(t.adapter);
        ASSERT_TRUE(pc().inGraphicsMode());
        const auto& s = pc().graphics();
        // The graph screen picks the mode itself. A wrong one ends the test here, since a
        // comparison with another mode's table would mean nothing.
        ASSERT_EQ(s.mode, t.mode);
        EXPECT_EQ(lineDifferences(expectedLines(t, s.width, s.height)), "");
        expectGlyphsIntact();

        const auto& state = graph::canvasState();
        EXPECT_EQ(state.clipLeft, t.clipLeft);
        EXPECT_EQ(state.clipTop, t.clipTop);
        EXPECT_EQ(state.clipRight, t.clipRight);
        EXPECT_EQ(state.clipBottom, t.clipBottom);
    }
}

TEST(GraphScreen, ScaleValuesPerMode) {
    struct Case {
        const char* adapter;
        float xScale, yScale;
        int frameTop;
        // The style is a 16-bit mask held as a signed number: -1 is 0xFFFF, a solid line, and
        // -30584 is 0x8888, one pixel in four.
        float gridStyle, gridYOffset;
        int gridColour;
    };
    for (const Case c : {Case{"vga", 1.0f, 1.0f, 6, -1.0f, 0.0f, 6}, Case{"ega", 1.0f, 1.0f, 6, -1.0f, 0.0f, 6},
                         Case{"cga", 1.0f, 0.57f, 3, -30584.0f, 2.0f, 6},
                         Case{"hercules", 1.125f, 1.0f, 6, -30584.0f, 0.0f, 15}}) {
        openGraphFor(c.adapter);
        const graph::GraphScale& scale = graph::graphScale();
        EXPECT_EQ(scale.xScale, c.xScale) << c.adapter;
        EXPECT_EQ(scale.yScale, c.yScale) << c.adapter;
        EXPECT_EQ(scale.frameTop, c.frameTop) << c.adapter;
        EXPECT_EQ(scale.gridStyle, c.gridStyle) << c.adapter;
        EXPECT_EQ(scale.gridYOffset, c.gridYOffset) << c.adapter;
        // This is the colour asked for, not the one seen: the two-colour modes get 6 and 15 here
        // and show both as 1, as the frame tables have it.
        EXPECT_EQ(scale.gridColour, c.gridColour) << c.adapter;
    }
}

TEST(GraphScreen, AdaptersWithoutTheirModeEndWithIllegalFunctionCall) {
    // A plain monochrome adapter gets the Hercules page; the EGA on a
    // monochrome display and the MCGA get the 16-colour mode all the same.
    for (const char* adapter : {"mda", "ega-mono", "mcga", "mcga-mono", "vga-mono"}) {
        try {
            // The failure must come out of opening the page. If it opens, the line after this one
            // records the failure and the loop goes on with the next adapter.
            openGraphFor(adapter);
            ADD_FAILURE() << adapter << " opened a graph";
        } catch (const platform::FatalError& e) {
            EXPECT_STREQ(e.what(), "Illegal function call") << adapter;
        }
    }
}

TEST(GraphScreen, LabelsAndLegendOfTheDefaultSettings) {
    // The text is the same in all three modes, although cell sizes and line positions differ.
    for (const char* adapter : {"vga", "cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        openGraphFor(adapter);
        EXPECT_EQ(rowText(2), std::string(67, ' ') + "ROOM HEIGHT");
        // Level labels are two text rows apart, which is 28 pixels at 14 per row, the spacing of
        // the horizontals in the 640x350 table. Row 3 covers y 28 to 41, around the line at y 34.
        EXPECT_EQ(rowText(3), "   15");
        EXPECT_EQ(rowText(4), std::string(70, ' ') + " 108");
        EXPECT_EQ(rowText(5), "   10");
        EXPECT_EQ(rowText(6), std::string(68, ' ') + "SPEAKER TO");
        EXPECT_EQ(rowText(7), "   5" + std::string(63, ' ') + "Floor   Ceil");
        // The second number is the room height less the floor distance: 108 - 33 = 75.
        EXPECT_EQ(rowText(8), std::string(68, ' ') + "33C    75");
        EXPECT_EQ(rowText(9), "   0");
        EXPECT_EQ(rowText(10), std::string(69, ' ') + "SPK-SIDE");
        EXPECT_EQ(rowText(11), "  -5");
        EXPECT_EQ(rowText(12), std::string(71, ' ') + "45");
        EXPECT_EQ(rowText(13), "  -10");
        EXPECT_EQ(rowText(14), std::string(69, ' ') + "SPK-REAR");
        EXPECT_EQ(rowText(15), "  -15");
        EXPECT_EQ(rowText(16), std::string(71, ' ') + "55D");
        EXPECT_EQ(rowText(17), "  -20");
        EXPECT_EQ(rowText(18), std::string(67, ' ') + "SPK-LISTENER");
        EXPECT_EQ(rowText(19), "  -25");
        EXPECT_EQ(rowText(20), std::string(10, ' ') + "MURAVEL" + std::string(53, ' ') + " 120");
        EXPECT_EQ(rowText(21), "");
        // The 20 stands in columns 8 and 9, x 56 to 71 in the 640x350 mode, around the vertical at
        // x 62.
        EXPECT_EQ(rowText(22), "       20            50        100                                1K");
        EXPECT_EQ(rowText(23), "");
        EXPECT_EQ(rowText(24), "<M>enu               <P>rint");
        EXPECT_EQ(rowText(25), "");
        // Rows expected to be empty show that no label strayed or wrapped onto them.
        EXPECT_EQ(rowText(1), "");
        // The printed blanks belong to the labels: " 108 " covers 71 to 75.
        EXPECT_TRUE(pc().graphics().cell(4, 75).printed);
        EXPECT_FALSE(pc().graphics().cell(4, 76).printed);
    }
}

TEST(GraphScreen, TextColoursInTheSixteenColourModeAndTheForegroundElsewhere) {
    openGraphFor("vga");
    const auto& s = pc().graphics();
    EXPECT_EQ(s.cell(22, 8).colour, 2) << "frequency labels green";
    EXPECT_EQ(s.cell(3, 4).colour, 2) << "level labels green";
    EXPECT_EQ(s.cell(20, 11).colour, 3) << "caption cyan";
    EXPECT_EQ(s.cell(24, 1).colour, 3) << "key hint cyan";
    EXPECT_EQ(s.cell(2, 68).colour, 3) << "legend headings cyan";
    EXPECT_EQ(s.cell(4, 72).colour, 12) << "legend values light red";
    EXPECT_EQ(s.cell(8, 69).colour, 12);
    EXPECT_EQ(s.background, 0);
    openGraphFor("hercules");
    // Goes through every cell of the page, as the two-colour mode has no other foreground than 1,
    // whatever colour the label asks for.
    for (const auto& cell : pc().graphics().textCells)
        if (cell.printed) {
            EXPECT_EQ(cell.colour, 1);
        }
}

TEST(GraphScreen, LegendEdgeCases) {
    struct Case {
        const char* what;
        int16_t roomHeight, floorDistance;
        const char* floorEntry;
        std::string row4, row8, row9;
    };
    const std::string legend(68, ' ');
    for (const Case& c : {
             // The ceiling value is always height less floor distance, so a height of 0 gives 0 -
             // 33 = -33. The floor entry begins at column 69. Six characters, four blanks and two
             // digits end exactly at column 80; a third digit would need column 81, and the number
             // goes to the next row.
             Case{"sloped ceiling", 0, 33, "33C", std::string(70, ' ') + " 0", legend + "33C    -33", "   0"},
             Case{"two-character floor entry", 108, 40, "40", std::string(70, ' ') + " 108", legend + "40    68",
                  "   0"},
             Case{"trailing blanks of the field", 108, 40, "40    ", std::string(70, ' ') + " 108",
                  legend + "40    68", "   0"},
             Case{"six characters and a three-digit ceiling: it moves to row 9", 120, 12, "12.00C",
                  std::string(70, ' ') + " 120", legend + "12.00C", "1080"},
             Case{"six characters and a two-digit ceiling still fit", 108, 12, "12.00C",
                  std::string(70, ' ') + " 108", legend + "12.00C    96", "   0"},
         }) {
        SCOPED_TRACE(c.what);
        shell::RoomSettings settings;
        settings.roomHeight = c.roomHeight;
        settings.floorDistance = c.floorDistance;
        settings.floorEntry = c.floorEntry;
        openGraphFor("vga", settings);
        EXPECT_EQ(rowText(4), c.row4);
        EXPECT_EQ(rowText(8), c.row8);
        // Row 9 holds the level label 0 in columns 3 to 5; a ceiling moved
        // there is written from column 1 over the label's blank.
        EXPECT_EQ(rowText(9), c.row9);
        expectGlyphsIntact();
    }
    // Side and rear entries are printed as they are, blanks included.
    shell::RoomSettings settings;
    // The entry starts at column 72, so its own leading blank pushes the digits to column 73.
    settings.sideEntry = " 45";
    // Six characters from column 72 end at column 77, the cell checked below.
    settings.rearEntry = "55D   ";
    openGraphFor("vga", settings);
    EXPECT_EQ(rowText(12), std::string(71, ' ') + " 45");
    EXPECT_TRUE(pc().graphics().cell(16, 77).printed) << "the rear entry's blanks are printed";
}

TEST(GraphScreen, LabelNumberForm) {
    // A blank stands where a negative number has its minus sign, and a blank follows in either
    // case.
    EXPECT_EQ(graph::labelNumber(108), " 108 ");
    EXPECT_EQ(graph::labelNumber(0), " 0 ");
    EXPECT_EQ(graph::labelNumber(-25), "-25 ");
    // The smallest 16-bit value has no positive counterpart in 16 bits, so a form that negated it
    // in that width would go wrong here.
    EXPECT_EQ(graph::labelNumber(-32768), "-32768 ");
}

TEST(GraphScreen, TheMenuGoesBlackBeforeTheModeSwitch) {
    // On an adapter without the mode the switch fails, so the text screen
    // the program left behind shows what was done before it.
    muravel::testing::startFreshRun(*platform::findAdapterProfile("mda"));
    // Fills the text page first; on an empty page the check below could not show that anything was
    // wiped.
    shell::drawMenuScreen();
    // The exception comes from the mode switch, so the text page stays as the steps before it left
    // it.
    EXPECT_THROW(graph::openGraphScreen(shell::legendValues(shell::roomSettings())), platform::FatalError);
    const uint16_t segment = pc().textSegment();
    // A cell is two bytes, the character and then its attribute. The loop expects blanks with
    // attribute 0, black on black, in all 2000 cells.
    for (uint16_t cell = 0; cell < 80 * 25; ++cell) {
        ASSERT_EQ(pc().peek(segment, uint16_t(cell * 2)), ' ') << "cell " << cell;
        ASSERT_EQ(pc().peek(segment, uint16_t(cell * 2 + 1)), 0x00) << "cell " << cell;
    }
}

} // namespace
