// The terminal as the program leaves it, however it ends: whatever it
// changed while running is put back. The built program runs on a
// pseudo-terminal, and what it wrote is replayed through a small model of
// the terminal's state: cursor shown or hidden, the cursor shape, the
// alternate screen, the colour palette and the pictures it shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/PseudoTerminal.h"
#include "support/TerminalStream.h"

namespace {

// The terminal's state after it has taken the bytes (support/TerminalStream.h).
TerminalState replay(const std::string& bytes) { return replayTerminal(bytes); }

TEST(TerminalModel, FollowsTheSequencesThatChangeTheState) {
    const TerminalState changed = replay("\x1b[?1049h\x1b[?25l\x1b[1 q\x1b]4;16;rgb:00/00/AA\x1b\\\x1b_Ga=T,f=100;AAAA\x1b\\");
    EXPECT_FALSE(changed.cursorVisible);
    EXPECT_TRUE(changed.alternateScreen);
    EXPECT_TRUE(changed.shapeChanged);
    EXPECT_TRUE(changed.paletteChanged);
    EXPECT_EQ(changed.imagesShown, 1);
    const TerminalState restored = replay("\x1b[?1049h\x1b[?25l\x1b[1 q\x1b]4;16;rgb:00/00/AA\x1b\\\x1b_Ga=T,f=100;AAAA\x1b\\"
                                          "\x1b_Ga=d,d=I,i=1,q=2\x1b\\\x1b[2 q\x1b]104\x07\x1b[?12l\x1b[?25h\x1b[?1049l");
    EXPECT_TRUE(restored.cursorVisible);
    EXPECT_FALSE(restored.alternateScreen);
    EXPECT_FALSE(restored.shapeChanged);
    EXPECT_FALSE(restored.paletteChanged);
    EXPECT_EQ(restored.imagesShown, 0);
}

// What counts as well-formed output for the checks of the pseudo-terminal
// storm and the terminal fuzz target.
TEST(TerminalModel, TellsWellFormedOutputFromBroken) {
    const struct {
        const char* bytes;
        bool wellFormed;
    } cases[] = {
        {"\x1b[25;80H\x1b[0;1;37;44m\xe2\x95\x94 text\r\n\x1b(0q\x1b(B\x1b[?25l", true},
        {"\x1b]2;MURAVEL\x07\x1b_Ga=T,f=100;QUJD\x1b\\\x1bPq#0!10~-\x1b\\\x1b[16t\x1b[3 q", true},
        {"\x1b[26;1H", false},            // below the 25 rows
        {"\x1b[1;81H", false},            // right of the 80 columns
        {"\x1b[999999A", false},          // a parameter no writer needs
        {"\x1b[1;2", false},              // cut short at the end
        {"\x1b[1\x01H", false},           // a control byte inside
        {"\x1b]2;title\x01\x07", false},  // a control byte in a title
        {"text\x1b\\", false},            // ESC of no known sequence
        {"\x07", false},                  // a bell in the text
        {"\xc3", false},                  // half a character
        {"\xc0\xb9", false},              // an overlong form
        {"\xed\xa0\x80", false},          // a surrogate
        {"\x1b_Ga=T\x1b", false},         // an APC whose ESC ends nothing
    };
    for (const auto& c : cases) {
        TerminalStream stream;
        stream.feed(c.bytes);
        EXPECT_EQ(stream.finish().empty(), c.wellFormed) << testing::PrintToString(std::string(c.bytes)) << ": "
                                                         << stream.finish();
    }
}

class TerminalAtExit : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "muravel-exit-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The program in an xterm-like terminal that can change its palette and
    // its cursor shape, showing the graph as kitty pictures.
    std::unique_ptr<PseudoTerminal> start() {
        auto terminal = std::make_unique<PseudoTerminal>(
            std::vector<std::string>{MURAVEL_BINARY},
            std::vector<std::string>{"TERM=xterm-256color", "MURAVEL_GRAPHICS=kitty", "TMUX", "STY", "TERM_PROGRAM",
                                     "KITTY_WINDOW_ID", "MURAVEL_LPT1", "MURAVEL_LPT2", "MURAVEL_LPT3"},
            dir_.string());
        EXPECT_TRUE(terminal->started());
        EXPECT_TRUE(terminal->readUntilContains("EXIT to system")) << "no menu";
        return terminal;
    }
    static void expectRestored(const PseudoTerminal& terminal) {
        TerminalStream stream;
        stream.feed(terminal.output());
        EXPECT_EQ(stream.finish(), "") << "what the program wrote is not well-formed";
        EXPECT_EQ(leftBehind(stream.state()), "");
    }
    // Brings the program to a state in which it has changed everything it
    // can: the graph's picture shown, or the block cursor of insert mode.
    static void showGraph(PseudoTerminal& terminal) {
        terminal.type("7");
        ASSERT_TRUE(terminal.readUntilContains("a=T")) << "no picture of the graph";
        ASSERT_TRUE(replay(terminal.output()).paletteChanged) << "the palette was never changed: nothing to check";
    }
    static void insertMode(PseudoTerminal& terminal) {
        terminal.type("4");
        terminal.type("\x1b[2~");
        ASSERT_TRUE(terminal.readUntilContains("\x1b[1 q")) << "no block cursor in insert mode";
    }
    std::filesystem::path dir_;
};

TEST_F(TerminalAtExit, KeyNineAfterTheGraphAndAnEntryInInsertMode) {
    auto terminal = start();
    showGraph(*terminal);
    terminal->type("m");
    ASSERT_TRUE(terminal->readUntilContains("a=d")) << "the picture stays after M";
    insertMode(*terminal);
    terminal->type("7\r");
    ASSERT_TRUE(terminal->readUntilContains("\x1b[3 q")) << "no underline after the entry";
    terminal->type("9");
    const int status = terminal->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectRestored(*terminal);
}

TEST_F(TerminalAtExit, ASignalWhileTheGraphShows) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        auto terminal = start();
        showGraph(*terminal);
        kill(terminal->pid(), sig);
        const int status = terminal->waitForExit();
        ASSERT_NE(status, -1) << "the program did not end on signal " << sig;
        expectRestored(*terminal);
    }
}

TEST_F(TerminalAtExit, ASignalInInsertMode) {
    auto terminal = start();
    insertMode(*terminal);
    kill(terminal->pid(), SIGTERM);
    ASSERT_NE(terminal->waitForExit(), -1);
    expectRestored(*terminal);
}

// A SIGCONT with no stop before it (sent by another program) on the graph,
// where the cursor is hidden: the terminal still has the cursor shape the
// entry before gave it, and the program, which draws the whole screen again
// after a continue, still puts the shape back at its end.
TEST_F(TerminalAtExit, AContinueWithoutAStopOnTheGraphAfterAnEntry) {
    auto terminal = start();
    insertMode(*terminal);
    terminal->type("7\r");
    ASSERT_TRUE(terminal->readUntilContains("\x1b[3 q")) << "no underline after the entry";
    showGraph(*terminal);
    ASSERT_TRUE(terminal->readUntilWaitingForKey());
    const size_t before = terminal->output().size();
    kill(terminal->pid(), SIGCONT);
    ASSERT_TRUE(terminal->readUntil([before](const std::string& out) { return out.size() > before; }))
        << "the screen was not drawn again after the continue";
    ASSERT_TRUE(terminal->readUntilWaitingForKey());
    kill(terminal->pid(), SIGTERM);
    ASSERT_NE(terminal->waitForExit(), -1);
    expectRestored(*terminal);
}

} // namespace
