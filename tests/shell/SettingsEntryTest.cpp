/*
 * Plays key scripts into the whole program and checks what the menu's entry field stores and
 * shows. The frontend calls onWait at each wait for a key, where the screen and cursor are copied,
 * and the settings are read once the script has run out. The first wait comes before any key, so
 * in a plain script waits[n] shows the screen after n keys. The first key of a script picks the
 * setting and the following ones are typed into its field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "shell/MenuScreenTest.h"
#include "shell/RoomSettings.h"

using namespace muravel;
using platform::TextCell;

namespace {

// What the PC showed at one key wait.
struct Wait {
    // 80 cells a row, row after row; cellOf turns a 1-based row and column into the index.
    std::vector<TextCell> cells;
    int cursorRow = 0, cursorColumn = 0;  // 1-based
};

struct EntryRun {
    std::vector<Wait> waits;
    host::ScriptRunResult result;
    shell::RoomSettings settings;
};

// Runs the program from its start with the script's keys. A script that does not parse is reported
// and replaced by an empty one, so the run still ends.
EntryRun run(const std::string& script) {
    EntryRun r;
    const auto keys = platform::parseKeyScript(script);
    EXPECT_TRUE(keys.has_value()) << script;
    host::ScriptFrontend frontend(keys.value_or(std::vector<platform::PcKey>{}));
    frontend.onWait = [&](const platform::Pc& pc) {
        r.waits.push_back({platform::visibleTextCells(pc), pc.cursorRow() + 1, pc.cursorColumn() + 1});
    };
    r.result = host::runScripted(frontend);
    // The program has ended by now, but its state stays the current one until another run starts,
    // so the settings must be copied out before the next call.
    r.settings = shell::roomSettings();
    return r;
}

// Row 7, column 40 is index 6 * 80 + 39 = 519. The index is not checked, so both must be on the
// screen.
TextCell cellOf(const Wait& w, int row, int column) { return w.cells[size_t((row - 1) * 80 + column - 1)]; }

// The field is columns 40 to 45 in bright white on black; the cursor must stand on its first cell,
// so that typing starts there.
void expectBlankField(const Wait& w, int row, const std::string& label) {
    for (int col = 40; col <= 45; ++col) EXPECT_EQ(cellOf(w, row, col), (TextCell{' ', 0x0F})) << label << " column " << col;
    EXPECT_EQ(w.cursorRow, row) << label;
    EXPECT_EQ(w.cursorColumn, 40) << label;
}

// Each row lists all the settings, so a key that also changed a neighbour's value would show. An
// entry that was typed is stored in capitals and padded to six characters, "40D   ", while an
// untouched one keeps its shorter starting text, "33C". Height and listening distance keep no
// text.
TEST(SettingsEntry, EachKeyStoresItsSetting) {
    struct Case {
        const char* script;
        int16_t height, listen, floor;
        const char* floorEntry;
        int16_t side;
        const char* sideEntry;
        int16_t rear;
        const char* rearEntry;
        const char* resolution;
    };
    const Case cases[] = {
        {"1-5<Enter>", -5, 120, 33, "33C", 45, "45", 55, "55D", "MED   "},
        {"1<Enter>", 0, 120, 33, "33C", 45, "45", 55, "55D", "MED   "},
        {"212.5<Enter>", 108, 12, 33, "33C", 45, "45", 55, "55D", "MED   "},
        {"233 C<Enter>", 108, 33, 33, "33C", 45, "45", 55, "55D", "MED   "},
        {"340d<Enter>", 108, 120, 40, "40D   ", 45, "45", 55, "55D", "MED   "},
        {"3abc<Enter>", 108, 120, 0, "ABC   ", 45, "45", 55, "55D", "MED   "},
        {"3<Enter>", 108, 120, 0, "      ", 45, "45", 55, "55D", "MED   "},
        {"44e2<Enter>", 108, 120, 33, "33C", 400, "4E2   ", 55, "55D", "MED   "},
        {"555D<Enter>", 108, 120, 33, "33C", 45, "45", 55, "55D   ", "MED   "},
        {"5&hff<Enter>", 108, 120, 33, "33C", 45, "45", 255, "&HFF  ", "MED   "},
        {"6low<Enter>", 108, 120, 33, "33C", 45, "45", 55, "55D", "LOW   "},
        {"6 MED<Enter>", 108, 120, 33, "33C", 45, "45", 55, "55D", " MED  "},
        {"6<Enter>", 108, 120, 33, "33C", 45, "45", 55, "55D", "      "},
        {"232767<Enter>", 108, 32767, 33, "33C", 45, "45", 55, "55D", "MED   "},
    };
    for (const Case& c : cases) {
        const EntryRun r = run(c.script);
        // The run must stop because the keys ran out, which shows that the program took the entry
        // and went on waiting.
        EXPECT_TRUE(r.result.scriptEnded) << c.script;
        const shell::RoomSettings& s = r.settings;
        EXPECT_EQ(s.roomHeight, c.height) << c.script;
        EXPECT_EQ(s.listenDistance, c.listen) << c.script;
        EXPECT_EQ(s.floorDistance, c.floor) << c.script;
        EXPECT_EQ(s.floorEntry, c.floorEntry) << c.script;
        EXPECT_EQ(s.sideDistance, c.side) << c.script;
        EXPECT_EQ(s.sideEntry, c.sideEntry) << c.script;
        EXPECT_EQ(s.rearDistance, c.rear) << c.script;
        EXPECT_EQ(s.rearEntry, c.rearEntry) << c.script;
        EXPECT_EQ(s.resolutionName, c.resolution) << c.script;
    }
}

TEST(SettingsEntry, TheFieldOpensBlankOnTheSettingsOwnRow) {
    for (int key = 1; key <= 6; ++key) {
        const EntryRun r = run(std::to_string(key));
        ASSERT_EQ(r.waits.size(), 2u);
        // The settings stand one below the other from row 5, so key 1 opens its field on row 5 and
        // key 6 on row 10.
        expectBlankField(r.waits[1], key + 4, "key " + std::to_string(key));
    }
}

TEST(SettingsEntry, AfterEnterOnlyTheTableChangesAndTheTypedTextIsHiddenInTheRed) {
    const EntryRun r = run("340d<Enter>");
    ASSERT_EQ(r.waits.size(), 6u);
    ExpectedScreen expected = expectedMenuScreen(" 108", " 120", "40D   ");
    // The field's cells keep what was typed, red on red, beside the value.
    expected.text(7, 41, "0D   ", 0x44);
    std::vector<TextCell> actual = r.waits[5].cells;
    // Row 25 is copied from the expected screen, which leaves it out of the comparison.
    for (int col = 0; col < 80; ++col) actual[size_t(24 * 80 + col)] = expected.cells[size_t(24 * 80 + col)];
    EXPECT_EQ(actual, expected.cells) << describeDifferences(expected.cells, actual);
    // The cursor has its own shape again.
    EXPECT_EQ(platform::pc().cursorStartLine(), 6);
    EXPECT_EQ(platform::pc().cursorEndLine(), 7);
}

TEST(SettingsEntry, ANumberBeyondSixteenBitsShowsOverflowAndTheEntryGoesOn) {
    // Seven keys lead to the refusal: the 1 that picks the setting, the five digits of 40000 and
    // Enter. That makes waits[7] the screen with the message and waits[8] the one after the next
    // key.
    const EntryRun r = run("140000<Enter>130<Enter>");
    EXPECT_FALSE(r.result.fatal);
    EXPECT_TRUE(r.result.scriptEnded);
    ASSERT_EQ(r.waits.size(), 12u);
    // The wait after Enter: the message in light red on blue, row 21.
    const Wait& shown = r.waits[7];
    const std::string message = "Overflow";
    for (size_t i = 0; i < message.size(); ++i)
        EXPECT_EQ(cellOf(shown, 21, 6 + int(i)), (TextCell{uint8_t(message[i]), 0x1C}));
    // The message fills columns 6 to 13; the cell after it must still have the plain background.
    EXPECT_EQ(cellOf(shown, 21, 14), (TextCell{' ', 0x1F}));
    // The key after it takes the message away and is the first key of the
    // new entry: the value typed again is stored whole.
    const Wait& again = r.waits[8];
    for (int col = 2; col <= 79; ++col) EXPECT_EQ(cellOf(again, 21, col), (TextCell{' ', 0x1F})) << col;
    EXPECT_EQ(cellOf(again, 5, 40), (TextCell{'1', 0x0F}));
    EXPECT_EQ(cellOf(again, 5, 41), (TextCell{' ', 0x0F}));
    EXPECT_EQ(r.settings.roomHeight, 130);
}

TEST(SettingsEntry, AnOverflowChangesNoSetting) {
    // One script for each numeric setting, in menu order. The typed values are 1E9, 32768, -40000,
    // 99999 and 100000, all outside the 16-bit range on one side or the other.
    for (const char* script : {"11E9<Enter>", "232768<Enter>", "3-4E4<Enter>", "499999<Enter>", "51D5<Enter>"}) {
        const EntryRun r = run(script);
        EXPECT_FALSE(r.result.fatal) << script;
        EXPECT_EQ(r.settings.roomHeight, 108) << script;
        EXPECT_EQ(r.settings.listenDistance, 120) << script;
        EXPECT_EQ(r.settings.floorDistance, 33) << script;
        EXPECT_EQ(r.settings.floorEntry, "33C") << script;
        EXPECT_EQ(r.settings.sideDistance, 45) << script;
        EXPECT_EQ(r.settings.sideEntry, "45") << script;
        EXPECT_EQ(r.settings.rearDistance, 55) << script;
        EXPECT_EQ(r.settings.rearEntry, "55D") << script;
        // Still showing the message, waiting for the key that ends it.
        EXPECT_EQ(cellOf(r.waits.back(), 21, 6), (TextCell{'O', 0x1C})) << script;
    }
}

TEST(SettingsEntry, AKeyTypedAheadTakesTheMessageAway) {
    // Enter, 1 and 5 are in the keyboard buffer together: Enter refuses the
    // number, 1 takes the message away at once and, with 5, is the new entry.
    host::ScriptFrontend frontend(*platform::parseKeyScript("140000" "5<Enter>"));
    std::vector<Wait> waits;
    frontend.onWait = [&](const platform::Pc& pc) {
        waits.push_back({platform::visibleTextCells(pc), pc.cursorRow() + 1, pc.cursorColumn() + 1});
        // The seventh wait comes after six keys, with 40000 in the field. Enter and 1 go straight
        // into the keyboard buffer, and the script's 5 follows them.
        if (waits.size() == 7) {
            platform::pc().pushKey(0x0D, platform::scan::Enter);
            platform::pc().pushKey('1', platform::scanCodeOfAscii('1'));
        }
    };
    const auto result = host::runScripted(frontend);
    EXPECT_TRUE(result.scriptEnded);
    // The script's eight keys give nine waits; the two pushed keys add none, because the program
    // finds them in the buffer without having to wait.
    ASSERT_EQ(waits.size(), 9u);
    EXPECT_EQ(cellOf(waits[7], 21, 6), (TextCell{' ', 0x1F}));
    EXPECT_EQ(cellOf(waits[7], 5, 40), (TextCell{'1', 0x0F}));
    EXPECT_EQ(cellOf(waits[7], 5, 41), (TextCell{'5', 0x0F}));
    EXPECT_EQ(shell::roomSettings().roomHeight, 15);
}

TEST(SettingsEntry, SixCharactersInARowStartTheFieldAgainAndFiveAreStored) {
    // The 3 opens the floor field and 123456 fills its six cells. The sixth character empties the
    // field again and nothing is stored, so an entry can have five characters at most.
    const EntryRun six = run("3123456");
    ASSERT_EQ(six.waits.size(), 8u);
    expectBlankField(six.waits[7], 7, "after the sixth character");
    EXPECT_EQ(six.settings.floorDistance, 33);
    EXPECT_EQ(six.settings.floorEntry, "33C");

    const EntryRun five = run("212345<Enter>");
    EXPECT_EQ(five.settings.listenDistance, 12345);
}

TEST(SettingsEntry, EveryOtherEndingKeyStartsTheFieldAgainBlank) {
    // Some enders need several keys. Home goes to the first cell, from where Left or Backspace
    // leaves the field; after the typed 9 the cursor is in column 41, and five Rights take it past
    // column 45.
    for (const char* ender : {"<Esc>", "<Tab>", "<Up>", "<Down>", "<F1>", "<PgDn>", "<S-Tab>", "<C-a>", "<Home><Left>",
                              "<Home><BS>", "<Right><Right><Right><Right><Right>"}) {
        const std::string script = std::string("59") + ender + "<Enter>";
        const EntryRun r = run(script);
        // Enter after the restart stores the blank field: 0 and six blanks. A 9 here would mean
        // that the ending key had kept the typed text.
        EXPECT_EQ(r.settings.rearDistance, 0) << script;
        EXPECT_EQ(r.settings.rearEntry, "      ") << script;
        // The last wait follows Enter, so the one before it shows the field as the ending key left
        // it.
        expectBlankField(r.waits[r.waits.size() - 2], 9, script);
    }
}

} // namespace
