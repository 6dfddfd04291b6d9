/*
 * Runs the whole program on scripted keys and checks the main menu through the text cells captured
 * at each key wait. The first capture is the menu at the start, compared once with a screen built
 * by a shared helper and once with rows and attribute letters written out here. The other tests
 * feed keys and look at the later captures or at how the run ended: by the program's own exit, or
 * because the script had no more keys. Cells are stored row by row, 80 to a row, so a cell's index
 * is row x 80 + column, counted from zero.
 */
#include <gtest/gtest.h>

#include "host/script/ScriptFrontend.h"
#include "platform/CodePage437.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "shell/MenuScreenTest.h"

using namespace muravel;
namespace keys = platform::keys;

namespace {

// Works on its own copy and resets row 25, cells 1920 to 1999, to default cells. Applied to both
// sides of a comparison, it takes the notice's row out while the other cells keep their indexes.
std::vector<platform::TextCell> rowsOneTo24(std::vector<platform::TextCell> cells) {
    for (int col = 0; col < 80; ++col) cells[size_t(24 * 80 + col)] = {};
    return cells;
}

// Runs the program with the keys, capturing the screen at every key wait.
struct MenuRun {
    // One entry per key wait, taken before that wait's key is delivered: entry 0 is the menu
    // before any key, entry 1 the screen after the first key.
    std::vector<std::vector<platform::TextCell>> screens;
    host::ScriptRunResult result;
};
// When none of the keys leaves the program, there is one more screen than keys, since the wait
// that finds the script empty is captured too. An empty list therefore gives exactly one screen,
// and the result says that the script ended.
MenuRun run(const std::vector<platform::PcKey>& keys) {
    MenuRun r;
    host::ScriptFrontend frontend(keys);
    frontend.onWait = [&](const platform::Pc& pc) { r.screens.push_back(platform::visibleTextCells(pc)); };
    r.result = host::runScripted(frontend);
    return r;
}

TEST(MainMenu, ShowsTheMenuCellForCellWithItsAttributes) {
    const MenuRun r = run({});
    ASSERT_EQ(r.screens.size(), 1u);
    const auto expected = expectedMenuScreen().cells;
    const auto actual = r.screens[0];
    // Row 25 is left out here because only its colour is checked in this test; its characters are
    // compared in the test against the written-out rows.
    EXPECT_EQ(rowsOneTo24(actual), rowsOneTo24(expected)) << describeDifferences(rowsOneTo24(expected), rowsOneTo24(actual));
    // The maker's notice fills row 25 in cyan on black.
    for (int col = 0; col < 80; ++col) EXPECT_EQ(actual[size_t(24 * 80 + col)].attribute, 0x03);
}

// The menu at the start, written out: its 25 rows of characters, and under
// them each cell's attribute as a letter of the legend.
const char* const kMenuRows[25] = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│ ┌──────────────────────────────────────────────────────────────────────────┐ │",
    "│ │ Key       Function         Setting                  Notes                │ │",
    "│ ├──────────────────────────────────────────────────────────────────────────┤ │",
    "│ │  1   Room Height             108         < Enter 0 for sloped ceiling    │ │",
    "│ │  2   Listening Distance      120         < Listener to speaker plane     │ │",
    "│ │  3   Speaker to  FLOOR       33C         ┐ Append C if carpeted or D if  │ │",
    "│ │  4   Speaker to  SIDE wall   45          │ heavily draped.               │ │",
    "│ │  5   Speaker to  REAR wall   55D         ┘ Example:   33D  or  45C       │ │",
    "│ │  6   Display resolution      MED         < LOW    MED    HIGH    VHIGH   │ │",
    "│ │                                                                          │ │",
    "│ │                                                                          │ │",
    "│ │  7   DISPLAY CURVE                                                       │ │",
    "│ │  8   Set up printer          < Creates/changes file:  MURAVPR.INI        │ │",
    "│ │  9   EXIT to system                                                      │ │",
    "│ └──────────────────────────────────────────────────────────────────────────┘ │",
    "│                                                                              │",
    "│    Select menu choice, entering values where appropriate.                    │",
    "│                                                                              │",
    "│    Enter all distances in inches.                                            │",
    "│                                                                              │",
    "├──────────────────────────────────────────────────────────────────────────────┤",
    "│    MURAVEL v2.0       A Loudspeaker + muravel response plotting program      │",
    "└──────────────────────────────────────────────────────────────────────────────┘",
    " MURAVEL 2.0  free software  first reflections of floor, walls and ceiling      ",
};
// One letter per cell, so each string must keep 80 letters; a dropped letter shifts the rest of
// its row. The r cells start where a setting's value ends and run up to column 40: four after 108,
// five after the shorter 45. After MED there is only one, because that value takes six cells,
// three of them blanks in the row's own colour. A change to a default value can therefore change
// this table as well as the text above.
const char* const kMenuAttributes[25] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyywwwwwwwwwwwwwwwwwWW",
    "WWwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwccccccccccccccccccccccccccccccccrrrrwwwwwccccccccccccccccccccccccccccwwwwwWW",
    "WWwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwrrrrwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwggggggggggggggggggggggggggggggggrrrrwwwwwggggggggggggggggggggggggggggggwwwWW",
    "WWwwgggggggggggggggggggggggggggggggrrrrrwwwwwgggggggggggggggggwwwwwwwwwwwwwwwwWW",
    "WWwwggggggggggggggggggggggggggggggggrrrrwwwwwgggggggggggggggggggggggggwwwwwwwwWW",
    "WWwwcccccccccccccccccccccccccccccccccccrwwwwwcccccccccccccccccccccccccccccwwwwWW",
    "WWwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwyyyyyyyyyyyyyyyyyywwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwgggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggwwwwwwwwwWW",
    "WWwwlllllllllllllllllllwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
};
// Attribute letters: W bright white on blue, Y yellow on blue, w bright white
// on red, c light cyan on red, g light green on red, y yellow on red, l light
// red on red, r red on red (the settings' column), k cyan on black.
const std::pair<char, uint8_t> kAttributeLetters[] = {
    {'W', 0x1F}, {'Y', 0x1E}, {'w', 0x4F}, {'c', 0x4B}, {'g', 0x4A}, {'y', 0x4E},
    {'l', 0x4C}, {'r', 0x44}, {'k', 0x03},
};

char attributeLetter(uint8_t attribute) {
    for (const auto& [letter, value] : kAttributeLetters)
        if (value == attribute) return letter;
    // No expected row contains a question mark, so an attribute outside the legend always shows up
    // as a mismatch.
    return '?';
}

// Compares whole rows as strings, which shows a failing row in full beside the expected one. It
// covers all 25 rows, the notice included.
TEST(MainMenu, IsTheMenuWrittenOutCellForCell) {
    const MenuRun r = run({});
    ASSERT_EQ(r.screens.size(), 1u);
    const auto& cells = r.screens[0];
    std::string got, want;
    for (int row = 0; row < 25; ++row) {
        std::string text, letters;
        for (int col = 0; col < 80; ++col) {
            const platform::TextCell& cell = cells[size_t(row * 80 + col)];
            // The screen holds code page 437 bytes while the expected rows are UTF-8, where a
            // frame character takes several bytes. Rows are therefore counted in cells and never
            // by string length.
            text += platform::utf8(platform::cp437ToUnicode(cell.character));
            letters += attributeLetter(cell.attribute);
        }
        got += "    \"" + text + "\",\n";
        want += "    \"" + std::string(kMenuRows[row] ? kMenuRows[row] : "") + "\",\n";
        // An array entry without an initialiser would be null, which must not be compared with a
        // std::string; it is read as an empty row and so fails as an ordinary mismatch.
        EXPECT_EQ(text, kMenuRows[row] ? kMenuRows[row] : "") << "row " << row + 1;
        EXPECT_EQ(letters, kMenuAttributes[row] ? kMenuAttributes[row] : "") << "attributes of row " << row + 1;
    }
    // Reached with a failure only if one of the row checks above failed. The whole screen is then
    // printed once, in the quoted form of the two tables; the extra failure does not change the
    // test's outcome.
    if (::testing::Test::HasFailure()) {
        // The letters are gathered again because the strings in the loop above last for one row
        // only.
        std::string letters;
        for (int row = 0; row < 25; ++row) {
            letters += "    \"";
            for (int col = 0; col < 80; ++col) letters += attributeLetter(cells[size_t(row * 80 + col)].attribute);
            letters += "\",\n";
        }
        ADD_FAILURE() << "the menu drawn:\n" << got << "its attributes:\n" << letters;
    }
}

TEST(MainMenu, KeysItDoesNotUseChangeNothing) {
    const std::vector<platform::PcKey> ignored = {platform::asciiKey('0'), platform::asciiKey('a'), platform::asciiKey('Z'),
                                                  platform::asciiKey('.'), platform::asciiKey(' '), keys::Esc,
                                                  keys::F1,  keys::Up, keys::Down, keys::Left, keys::Right, keys::Enter,
                                                  platform::altKey('c')};
    const MenuRun r = run(ignored);
    // Thirteen keys must give fourteen screens: a key that opened an entry field or left the menu
    // would alter a screen or the count.
    ASSERT_EQ(r.screens.size(), ignored.size() + 1);
    for (const auto& screen : r.screens) EXPECT_EQ(screen, r.screens[0]);
    // The run stopped for want of keys, so none of them, Esc included, left the program.
    EXPECT_TRUE(r.result.scriptEnded);
}

TEST(MainMenu, NineLeavesAClearedGreyOnBlackScreenAndExitCodeZero) {
    const MenuRun r = run({platform::asciiKey('9')});
    EXPECT_TRUE(r.result.exited);
    EXPECT_EQ(r.result.exitCode, 0);
    // No key wait follows the 9, so the captures hold only the menu; the final screen is read from
    // the machine itself after the run.
    for (const auto& cell : platform::visibleTextCells(platform::pc())) EXPECT_EQ(cell, (platform::TextCell{' ', 0x07}));
}

// The early 9 would leave the program if it were still in the buffer at the first key wait. Since
// the menu ignores the a that follows, the run can then only end by running out of keys, which is
// what the two checks tell apart.
TEST(MainMenu, KeysTypedWhileTheScreenIsDrawnAreDiscarded) {
    host::ScriptFrontend frontend({platform::asciiKey('a')});
    frontend.typeAhead({platform::asciiKey('9')});
    const auto result = host::runScripted(frontend);
    EXPECT_FALSE(result.exited);
    EXPECT_TRUE(result.scriptEnded);
}

} // namespace
