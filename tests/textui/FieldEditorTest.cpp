#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/ScriptFrontend.h"
#include "platform/Keys.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "textui/FieldEditor.h"
#include "textui/VideoAdapter.h"

using namespace muravel;
using platform::TextCell;

namespace {

constexpr int kRow = 5, kColumn = 40;
constexpr uint8_t kEdit = 0x0F, kDone = 0x44;

struct Options {
    bool numericOnly = false;
    bool upperCase = false;
};

// One edit on a freshly powered PC, the keys coming from a key script.
struct Edit {
    std::string buffer;
    int16_t textLength = -1;
    int16_t exitCode = 0;
    std::vector<std::vector<TextCell>> fieldAtWaits;  // the field's cells at every key wait
    std::vector<std::pair<int, int>> shapeAtWaits;    // cursor start and end line at every key wait
    std::vector<int> cursorAtWaits;                   // cursor column (1-based) at every key wait
    size_t waits = 0;
};

std::vector<TextCell> fieldCells(const platform::Pc& pc, int width) {
    const auto cells = platform::visibleTextCells(pc);
    return {cells.begin() + (kRow - 1) * 80 + kColumn - 1, cells.begin() + (kRow - 1) * 80 + kColumn - 1 + width};
}

class FieldEditor : public ::testing::Test {
protected:
    void SetUp() override { powerOn(platform::defaultAdapterProfile()); }
    void powerOn(const platform::AdapterProfile& profile) {
        platform::pc().reset(profile);
        textui::resetVideoState();
    }
    void TearDown() override { platform::pc().attach(nullptr); }

    // Runs the edit; a script that runs out of keys fails the test.
    Edit edit(const std::string& buffer, const std::string& script, Options options = {}) {
        const auto keys = platform::parseKeyScript(script);
        EXPECT_TRUE(keys.has_value()) << script;
        Edit e;
        e.buffer = buffer;
        host::ScriptFrontend frontend(keys.value_or(std::vector<platform::PcKey>{}));
        const int width = int(buffer.size());
        frontend.onWait = [&](const platform::Pc& pc) {
            e.fieldAtWaits.push_back(fieldCells(pc, width));
            e.shapeAtWaits.emplace_back(pc.cursorStartLine(), pc.cursorEndLine());
            e.cursorAtWaits.push_back(pc.cursorColumn() + 1);
        };
        platform::pc().attach(&frontend);
        try {
            textui::editField(e.buffer, e.textLength, e.exitCode, options.numericOnly ? 1 : 0,
                              options.upperCase ? 1 : 0, kDone, kEdit, kRow, kColumn);
        } catch (const host::ScriptEnded&) {
            ADD_FAILURE() << "the edit did not end with \"" << script << "\"";
        }
        platform::pc().attach(nullptr);
        e.waits = frontend.waits();
        EXPECT_EQ(frontend.keysLeft(), 0u) << "keys left over after the edit ended: " << script;
        return e;
    }

    static std::string characters(const std::vector<TextCell>& cells) {
        std::string s;
        for (const TextCell& c : cells) s += char(c.character);
        return s;
    }
};

TEST_F(FieldEditor, TypingIntoTheLastCellEndsTheEditWithThatCharacter) {
    const Edit full = edit("      ", "abcdef");
    EXPECT_EQ(full.exitCode, 'f');
    EXPECT_EQ(full.buffer, "abcdef");
    EXPECT_EQ(full.waits, 6u);

    const Edit five = edit("      ", "abcde<Enter>");
    EXPECT_EQ(five.exitCode, 13);
    EXPECT_EQ(five.buffer, "abcde ");
    EXPECT_EQ(five.textLength, 5);

    // The code is the character as converted.
    EXPECT_EQ(edit("  ", "xy", {.upperCase = true}).exitCode, 'Y');
}

TEST_F(FieldEditor, UpperCaseShowsAndReturnsCapitals) {
    const Edit low = edit("      ", "low<Enter>", {.upperCase = true});
    EXPECT_EQ(low.buffer, "LOW   ");
    EXPECT_EQ(characters(low.fieldAtWaits.back()), "LOW   ");
    // An untouched lower-case buffer comes back in capitals, and is shown so.
    const Edit untouched = edit("ab1-z ", "<Enter>", {.upperCase = true});
    EXPECT_EQ(untouched.buffer, "AB1-Z ");
    EXPECT_EQ(characters(untouched.fieldAtWaits[0]), "AB1-Z ");
    // Without the flag nothing is converted.
    EXPECT_EQ(edit("ab    ", "c<Enter>").buffer, "cb    ");
}

TEST_F(FieldEditor, TheFieldShowsInTheEditAttributeAndEndsInTheDoneAttribute) {
    const Edit e = edit("12    ", "<Enter>");
    for (const TextCell& c : e.fieldAtWaits[0]) EXPECT_EQ(c.attribute, kEdit);
    const auto after = fieldCells(platform::pc(), 6);
    EXPECT_EQ(characters(after), "12    ");
    for (const TextCell& c : after) EXPECT_EQ(c.attribute, kDone);
    // The cells beside the field are not touched.
    const auto cells = platform::visibleTextCells(platform::pc());
    EXPECT_EQ(cells[size_t((kRow - 1) * 80 + kColumn - 2)], (TextCell{' ', 0x07}));
    EXPECT_EQ(cells[size_t((kRow - 1) * 80 + kColumn + 5)], (TextCell{' ', 0x07}));
}

TEST_F(FieldEditor, InsertPushesTheLastCharacterOutOfAFullField) {
    // Ins switches the starting overwrite mode to insert.
    const Edit e = edit("123456", "<Ins>x<Enter>");
    EXPECT_EQ(e.buffer, "x12345");
    EXPECT_EQ(e.exitCode, 13);
    // Overwrite replaces the cell under the cursor.
    EXPECT_EQ(edit("123456", "x<Enter>").buffer, "x23456");
    // Inserting in the last cell writes it and ends the edit.
    EXPECT_EQ(edit("123456", "<Ins><End>x").buffer, "12345x");
}

TEST_F(FieldEditor, DelShiftsCharactersAndColoursLeftAndBlanksTheLastCell) {
    EXPECT_EQ(edit("123456", "<End><Del><Enter>").buffer, "12345 ");
    EXPECT_EQ(edit("123456", "<Del><Enter>").buffer, "23456 ");

    // The colours move with the characters; the last cell keeps its own.
    host::ScriptFrontend frontend(*platform::parseKeyScript("<Right><Del><Enter>"));
    std::vector<std::vector<TextCell>> seen;
    frontend.onWait = [&](const platform::Pc& pc) {
        if (seen.empty()) {
            // Colour the third and the last cell differently before the Del.
            platform::pc().poke(0xB800, uint16_t((kRow - 1) * 160 + 2 * (kColumn - 1) + 5), 0x4E);
            platform::pc().poke(0xB800, uint16_t((kRow - 1) * 160 + 2 * (kColumn - 1) + 11), 0x1A);
        }
        seen.push_back(fieldCells(pc, 6));
    };
    platform::pc().attach(&frontend);
    std::string buffer = "123456";
    int16_t length = 0, code = 0;
    textui::editField(buffer, length, code, 0, 0, kDone, kEdit, kRow, kColumn);
    ASSERT_EQ(seen.size(), 3u);
    const std::vector<TextCell> expected = {{'1', kEdit}, {'3', 0x4E}, {'4', kEdit},
                                            {'5', kEdit}, {'6', 0x1A}, {' ', 0x1A}};
    EXPECT_EQ(seen[2], expected);
    EXPECT_EQ(buffer, "13456 ");
}

TEST_F(FieldEditor, BackspaceDeletesLeftOfTheCursorAndEndsInTheFirstCell) {
    const Edit first = edit("123456", "<BS>");
    EXPECT_EQ(first.exitCode, 8);
    EXPECT_EQ(first.buffer, "123456");
    EXPECT_EQ(first.textLength, 6);

    const Edit inside = edit("123456", "<Right><Right><BS><Enter>");
    EXPECT_EQ(inside.buffer, "13456 ");
    EXPECT_EQ(inside.cursorAtWaits.back(), kColumn + 1);
    // Two backspaces from the second cell: one deletes, one ends the edit.
    const Edit twice = edit("ab    ", "<Right><BS><BS>");
    EXPECT_EQ(twice.exitCode, 8);
    EXPECT_EQ(twice.buffer, "b     ");
}

TEST_F(FieldEditor, EndGoesPastTheTextToTheLastCellOrToTheFirst) {
    struct Case {
        const char* buffer;
        int cell;  // 1-based cell of the field
    };
    for (const Case& c : {Case{"12  ", 3}, Case{"1234", 4}, Case{"    ", 1}, Case{" 7  ", 3}, Case{"1 3 ", 4}}) {
        const Edit e = edit(c.buffer, "<Right><End><Enter>");
        EXPECT_EQ(e.cursorAtWaits.back(), kColumn + c.cell - 1) << '"' << c.buffer << '"';
        // The cursor stays where the edit left it.
        EXPECT_EQ(platform::pc().cursorColumn(), kColumn + c.cell - 2) << '"' << c.buffer << '"';
    }
}

TEST_F(FieldEditor, HomeLeftAndRightMoveWithinTheField) {
    const Edit e = edit("      ", "ab<Home>c<Right>d<Left><Left>e<Enter>");
    EXPECT_EQ(e.buffer, "ced   ");
    const std::vector<int> columns = {40, 41, 42, 40, 41, 42, 43, 42, 41, 42};
    EXPECT_EQ(e.cursorAtWaits, columns);
}

TEST_F(FieldEditor, TextLengthCountsUpToTheLastNonBlankCell) {
    EXPECT_EQ(edit(" 7    ", "<Enter>").textLength, 2);
    EXPECT_EQ(edit("      ", "<Enter>").textLength, 0);
    EXPECT_EQ(edit("     x", "<Enter>").textLength, 6);
    EXPECT_EQ(edit("abc   ", "<A-c><Enter>").textLength, 0);
}

TEST_F(FieldEditor, AnEmptyBufferReturnsAtOnceWithNothingChanged) {
    const auto before = platform::visibleTextCells(platform::pc());
    host::ScriptFrontend frontend(*platform::parseKeyScript("a<Enter>"));
    platform::pc().attach(&frontend);
    std::string buffer;
    int16_t length = 77, code = 99;
    textui::editField(buffer, length, code, 0, 1, kDone, kEdit, kRow, kColumn);
    EXPECT_EQ(code, 99);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(buffer, "");
    EXPECT_EQ(frontend.waits(), 0u);
    EXPECT_EQ(frontend.keysLeft(), 2u);
    EXPECT_EQ(platform::visibleTextCells(platform::pc()), before);
    EXPECT_EQ(platform::pc().cursorColumn(), 0);
}

TEST_F(FieldEditor, NumericOnlyIgnoresOtherCharactersSilently) {
    const Edit numeric = edit("            ", "a1bE.e-+x9z <Enter>", {.numericOnly = true});
    EXPECT_EQ(numeric.buffer, "1E.e-+9     ");
    EXPECT_EQ(numeric.exitCode, 13);
    // An ignored key changes neither the field nor the cursor.
    EXPECT_EQ(numeric.fieldAtWaits[0], numeric.fieldAtWaits[1]);
    EXPECT_EQ(numeric.cursorAtWaits[0], numeric.cursorAtWaits[1]);
    // Control and extended keys still end the edit.
    EXPECT_EQ(edit("  ", "<Up>", {.numericOnly = true}).exitCode, -72);
    // Without the flag every printable character is taken, code page 437 too.
    EXPECT_EQ(edit("            ", "a1bE.e-+x9z<Enter>").buffer, "a1bE.e-+x9z ");
    host::ScriptFrontend frontend;
    platform::pc().attach(&frontend);
    platform::pc().pushKey(0xE1, 0);  // ß
    platform::pc().pushKey(0x0D, platform::scan::Enter);
    std::string buffer = "  ";
    int16_t length = 0, code = 0;
    textui::editField(buffer, length, code, 0, 1, kDone, kEdit, kRow, kColumn);
    EXPECT_EQ(buffer, "\xE1 ");
}

TEST_F(FieldEditor, EndingKeysAndTheirCodes) {
    struct Case {
        const char* script;
        int16_t code;
    };
    const Case cases[] = {
        {"<Enter>", 13},    {"<Esc>", 27},      {"<Tab>", 9},        {"<C-a>", 1},       {"<C-z>", 26},
        {"<Up>", -72},      {"<Down>", -80},    {"<PgUp>", -73},     {"<PgDn>", -81},    {"<F1>", -59},
        {"<F10>", -68},     {"<S-Tab>", -15},   {"<A-x>", -45},      {"<Left>", -75},    {"x<Left><Left>", -75},
        {"<Right><Right><Right><Right>", -77}, {"<Right><Left><Enter>", 13},            {"<BS>", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(edit("1234", c.script).exitCode, c.code) << c.script;
}

TEST_F(FieldEditor, AltCClearsAndAltRShowsTheBufferAgainWithoutMovingTheCursor) {
    const Edit cleared = edit("abc   ", "<Right><A-c><Enter>");
    EXPECT_EQ(cleared.buffer, "      ");
    EXPECT_EQ(cleared.cursorAtWaits.back(), kColumn);
    for (const TextCell& c : cleared.fieldAtWaits.back()) EXPECT_EQ(c.attribute, kEdit);

    const Edit restored = edit("abc   ", "<A-c>xy<A-r>z<Enter>", {.upperCase = true});
    EXPECT_EQ(characters(restored.fieldAtWaits[4]), "ABC   ");
    EXPECT_EQ(restored.cursorAtWaits[4], kColumn + 2);
    EXPECT_EQ(restored.buffer, "ABZ   ");
}

TEST_F(FieldEditor, CursorShapesForInsertAndOverwriteAndTheShapeRestored) {
    struct Case {
        const char* adapter;
        int startLine, endLine;         // the shape before the edit
        std::pair<int, int> first;      // the shape of the mode the edit starts in
        std::pair<int, int> afterIns;
    };
    const Case cases[] = {
        {"vga", 6, 7, {6, 7}, {3, 7}},      // a short cursor starts in overwrite
        {"vga", 0, 7, {3, 7}, {6, 7}},      // a tall one in insert
        {"cga", 3, 7, {3, 7}, {6, 7}},      // four lines is tall
        {"ega", 4, 7, {6, 7}, {3, 7}},      // three is not
        {"mda", 11, 12, {12, 13}, {6, 13}},
        {"hercules", 0, 13, {6, 13}, {12, 13}},
        {"vga-mono", 11, 12, {6, 7}, {3, 7}},
        {"vga", 13, 2, {6, 7}, {3, 7}},     // a negative difference is short
        {"vga", 0x20, 0x27, {3, 7}, {6, 7}},  // hidden but tall
    };
    for (const Case& c : cases) {
        powerOn(*platform::findAdapterProfile(c.adapter));
        platform::Registers r;
        r.setAh(0x01);
        r.setCh(uint8_t(c.startLine));
        r.setCl(uint8_t(c.endLine));
        platform::pc().int10(r);
        const Edit e = edit("    ", "a<Ins>b<Enter>");
        const std::string label = std::string(c.adapter) + " " + std::to_string(c.startLine) + "," + std::to_string(c.endLine);
        ASSERT_EQ(e.shapeAtWaits.size(), 4u) << label;
        EXPECT_EQ(e.shapeAtWaits[0], c.first) << label;
        EXPECT_EQ(e.shapeAtWaits[1], c.first) << label;
        EXPECT_EQ(e.shapeAtWaits[2], c.afterIns) << label;
        EXPECT_EQ(e.shapeAtWaits[3], c.afterIns) << label;
        EXPECT_EQ(platform::pc().cursorStartLine(), c.startLine) << label;
        EXPECT_EQ(platform::pc().cursorEndLine(), c.endLine) << label;
    }
}

TEST_F(FieldEditor, KeysTypedAheadAreTakenInOrder) {
    host::ScriptFrontend frontend;
    platform::pc().attach(&frontend);
    for (char c : std::string("4") + "0d") platform::pc().pushKey(uint8_t(c), platform::scanCodeOfAscii(uint8_t(c)));
    platform::pc().pushKey(0, platform::scan::Left);
    platform::pc().pushKey('x', platform::scanCodeOfAscii('x'));
    platform::pc().pushKey(0x0D, platform::scan::Enter);
    std::string buffer = "      ";
    int16_t length = 0, code = 0;
    textui::editField(buffer, length, code, 0, 1, kDone, kEdit, kRow, kColumn);
    EXPECT_EQ(buffer, "40X   ");
    EXPECT_EQ(code, 13);
    EXPECT_EQ(frontend.waits(), 0u);
}

TEST_F(FieldEditor, EditsTheActivePageAndPlacesTheCursorThere) {
    platform::Registers select;
    select.setAh(0x05);
    select.setAl(1);
    platform::pc().int10(select);
    const uint16_t page0 = uint16_t((kRow - 1) * 160 + 2 * (kColumn - 1));
    const uint16_t page1 = uint16_t(page0 + platform::pc().peekWord(0x40, 0x4C));
    const Edit e = edit("    ", "ab<Enter>");
    EXPECT_EQ(e.buffer, "ab  ");
    EXPECT_EQ(platform::pc().peekWord(0xB800, page1), uint16_t(kDone << 8 | 'a'));
    EXPECT_EQ(platform::pc().peekWord(0xB800, page0), 0x0720);
    // The cursor of page 1 moved; page 0's stayed home.
    EXPECT_EQ(platform::pc().peek(0x40, 0x52), kColumn + 1);
    EXPECT_EQ(platform::pc().peek(0x40, 0x53), kRow - 1);
    EXPECT_EQ(platform::pc().peekWord(0x40, 0x50), 0);
}

TEST_F(FieldEditor, UsesTheColumnCountOfTheCurrentMode) {
    platform::pc().pokeWord(0x40, 0x4A, 40);
    edit("  ", "ab");
    EXPECT_EQ(platform::pc().peekWord(0xB800, uint16_t((kRow - 1) * 80 + 2 * (kColumn - 1))), uint16_t(kDone << 8 | 'a'));
}

TEST_F(FieldEditor, EveryCellAccessWaitsForARetraceOnTheColourGraphicsAdapter) {
    powerOn(*platform::findAdapterProfile("cga"));
    platform::pc().counters.retraceStarts = 0;
    edit("123456", "<Enter>");
    // Six cells shown, then six read and six given the done attribute.
    const uint64_t plain = platform::pc().counters.retraceStarts;
    EXPECT_EQ(plain, 18u);
    EXPECT_TRUE(platform::pc().interruptsEnabled());

    powerOn(*platform::findAdapterProfile("cga"));
    edit("123456", "<Del><Enter>");
    // Del: five cells read and written one to the left, the last blanked.
    EXPECT_EQ(platform::pc().counters.retraceStarts - plain, 11u);

    powerOn(*platform::findAdapterProfile("cga"));
    edit("123456", "<Ins>x<End><A-c><Enter>");
    // Insert: five read and written one to the right, then the character;
    // End reads from the last cell back to the text; Alt+C fills six.
    EXPECT_EQ(platform::pc().counters.retraceStarts - plain, 11u + 1u + 6u);

    powerOn(*platform::findAdapterProfile("vga"));
    edit("123456", "<Del><Enter>");
    EXPECT_EQ(platform::pc().counters.retraceStarts, 0u);
}

} // namespace
