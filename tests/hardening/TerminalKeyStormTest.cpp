// The key storm through the terminal: the built program on a pseudo-terminal
// of 80x25 cells, fed thousands of hostile byte runs a terminal (or a cat on
// its keyboard) may send, interleaved with real keys: partial escape
// sequences, CSI with huge parameters, bracketed paste, mouse reports of
// every encoding, UTF-8 fragments, NULs and replies to queries nobody asked.
// After every round the program must answer a sentinel (a known key path to
// the graph and back to the menu) within a generous deadline; everything it
// writes must stay well-formed (support/TerminalStream.h); and ending it, by
// the exit key or by SIGTERM in the middle of a round, gives the terminal
// back as it was. The storm is seeded: MURAVEL_STORM_SEED=N reruns seed N.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hardening/MemoryDirectory.h"
#include "support/PseudoTerminal.h"
#include "support/TerminalStream.h"

namespace {

// Byte runs drawn from what terminals send. Never the byte of the exit key
// '9' (nor a sequence that decodes to it), so the program stays up through
// the storm, but its overlong UTF-8 forms, which must decode to nothing; and
// never the three bytes the line discipline turns into signals (Ctrl+C,
// Ctrl+Z, Ctrl+backslash): they never reach the program.
class HostileBytes {
public:
    explicit HostileBytes(uint32_t seed) : random_(seed) {}

    std::string next() {
        const uint32_t r = pick(100);
        std::string run;
        if (r < 40) run = key();
        else if (r < 48) run = partialEscape() + key();
        else if (r < 53) run = hugeCsi();
        else if (r < 57) run = "\x1b[200~" + printable(1 + pick(40)) + "\x1b[201~";
        else if (r < 65) run = mouseReport();
        else if (r < 73) run = utf8Fragment();
        else if (r < 76) run = std::string(1 + pick(8), '\0');
        else if (r < 86) run = reply();
        else if (r < 89) run = longString();
        else run = randomBytes(1 + pick(16));
        for (char& c : run)
            if (c == '9' || c == 0x03 || c == 0x1A || c == 0x1C) c = '8';
        return run;
    }

private:
    uint32_t pick(uint32_t n) { return uint32_t(random_() % n); }
    template <size_t N>
    const char* among(const char* const (&list)[N]) {
        return list[pick(N)];
    }

    std::string key() {
        static const char* const kKeys[] = {
            "1", "2", "3", "4", "5", "6", "7", "8", "\r", "\r", "M", "m", "P", "p", "0", "C", "D",
            "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOD", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~",
            "\x1b[5~", "\x1b[6~", "\x1bOP", "\x1b[15~", "\x1b[24~", "\x1b[1;5D", "\x1b[1;2C", "\x1b[Z", "\x1bx",
            "\x1b\r", "\x7f", "\b", "\t", "\x13", "\x11", "\x18", "\x1b", "\x1b[13;5u", "\x1b[27;5;13~"};
        if (pick(4) == 0) return printable(1);
        return among(kKeys);
    }
    std::string partialEscape() {
        static const char* const kStarts[] = {"\x1b", "\x1b[", "\x1b[1;", "\x1b[?", "\x1bO", "\x1b]", "\x1bP",
                                              "\x1b_G", "\x1b[<0;", "\x1b[M", "\x1b\x1b", "\x1b[["};
        return among(kStarts);
    }
    std::string digits(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += char('0' + pick(9));
        return text;
    }
    std::string hugeCsi() {
        static const char kFinals[] = "ABCDHFPQRS~^$@tcmMqRu";
        std::string text = pick(3) == 0 ? "\x1b[?" : "\x1b[";
        const int params = 1 + int(pick(20));
        for (int i = 0; i < params; ++i) text += (i ? ";" : "") + digits(6 + int(pick(30)));
        return text + kFinals[pick(sizeof kFinals - 1)];
    }
    std::string mouseReport() {
        switch (pick(3)) {
        case 0: return "\x1b[M" + randomBytes(3);
        case 1: return "\x1b[<" + digits(1 + pick(3)) + ";" + digits(1 + pick(4)) + ";" + digits(1 + pick(4)) +
                       (pick(2) ? "M" : "m");
        default: return "\x1b[" + digits(2) + ";" + digits(1 + pick(3)) + ";" + digits(1 + pick(3)) + "M";
        }
    }
    std::string utf8Fragment() {
        static const char* const kFragments[] = {"\xc3\xa9", "\xe2\x82\xac", "\xe2\x95\x94", "\xf0\x9f\x98\x80",
                                                 "\xc3", "\xe2\x95", "\xf0\x9f\x98", "\x80", "\xbf\xbf", "\xff",
                                                 "\xfe", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                                 "\xe0\x80\xb9", "\xf0\x80\x80\xb9"};
        return among(kFragments);
    }
    std::string reply() {
        static const char* const kReplies[] = {
            "\x1b[?62;4;22c", "\x1b[?1;2c", "\x1b[>41;388;0c", "\x1b[6;16;8t", "\x1b[4;400;640t", "\x1b[6;88888;88888t",
            "\x1b[6;0;0t", "\x1b[8;25;80t", "\x1b_Gi=31;OK\x1b\\", "\x1b_Gi=31;EINVAL:bad\x1b\\", "\x1b_Gi=1;ENOENT\x07",
            "\x1b[?2;0;640;400S", "\x1b[?2;0;88888;88888S", "\x1b[12;40R", "\x1b[?1036;1$y", "\x1b[I", "\x1b[O",
            "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]10;rgb:ffff/ffff/ffff\x07", "\x1bP>|XTerm(388)\x1b\\",
            "\x1bP1$r0m\x1b\\"};
        return among(kReplies);
    }
    // A string longer than the decoder keeps, ended, or cancelled by CAN.
    std::string longString() {
        std::string text = pick(2) ? "\x1b]2;" : "\x1b_G";
        text += printable(300 + pick(2000));
        return text + (pick(2) ? "\x1b\\" : "\x18");
    }
    std::string printable(size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += char(0x20 + pick(0x5F));
        return text;
    }
    std::string randomBytes(size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += char(pick(256));
        return text;
    }

    // mt19937's output is fixed by the standard, so a seed means the same
    // storm everywhere.
    std::mt19937 random_;
};

constexpr uint32_t kSeed = 0x54545953;
constexpr int kRounds = 4;
constexpr int kRunsPerRound = 1000;

uint32_t stormSeed(uint32_t fallback) {
    const char* given = std::getenv("MURAVEL_STORM_SEED");
    return given ? uint32_t(std::strtoul(given, nullptr, 0)) : fallback;
}

struct StormCase {
    const char* graphics;  // MURAVEL_GRAPHICS
    const char* graphSign;  // what the program writes once the graph is shown
    bool endBySignal;
};
void PrintTo(const StormCase& c, std::ostream* out) { *out << c.graphics; }

class TerminalKeyStorm : public testing::TestWithParam<StormCase> {
protected:
    // The output read so far is well-formed.
    void expectWellFormed(PseudoTerminal& terminal) {
        stream_.feed(std::string_view(terminal.output()).substr(checked_));
        checked_ = terminal.output().size();
        ASSERT_EQ(stream_.problem(), "") << "what the program wrote around byte " << stream_.bytes() << ": "
                                         << testing::PrintToString(terminal.output().substr(
                                                stream_.bytes() > 40 ? stream_.bytes() - 40 : 0, 80));
    }
    // Types the keys one group at a time, each taken before the next is
    // typed: the printer set-up empties the keyboard buffer before it reads a
    // key, so keys typed ahead of it are lost.
    static void typeTaken(PseudoTerminal& terminal, const std::vector<std::string>& groups) {
        for (const std::string& group : groups) {
            ASSERT_TRUE(terminal.type(group));
            ASSERT_TRUE(terminal.readUntilWaitingForKey()) << "keys not taken: " << testing::PrintToString(group);
        }
    }
    TerminalStream stream_;
    size_t checked_ = 0;
};

TEST_P(TerminalKeyStorm, HostileBytesLeaveTheProgramAnsweringAndTheTerminalWhole) {
    const StormCase& c = GetParam();
    const uint32_t seed = stormSeed(kSeed + uint32_t(c.graphics[0]));
    SCOPED_TRACE("storm seed " + std::to_string(seed) + " (MURAVEL_STORM_SEED=" + std::to_string(seed) + " reruns it)");
    HostileBytes storm(seed);
    MemoryDirectory scratch;
    PseudoTerminal terminal({MURAVEL_BINARY},
                            {"TERM=xterm-256color", std::string("MURAVEL_GRAPHICS=") + c.graphics, "TMUX", "STY",
                             "TERM_PROGRAM", "KITTY_WINDOW_ID", "XTERM_VERSION", "MURAVEL_LPT1", "MURAVEL_LPT2",
                             "MURAVEL_LPT3"},
                            scratch.path().string());
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readUntilContains("EXIT to system")) << "no menu";

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string bytes;
        for (int i = 0; i < kRunsPerRound; ++i) bytes += storm.next();
        ASSERT_TRUE(terminal.type(bytes)) << "the program stopped reading its terminal";
        if (c.endBySignal && round == kRounds - 1) break;  // a signal in the middle of the storm

        // The sentinel. CAN ends any sequence the storm left unfinished (a
        // mouse report takes at most three more bytes); three Enters end any
        // entry field (the third after a refused number); M leaves the graph;
        // 1 and 5 finish the printer set-up wherever it is, or store 5 as the
        // height; the resolution is set to one the graph takes. Then the
        // graph, and back to the menu.
        ASSERT_NO_FATAL_FAILURE(typeTaken(terminal, {"\x18\x18\x18\x18", "\r", "\r", "\r", "M", "1", "5", "\r", "\r",
                                                     "\r", "6", "L", "O", "W", "\r"}));
        ASSERT_TRUE(terminal.type("7"));
        ASSERT_TRUE(terminal.readUntilContains(c.graphSign, std::chrono::seconds(60))) << "no graph after the storm";
        ASSERT_TRUE(terminal.readUntilWaitingForKey(std::chrono::seconds(60)));
        ASSERT_TRUE(terminal.type("M"));
        ASSERT_TRUE(terminal.readUntilContains("EXIT to system", std::chrono::seconds(60))) << "no menu after M";
        ASSERT_NO_FATAL_FAILURE(expectWellFormed(terminal));
    }

    if (c.endBySignal) {
        kill(terminal.pid(), SIGTERM);
        const int status = terminal.waitForExit(std::chrono::seconds(60));
        ASSERT_NE(status, -1) << "SIGTERM did not end the program";
    } else {
        ASSERT_TRUE(terminal.readUntilWaitingForKey(std::chrono::seconds(60)));
        ASSERT_TRUE(terminal.type("9"));
        const int status = terminal.waitForExit(std::chrono::seconds(60));
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ASSERT_NO_FATAL_FAILURE(expectWellFormed(terminal));
    EXPECT_EQ(stream_.finish(), "");
    EXPECT_EQ(leftBehind(stream_.state()), "");
}

INSTANTIATE_TEST_SUITE_P(Graphics, TerminalKeyStorm,
                         testing::Values(StormCase{"text", "<M>enu", false}, StormCase{"kitty", "a=T", true}),
                         [](const testing::TestParamInfo<StormCase>& info) { return std::string(info.param.graphics); });

} // namespace
