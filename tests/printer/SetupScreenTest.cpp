/*
 * Tests the printer set-up from a single key up to whole scripted runs of the program. A table
 * first checks the state change for each key with no screen involved; the later tests type keys
 * through a scripted frontend, keep the screen at every wait, and compare it with one built by
 * hand over the expected menu. What was saved is checked in MURAVPR.INI and in the global printer
 * set-up, which outlives a single run, as does the global Pc. Each test that saves does so inside
 * its own ScopedWorkDirectory.
 */
#include "printer/SetupScreen.h"

#include <gtest/gtest.h>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "printer/PrinterSetup.h"
#include "printer/PrinterTestSupport.h"
#include "shell/MenuScreenTest.h"

using namespace muravel;
using platform::asciiKey;
using printer::SetupState;
using printer::SetupStep;
namespace keys = platform::keys;

namespace {

TEST(SetupStates, EachStepTakesOnlyItsKeys) {
    struct Case {
        SetupState before;
        uint8_t character;
        SetupState after;
    };
    const SetupState port{};
    // The text stays a single space until a kind is chosen, so an entry still in progress differs
    // from dot matrix, which is saved as an empty text.
    auto kind = [](int16_t p) { return SetupState{SetupStep::KindEntry, p, " "}; };
    auto saved = [](int16_t p, const char* text) { return SetupState{SetupStep::Saved, p, text}; };
    const Case cases[] = {
        {port, '1', kind(1)},
        {port, '2', kind(2)},
        {port, '3', kind(3)},
        {port, '0', port},
        {port, '4', {SetupStep::PortEntry, 4, " "}},
        {port, '9', {SetupStep::PortEntry, 9, " "}},
        {port, 'a', port},
        {port, 0x1B, port},
        {port, 0x00, port},  // a key without a character
        {kind(2), '5', saved(2, "150")},
        {kind(2), '1', saved(2, "100")},
        {kind(2), '0', saved(2, "")},
        {kind(2), '2', kind(2)},
        {kind(2), 'x', kind(2)},
        {kind(2), 0x0D, kind(2)},
        {kind(2), 0x00, kind(2)},
    };
    // The key is printed as a number because a uint8_t would go out as a raw character, and 0x00
    // or 0x1B would be unreadable in a failure.
    for (const Case& c : cases) EXPECT_EQ(printer::afterKey(c.before, c.character), c.after) << int(c.character);
}

// The menu with the set-up box drawn over it, as far as the given step.
ExpectedScreen expectedSetupScreen(bool withKindPrompt) {
    ExpectedScreen s = expectedMenuScreen();
    s.fill(2, 20, 9, 56, 0x30);
    std::string line;
    // The box spans columns 20 to 56, 37 cells: two corners and 35 dashes. The dash takes several
    // bytes in UTF-8, so the line is built by appending strings, not by repeating a char.
    for (int i = 0; i < 35; ++i) line += "─";
    s.text(2, 20, "┌" + line + "┐", 0x30);
    for (int r = 3; r <= 8; ++r) {
        s.text(r, 20, "│", 0x30);
        s.text(r, 56, "│", 0x30);
    }
    s.text(9, 20, "└" + line + "┘", 0x30);
    s.text(3, 26, "Printer port (1, 2, 3) ", 0x3F);
    if (withKindPrompt) {
        s.text(5, 24, "150dpi,   100dpi,  Dot matrix", 0x31);
        s.text(6, 24, "   └───┐    │           │", 0x30);
        s.text(7, 24, "       │    │    ┌──────┘", 0x30);
        s.text(8, 24, "      (5,   1,   0)", 0x3F);
    }
    return s;
}

// One screen is kept for each wait, so screens[0] is the menu before any key and screens[i] is
// what stands after i keys. A run that fails before its first wait keeps none.
struct ProgramRun {
    std::vector<std::vector<platform::TextCell>> screens;
    host::ScriptRunResult result;
};
ProgramRun runProgram(const std::vector<platform::PcKey>& keys) {
    ProgramRun r;
    host::ScriptFrontend frontend(keys);
    frontend.onWait = [&](const platform::Pc& pc) { r.screens.push_back(platform::visibleTextCells(pc)); };
    r.result = host::runScripted(frontend);
    return r;
}

// Rows 1 to 24: the bottom row is the menu's notice, which the set-up never touches.
void expectScreen(std::vector<platform::TextCell> actual, ExpectedScreen expected) {
    // Both arguments are copies, so blanking row 25 in each takes it out of the comparison without
    // touching the caller's recorded screens.
    for (size_t cell = 24 * 80; cell < 25 * 80; ++cell) actual[cell] = expected.cells[cell] = {};
    EXPECT_TRUE(actual == expected.cells) << describeDifferences(expected.cells, actual);
}

TEST(SetupScreen, EightTwoZeroSavesPortTwoDotMatrixAndTheMenuComesBack) {
    ScopedWorkDirectory dir;
    const ProgramRun r = runProgram({asciiKey('8'), asciiKey('2'), asciiKey('0')});
    ASSERT_EQ(r.screens.size(), 4u);
    expectScreen(r.screens[1], expectedSetupScreen(false));
    expectScreen(r.screens[2], expectedSetupScreen(true));
    // Compared whole, bottom row included, since both are recordings of the same menu.
    EXPECT_TRUE(r.screens[3] == r.screens[0]);
    // The empty text of dot matrix is written to the file as NULL, while in memory it remains
    // empty.
    EXPECT_EQ(fileBytes(dir.path() / "MURAVPR.INI"), " 2            NULL\r\n");
    EXPECT_TRUE(printer::printerSetup().configured);
    EXPECT_EQ(printer::printerSetup().port, 2);
    EXPECT_EQ(printer::printerSetup().dpiText, "");
    // The cursor stays where the menu left it.
    EXPECT_EQ(platform::pc().cursorRow(), 0);
}

TEST(SetupScreen, KeysEachPromptDoesNotTakeLeaveTheScreenAsItWas) {
    ScopedWorkDirectory dir;
    const std::vector<platform::PcKey> refused = {asciiKey('0'), asciiKey('4'), asciiKey('9'), asciiKey('a'),
                                                  keys::Esc,     keys::F1,      keys::Up,      platform::altKey('c')};
    std::vector<platform::PcKey> script = {asciiKey('8')};
    script.insert(script.end(), refused.begin(), refused.end());
    script.push_back(asciiKey('1'));
    script.insert(script.end(), refused.begin() + 1, refused.end());  // '0' would choose here
    script.push_back(asciiKey('5'));
    const ProgramRun r = runProgram(script);
    ASSERT_EQ(r.screens.size(), script.size() + 1);
    // Screen 0 is the menu, 1 the port prompt, 2 to 9 follow the eight refused keys, and 10
    // follows the '1'. The last screen, 18, comes after the '5' has closed the box, so the second
    // loop stops at 17.
    const size_t kindPromptShown = 1 + refused.size() + 1;
    for (size_t i = 1; i < kindPromptShown; ++i) expectScreen(r.screens[i], expectedSetupScreen(false));
    for (size_t i = kindPromptShown; i < r.screens.size() - 1; ++i) expectScreen(r.screens[i], expectedSetupScreen(true));
    EXPECT_EQ(fileBytes(dir.path() / "MURAVPR.INI"), " 1            150\r\n");
}

TEST(SetupScreen, AWrongKindKeyRedrawsThePromptAndDropsTheKeysTypedWithIt) {
    ScopedWorkDirectory dir;
    platform::Pc& pc = platform::pc();
    pc.reset(platform::defaultAdapterProfile());
    // The set-up is global, so values left by an earlier test could otherwise satisfy the checks
    // below.
    printer::resetPrinterSetup();
    // The port key comes with a 5 typed right after it, and the wrong kind
    // key with a 1: both go before the next prompt reads.
    KeyGroupsFrontend frontend({{asciiKey('3'), asciiKey('5')}, {asciiKey('x'), asciiKey('1')}, {asciiKey('0')}});
    pc.attach(&frontend);
    int promptDraws = 0;
    // Row 8 is drawn anew for every kind key read: blank it after each wait
    // and count the waits at which it is back.
    struct Watch : platform::Frontend {
        // Passes every call on to the inner frontend, which supplies the keys and counts the
        // waits. The count is held by reference so that the test can read it afterwards.
        KeyGroupsFrontend& inner;
        int& draws;
        Watch(KeyGroupsFrontend& i, int& d) : inner(i), draws(d) {}
        void waitForKey(platform::Pc& pc) override {
            if (platform::screenRowText(pc, 8).find("(5,   1,   0)") != std::string::npos) ++draws;
            blankPromptRow(pc);
            inner.waitForKey(pc);
        }
        void pollKeys(platform::Pc& pc) override { inner.pollKeys(pc); }
        static void blankPromptRow(platform::Pc& pc) {
            // Rows and columns count from 0 here and a cell is two bytes, so this overwrites only
            // the characters of row 8, columns 24 to 43, and leaves their attributes.
            for (int col = 23; col < 43; ++col) pc.poke(pc.textSegment(), uint16_t((7 * 80 + col) * 2), ' ');
        }
    } watch(frontend, promptDraws);
    pc.attach(&watch);
    printer::runPrinterSetup();
    // The Pc outlives this test, so it must let go of the local frontends before they are
    // destroyed.
    pc.attach(nullptr);
    EXPECT_EQ(frontend.waits, 3);
    // Of the three waits, the first is at the port prompt; the kind prompt is seen at the second
    // and, redrawn after the 'x', at the third.
    EXPECT_EQ(promptDraws, 2);
    EXPECT_EQ(printer::printerSetup().port, 3);
    // Had the early '5' or '1' survived, this would be "150" or "100".
    EXPECT_EQ(printer::printerSetup().dpiText, "");
    EXPECT_EQ(fileBytes(dir.path() / "MURAVPR.INI"), " 3            NULL\r\n");
}

TEST(SetupScreen, RunningItAgainRewritesTheFileAndAStartReadsIt) {
    ScopedWorkDirectory dir;
    // Sets up twice in one run: port 3 dot matrix, then port 1 at 100 dpi. Only the second line
    // may remain in the file.
    runProgram({asciiKey('8'), asciiKey('3'), asciiKey('0'), asciiKey('8'), asciiKey('1'), asciiKey('1')});
    EXPECT_EQ(fileBytes(dir.path() / "MURAVPR.INI"), " 1            100\r\n");
    runProgram({});
    EXPECT_TRUE(printer::printerSetup().configured);
    EXPECT_EQ(printer::printerSetup().port, 1);
    EXPECT_EQ(printer::printerSetup().dpiText, "100");
}

TEST(SetupScreen, ATruncatedFileEndsTheStartWithItsMessage) {
    ScopedWorkDirectory dir;
    // The line has a port but no kind, so reading the second value runs out of file before the
    // menu first waits for a key.
    writeBytes(dir.path() / "MURAVPR.INI", " 2\r\n");
    const ProgramRun r = runProgram({});
    EXPECT_TRUE(r.result.fatal);
    EXPECT_EQ(r.result.fatalMessage, "Input past end of file in MURAVPR.INI");
    EXPECT_TRUE(r.screens.empty());
}

} // namespace

namespace {

TEST(SetupScreen, PPrintsOnlyOnceASetUpIsDone) {
    ScopedWorkDirectory dir;
    RecordingPrinter printer;
    host::ScriptFrontend frontend({asciiKey('7'), asciiKey('P'), asciiKey('p'), asciiKey('M'), asciiKey('8'),
                                   asciiKey('3'), asciiKey('5'), asciiKey('7'), asciiKey('p'), asciiKey('M')});
    size_t sentBeforeSetUp = 0;
    frontend.onWait = [&](const platform::Pc&) {
        // Six of the ten keys are left once '7', 'P', 'p' and 'M' have been taken, so this catches
        // anything sent before the set-up begins.
        if (frontend.keysLeft() == 6) sentBeforeSetUp = printer.bytes.size();
    };
    host::runScripted(frontend);
    EXPECT_EQ(sentBeforeSetUp, 0u);
    // 30118 bytes in all: the 12 checked below, 350 rows of 86 bytes, and 6 to finish. A second
    // printout would double the count.
    EXPECT_EQ(printer.bytes.size(), 12u + 350u * 86u + 4u + 2u);
    EXPECT_EQ(printer.bytes.substr(0, 12), "\x1B*t150R\x1B*r1A");
    // Printers are counted from 0, so port 3 is printer 2.
    EXPECT_EQ(printer.printers.front(), 2);
}

} // namespace
