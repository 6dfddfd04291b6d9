/*
 * Runs probeTerminal() against two pipes that play the terminal. The test reads the queries from
 * one pipe and writes answers into the other, using a second thread where they must arrive while
 * the probe waits. It checks replies that come in pieces, a key typed among them, and the time
 * limit when nothing comes. The caller owns the KeyDecoder, which outlives the probe and so can
 * still recognise late answers.
 */
#include "host/terminal/TerminalProbe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace muravel::host::terminal {
namespace {

using namespace std::chrono_literals;

const std::string kQueries = capabilityQueries(capabilityRules().back());

// The program's side of a terminal: it writes queries into `toTerminal` and
// reads answers from `fromTerminal`.
struct FakeTerminal {
    // pipe() puts the read end at index 0 and the write end at index 1. The probe gets
    // fromTerminal[0] and toTerminal[1]; the test uses the other two.
    int toTerminal[2];
    int fromTerminal[2];
    FakeTerminal() {
        EXPECT_EQ(pipe(toTerminal), 0);
        EXPECT_EQ(pipe(fromTerminal), 0);
    }
    ~FakeTerminal() {
        for (int fd : {toTerminal[0], toTerminal[1], fromTerminal[0], fromTerminal[1]}) close(fd);
    }
    std::string received() {
        std::string bytes(4096, '\0');
        const ssize_t n = read(toTerminal[0], bytes.data(), bytes.size());
        bytes.resize(n > 0 ? size_t(n) : 0);
        return bytes;
    }
    void answer(const std::string& bytes) { ASSERT_EQ(write(fromTerminal[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

TEST(TerminalProbe, RepliesAreTakenAndKeysTypedMeanwhileKept) {
    FakeTerminal terminal;
    std::string asked;
    std::thread answering([&] {
        asked = terminal.received();
        // A key typed before the replies, replies split across writes.
        terminal.answer("7\x1b_Gi=31;O");
        // The pause makes it likely that the probe reads the first piece alone, with the graphics
        // reply cut in the middle of "OK".
        std::this_thread::sleep_for(5ms);
        terminal.answer("K\x1b\\\x1b[6;16;8t\x1b[?62;4");
        terminal.answer("c");
    });
    KeyDecoder decoder;
    const auto result = probeTerminal(terminal.fromTerminal[0], terminal.toTerminal[1], decoder, kQueries, 2000ms);
    // The join must come before asked is read, because the other thread writes it.
    answering.join();
    EXPECT_EQ(asked, kQueries);
    EXPECT_TRUE(result.answered());
    EXPECT_TRUE(result.replies.kittyGraphicsOk);
    EXPECT_EQ(result.replies.cellWidth, 8);
    EXPECT_EQ(result.replies.cellHeight, 16);
    ASSERT_EQ(result.keys.size(), 1u);
    EXPECT_EQ(result.keys[0].character, '7');
    EXPECT_FALSE(decoder.pending());
}

TEST(TerminalProbe, ATerminalThatNeverAnswersCostsTheTimeLimitThenText) {
    FakeTerminal terminal;
    KeyDecoder decoder;
    const auto start = std::chrono::steady_clock::now();
    const auto result = probeTerminal(terminal.fromTerminal[0], terminal.toTerminal[1], decoder, kQueries, 60ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.answered());
    EXPECT_GE(waited, 60ms);
    EXPECT_LT(waited, 5s);  // it gave up instead of waiting for an answer
    const TerminalEnvironment xterm{"xterm-256color", "", "", "", "", ""};
    EXPECT_EQ(detectCapabilities(xterm, result.replies, {25, 80, 0, 0}, true).method, GraphicsMethod::Text);

    // The answers coming after all are replies, never keys.
    terminal.answer("\x1b[?63;4c\x1b_Gi=31;OK\x1b\\");
    char bytes[64];
    // The answer is already in the pipe, so this read does not block.
    const ssize_t n = read(terminal.fromTerminal[0], bytes, sizeof bytes);
    decoder.feed(bytes, size_t(n));
    for (const auto& event : decoder.take()) EXPECT_TRUE(std::holds_alternative<TerminalReply>(event));
}

} // namespace
} // namespace muravel::host::terminal
