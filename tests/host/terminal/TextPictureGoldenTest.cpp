/*
 * Compares the program's default graph, reduced to 25 rows of 80 characters and colours, with a
 * stored picture. defaultGraph() runs the program on a scripted key and takes the picture while
 * the program waits for the next one. row() and colourRow() then turn one screen row into UTF-8
 * text and into hexadecimal digits, the form in which the two tables hold it. The second test
 * repeats the run for three adapters and checks only the labels and the legend.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/script/ScriptFrontend.h"
#include "host/terminal/TextPicture.h"
#include "platform/AdapterProfile.h"
#include "platform/CodePage437.h"
#include "platform/Keys.h"

namespace muravel::host::terminal {
namespace {

// The graph screen that key 7 shows with the starting settings, in the mode
// of an adapter, as the program leaves it at the graph's key wait.
TextPicture defaultGraph(const char* adapter) {
    ScriptFrontend frontend({platform::asciiKey('7')});
    // Value-initialised, so a run that never reaches the graph still returns a defined picture
    // next to the reported failure.
    TextPicture picture{};
    bool seen = false;
    // The callback holds references to the locals above, so they must live until runScripted() has
    // returned.
    frontend.onWait = [&](const platform::Pc& pc) {
        // Waits in text mode, such as the menu's, are passed over. If the program waits more than
        // once on the graph, the last picture is the one kept.
        if (!pc.inGraphicsMode()) return;
        picture = textPicture(pc.graphics());
        seen = true;
    };
    // The result is dereferenced directly, so the adapter must be a name that findAdapterProfile()
    // knows.
    runScripted(frontend, *platform::findAdapterProfile(adapter));
    // An ASSERT macro cannot be used here, since it returns without a value and this function
    // returns a picture.
    EXPECT_TRUE(seen) << "key 7 showed no graph";
    return picture;
}

// r counts from 1 as on the PC's screen, while c counts from 0: row 2 is cells 80 to 159. The
// string holds 80 characters but often more bytes, as a braille character takes three in UTF-8.
std::string row(const TextPicture& picture, int r) {
    std::string out;
    for (int c = 0; c < 80; ++c) out += platform::utf8(picture[size_t((r - 1) * 80 + c)].character);
    return out;
}

// Each cell gives exactly one digit, so a position in this string is a screen column, unlike in
// row(). The mask keeps the index within the sixteen digits.
std::string colourRow(const TextPicture& picture, int r) {
    std::string out;
    for (int c = 0; c < 80; ++c) out += "0123456789ABCDEF"[picture[size_t((r - 1) * 80 + c)].colour & 15];
    return out;
}

// The default graph in the 640x350 mode in characters: labels and legend as
// text, grid, frame and curve as braille, and each cell's colour (hexadecimal
// PC colour number: 2 green labels, 3 cyan headings and caption, 6 brown
// grid, C light red frame and legend values, F white curve).
const char* const kDefaultGraphCharacters[25] = {
    "⡖⠒⠒⠒⠒⠒⠒⢲⠒⠒⠒⠒⠒⢲⠒⠒⠒⠒⡖⠒⠒⢲⠒⠒⡖⠒⢲⠒⢲⠒⡖⢲⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡖⠒⠒⠒⠒⠒⡖⠒⠒⠒⢲⠒⠒⠒⡖⠒⢲⠒⠒⡖⠒⡖⢲⠒⡖⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡆",
    "⡇      ⢸     ⢸    ⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇ROOM HEIGHT ⡇",
    "⡇  15  ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠒⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸⠒⠒⠒⠒⠤⢼⢤⣀⣀⡀⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇    108     ⡇",
    "⡇  10  ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠛⡟⠒⠶⣾⡒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠒⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸     ⢸    ⡇  ⢸⠉⠳⣇⡀⢸ ⢸ ⡇⢸          ⡇     ⡇⡼⠑⠢⣼   ⡇ ⢸  ⡇ ⡇⢸ ⡇ SPEAKER TO ⡇",
    "⡇  5   ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠛⢾⡒⢺⠒⡗⢺⠒⣒⠶⠒⠚⠛⠲⣖⠒⠒⡗⠒⠒⠒⠒⢒⡟⠒⠒⠒⢻⠒⠒⠒⣗⣒⣺⠶⠒⡗⠒⡗⢺⠒⡇Floor   Ceil⡇",
    "⡇      ⢸⠈⠉⠈⠉⠈⢹⠈⠉⠈⠉⡏⠉⠈⢹⠈⠉⡏⠉⢸⠙⢾⣉⣏⣹⠚⠉⠈⠉⠈⠉⠈⠉⢫⡉⡏⠉⢈⡩⠞⠉⡏⠉⠈⠉⢸⡏⠈⢉⡏⠉⢸⠉⠈⡏⠈⡏⢸⠉⡇ 33C    75  ⡇",
    "⡇  0   ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠳⡗⠚⠛⠒⠒⠒⡗⠒⠒⠒⢺⢳⠒⡾⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸⢀⣀⢀⣀⢀⣸⢀⣀⢀⣀⣇⣀⢀⣸⢀⣀⣇⣀⢸⣀⢸⣀⣇⣸⢀⣀⢀⣀⢀⣀⢀⣀⢀⣀⣇⣀⢀⣀⢀⣀⣇⣀⢀⣀⢸⣸⣴⣃⣇⣀⢸⣀⢀⣇⢀⣇⢸⣀⡇  SPK-SIDE  ⡇",
    "⡇ -5   ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠓⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸     ⢸    ⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇    45      ⡇",
    "⡇ -10  ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠒⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸     ⢸    ⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇  SPK-REAR  ⡇",
    "⡇ -15  ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠒⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸     ⢸    ⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇    55D     ⡇",
    "⡇ -20  ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠒⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸     ⢸    ⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇SPK-LISTENER⡇",
    "⡇ -25  ⢸⠒⠒⠒⠒⠒⢺⠒⠒⠒⠒⡗⠒⠒⢺⠒⠒⡗⠒⢺⠒⢺⠒⡗⢺⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⡗⠒⠒⠒⠒⠒⡗⠒⠒⠒⢺⠒⠒⠒⡗⠒⢺⠒⠒⡗⠒⡗⢺⠒⡇            ⡇",
    "⡇      ⢸  MURAVEL ⡇  ⢸  ⡇ ⢸ ⢸ ⡇⢸          ⡇     ⡇   ⢸   ⡇ ⢸  ⡇ ⡇⢸ ⡇    120     ⡇",
    "⠓⠒⠒⠒⠒⠒⠒⠚⠒⠒⠒⠒⠒⠚⠒⠒⠒⠒⠓⠒⠒⠚⠒⠒⠓⠒⠚⠒⠚⠒⠓⠚⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠓⠒⠒⠒⠒⠒⠓⠒⠒⠒⠚⠒⠒⠒⠓⠒⠚⠒⠒⠓⠒⠓⠚⠒⠓⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠒⠃",
    "       20            50        100                                1K            ",
    "                                                                                ",
    "<M>enu               <P>rint                                                    ",
    "                                                                                ",
};
// Each digit colours the character at the same column of the table above. In row 3, "002200" lies
// over "  15  ": the label is green and the blanks are 0. A cell has a single colour, so where
// lines meet only one shows: in row 4 the curve passes through column 14, but the cell keeps the
// grid's 6 between cells of F.
const char* const kDefaultGraphColours[25] = {
    "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
    "C000000C0000060000600600606060660000000000600000600060006060060660C333303333330C",
    "C002200C6666666666666666666666666666666666666666666666666666666666C000000000000C",
    "C000000CFFFFF6FFFF600600606060660000000000600000600060006060060660C0000CCC00000C",
    "C002200C66666666666FF666666666666666666666666666666666666666666666C000000000000C",
    "C000000C00000600006006FF6F60606600000000006000006FFF60006060060660C033333330330C",
    "C002000C66666666666666666666666666FFFFF666666666666666666F6FF66666C333330003333C",
    "C000000C2222262222622622626F6F66F2222222F262FFFF62226F22F262262662C0CCC0000CC00C",
    "C002000C333336333363363363636366333333333F6F333363336F3F6363363663C000000000000C",
    "C000000C222226222262262262626266222222222262222262226FF26262262662C003333333300C",
    "C022000C6666666666666666666666666666666666666666666666666666666666C000000000000C",
    "C000000C0000060000600600606060660000000000600000600060006060060660C0000CC000000C",
    "C022200C6666666666666666666666666666666666666666666666666666666666C000000000000C",
    "C000000C0000060000600600606060660000000000600000600060006060060660C003333333300C",
    "C022200C6666666666666666666666666666666666666666666666666666666666C000000000000C",
    "C000000C0000060000600600606060660000000000600000600060006060060660C0000CCC00000C",
    "C022200C6666666666666666666666666666666666666666666666666666666666C000000000000C",
    "C000000C0000060000600600606060660000000000600000600060006060060660C333333333333C",
    "C022200C6666666666666666666666666666666666666666666666666666666666C000000000000C",
    "C000000C0033333330600600606060660000000000600000600060006060060660C0000CCC00000C",
    "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
    "00000002200000000000022000000002220000000000000000000000000000000022000000000000",
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000",
    "33333300000000000000033333330000000000000000000000000000000000000000000000000000",
    "00000000000000000000000000000000000000000000000000000000000000000000000000000000",
};

TEST(TextPictureGolden, TheDefaultGraphIn640x350) {
    const TextPicture picture = defaultGraph("vga");
    int differences = 0;
    // Screen rows start at 1 and the tables at 0, hence the r - 1 below.
    for (int r = 1; r <= 25; ++r) {
        const std::string characters = row(picture, r), colours = colourRow(picture, r);
        if (characters != kDefaultGraphCharacters[r - 1] || colours != kDefaultGraphColours[r - 1]) {
            ++differences;
            // ADD_FAILURE() does not end the test, so one run lists all rows that differ, each
            // with its characters and its colours.
            ADD_FAILURE() << "row " << r << "\n  want " << kDefaultGraphCharacters[r - 1] << "\n   got " << characters
                          << "\n  want " << kDefaultGraphColours[r - 1] << "\n   got " << colours;
        }
    }
    EXPECT_EQ(differences, 0);
}

// In every mode the labels and the legend are text at their columns.
TEST(TextPictureGolden, LabelsAndLegendReadInEveryMode) {
    // Row and column count from 1. The text must be plain ASCII, because each of its bytes is
    // matched with one screen cell.
    struct Label {
        int row, column;
        const char* text;
    };
    // One list serves all the adapters although their pixel sizes differ: the positions are
    // character cells, not pixels.
    const Label labels[] = {
        {22, 8, "20"},   {22, 22, "50"},  {22, 32, "100"},  {22, 67, "1K"},          {20, 11, "MURAVEL"},
        {3, 4, "15"},    {11, 3, "-5"},   {19, 3, "-25"},   {24, 1, "<M>enu"},       {24, 22, "<P>rint"},
        {2, 68, "ROOM HEIGHT"}, {4, 72, "108"}, {7, 68, "Floor   Ceil"}, {8, 69, "33C    75"},
        {12, 72, "45"},  {16, 72, "55D"}, {18, 68, "SPK-LISTENER"}, {20, 72, "120"},
    };
    for (const char* adapter : {"vga", "cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const TextPicture picture = defaultGraph(adapter);
        for (const auto& label : labels) {
            std::string got;
            // The label "108" in row 4, column 72 starts at cell 3 * 80 + 71 = 311, and i moves on
            // from there. The loop stops at the label's end, so what follows it on the screen is
            // not compared.
            for (size_t i = 0; label.text[i]; ++i)
                got += platform::utf8(picture[size_t((label.row - 1) * 80 + label.column - 1) + i].character);
            EXPECT_EQ(got, label.text) << "row " << label.row << ", column " << label.column;
        }
    }
}

} // namespace
} // namespace muravel::host::terminal
