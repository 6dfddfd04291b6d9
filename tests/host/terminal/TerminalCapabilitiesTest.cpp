/*
 * Checks how a terminal's environment, its answers to the start-up queries and its window size
 * combine into a graphics method and a cell size. A table of terminals drives most tests:
 * repliesFrom() turns a row's answer bytes into TerminalReplies through a KeyDecoder, and
 * detectCapabilities() then decides from them. The remaining tests cover the user's override, the
 * order in which cell size sources are tried, and the text of the queries. Several tests pick a
 * terminal from the table by its index, so the order of the rows matters.
 */
#include "host/terminal/TerminalCapabilities.h"

#include <gtest/gtest.h>

namespace muravel::host::terminal {
namespace {

// What a terminal says to the start-up queries, as bytes.
TerminalReplies repliesFrom(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    TerminalReplies replies;
    // Events that are not replies are dropped here, so an answer that the decoder took for a key
    // would show up in the tests only as a missing reply.
    for (auto& event : decoder.take())
        if (auto* reply = std::get_if<TerminalReply>(&event)) noteReply(replies, *reply);
    return replies;
}

struct Terminal {
    const char* name;
    TerminalEnvironment env;
    std::string answers;  // to capabilityQueries(), in the order sent
    WindowSize window;
    // The method expected when sixel support is built in. A 4 in "\x1b[?62;4c" leads to Sixel, but
    // the 4 in "\x1b[?1;4c" does not, as that is a VT100-class reply.
    GraphicsMethod method;
    // Width first, while the replies carry the height first: "\x1b[6;16;8t" gives {8, 16}. A text
    // area reply of 350 by 640 pixels gives 640 / 80 = 8 and 350 / 25 = 14. An empty cell means
    // that no source gave a size.
    CellSize cell;
    // Whether the rule for env sends queries, which is not the same as getting answers: "never
    // answers" is queried and stays silent, the dumb terminal is not asked at all.
    bool queried;
};

// Rows, columns, then width and height in pixels. With no pixel sizes the window cannot give a
// cell size, so a size expected with this window must come from the replies.
const WindowSize k80x25{25, 80, 0, 0};

// Replies recorded from the terminals, trimmed to what is read.
const Terminal kTerminals[] = {
    {"xterm -ti vt340", {"xterm", "", "", "", "", ""},
     "\x1b[6;13;6t\x1b[?2;0;1000;1000S\x1b[?63;1;2;4;6;9;15;16;22;28c", {25, 80, 480, 325},
     GraphicsMethod::Sixel, {6, 13}, true},
    {"xterm without sixel", {"xterm-256color", "", "", "", "", ""},
     "\x1b[6;17;9t\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", k80x25, GraphicsMethod::Text, {9, 17}, true},
    {"kitty", {"xterm-kitty", "", "3", "", "", ""},
     "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[4;500;800t\x1b[?62;c", {25, 80, 800, 500},
     GraphicsMethod::Kitty, {10, 20}, true},
    {"WezTerm", {"xterm-256color", "WezTerm", "", "", "", ""},
     "\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?65;4;6;18;22c", {25, 80, 640, 400}, GraphicsMethod::Kitty, {8, 16}, true},
    {"WezTerm, kitty images off", {"xterm-256color", "WezTerm", "", "", "", ""},
     "\x1b[6;16;8t\x1b[?65;4;6;18;22c", k80x25, GraphicsMethod::Sixel, {8, 16}, true},
    {"tmux 3.3", {"tmux-256color", "tmux", "", "/tmp/tmux-0/default,1234,0", "", ""},
     "\x1b[?1;2c", k80x25, GraphicsMethod::Text, {}, true},
    {"tmux inside kitty", {"screen-256color", "tmux", "1", "/tmp/tmux-0/default,1234,0", "", ""},
     "\x1b[?1;2c", k80x25, GraphicsMethod::Text, {}, true},
    {"tmux built with sixel", {"tmux-256color", "tmux", "", "/tmp/tmux-0/default,1234,0", "", ""},
     "\x1b[?62;4c", {25, 80, 800, 500}, GraphicsMethod::Sixel, {10, 20}, true},
    {"tmux, TMUX dropped by env -u", {"screen-256color", "tmux", "", "", "", ""}, "\x1b[?1;2c", k80x25,
     GraphicsMethod::Text, {}, true},
    {"GNU screen", {"screen", "", "", "", "1234.pts-0.host", ""}, "\x1b[?1;2c", k80x25, GraphicsMethod::Text, {}, true},
    {"dumb terminal", {"dumb", "", "", "", "", ""}, "", k80x25, GraphicsMethod::Text, {}, false},
    {"no TERM", {"", "", "", "", "", ""}, "", k80x25, GraphicsMethod::Text, {}, false},
    {"Linux console", {"linux", "", "", "", "", ""}, "", k80x25, GraphicsMethod::Text, {}, false},
    {"never answers", {"xterm-256color", "", "", "", "", ""}, "", k80x25, GraphicsMethod::Text, {}, true},
    {"kitty over a slow link", {"xterm-kitty", "", "", "", "", ""}, "", k80x25, GraphicsMethod::Kitty, {}, true},
    {"kitty refusing images", {"xterm-kitty", "", "", "", "", ""},
     "\x1b_Gi=31;EINVAL:images are off\x1b\\\x1b[?62;c", k80x25, GraphicsMethod::Text, {}, true},
    {"VT100-class reply with option 4", {"vt100", "", "", "", "", ""}, "\x1b[?1;4c", k80x25, GraphicsMethod::Text, {},
     true},
    {"cell size from the text area only", {"xterm", "", "", "", "", ""}, "\x1b[4;350;640t\x1b[?62;4c", k80x25,
     GraphicsMethod::Sixel, {8, 14}, true},
};

TEST(TerminalCapabilities, TheRuleTableDecidesForEachTerminal) {
    for (const auto& terminal : kTerminals) {
        SCOPED_TRACE(terminal.name);
        const auto caps = detectCapabilities(terminal.env, repliesFrom(terminal.answers), terminal.window, true);
        // Comparing the names as text makes a failure print words, with the reason for the choice
        // beside them.
        EXPECT_EQ(methodName(caps.method), std::string(methodName(terminal.method))) << caps.reason;
        EXPECT_EQ(caps.cell.width, terminal.cell.width);
        EXPECT_EQ(caps.cell.height, terminal.cell.height);
        EXPECT_EQ(ruleFor(terminal.env).query, terminal.queried);
    }
}

TEST(TerminalCapabilities, TheSixelLimitIsKept) {
    // The first row answers "\x1b[?2;0;1000;1000S": item 2, status 0 for success, then the largest
    // width and height.
    const auto caps = detectCapabilities(kTerminals[0].env, repliesFrom(kTerminals[0].answers), k80x25, true);
    EXPECT_EQ(caps.sixelMaxWidth, 1000);
    EXPECT_EQ(caps.sixelMaxHeight, 1000);
}

TEST(TerminalCapabilities, ABuildWithoutLibsixelShowsTextWhereSixelWouldBe) {
    // The same environment and replies give Sixel in the table test; with the last argument false
    // the choice falls back to Text.
    const auto caps = detectCapabilities(kTerminals[0].env, repliesFrom(kTerminals[0].answers), k80x25, false);
    EXPECT_EQ(caps.method, GraphicsMethod::Text);
}

TEST(TerminalCapabilities, MuravelGraphicsOverridesTheTable) {
    struct Case {
        const char* value;
        const Terminal& terminal;
        GraphicsMethod method;
    };
    // Index 2 is kitty, 5 is tmux and 0 is an xterm with sixel, so moving rows in kTerminals
    // changes what is tested here. "auto" and the empty string leave the decision to the rules,
    // hence the rows' own methods in the last two cases.
    const Case cases[] = {
        {"text", kTerminals[2], GraphicsMethod::Text},    // kitty shown as text
        {"sixel", kTerminals[2], GraphicsMethod::Sixel},  // the choice stands, shown or not
        {"kitty", kTerminals[5], GraphicsMethod::Kitty},  // tmux: the user knows better
        {"auto", kTerminals[0], GraphicsMethod::Sixel},
        {"", kTerminals[2], GraphicsMethod::Kitty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A copy, because the table is constant and shared with the other tests; only the override
        // differs from the row.
        auto env = c.terminal.env;
        env.graphics = c.value;
        const auto caps = detectCapabilities(env, repliesFrom(c.terminal.answers), c.terminal.window, true);
        EXPECT_EQ(caps.method, c.method);
    }
}

TEST(TerminalCapabilities, ABadOverrideIsAClearError) {
    TerminalEnvironment env{"xterm", "", "", "", "", "pixels"};
    try {
        graphicsOverride(env);
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and fails the test by itself.
        FAIL() << "no error for MURAVEL_GRAPHICS=pixels";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "MURAVEL_GRAPHICS is 'pixels'; it must be kitty, sixel, text or auto");
    }
    env.graphics = "sixel";
    // A valid value can fail too: sixel asked for by name in a build without it is an error,
    // whereas sixel found by the rules turns into Text.
    EXPECT_THROW(detectCapabilities(env, {}, k80x25, false), std::invalid_argument);
}

TEST(TerminalCapabilities, CellSizeComesFromTheBestSourceAtHand) {
    // The replies are filled in step by step, so each expectation depends on the assignments
    // before it. With 25 rows of 80 columns, 720 by 400 pixels give 9 by 16, and 800 by 500 give
    // 10 by 20.
    TerminalReplies replies;
    EXPECT_FALSE(cellSizeOf(replies, {25, 80, 0, 0}).known());
    EXPECT_EQ(cellSizeOf(replies, {25, 80, 720, 400}), (CellSize{9, 16}));  // the window size ioctl
    replies.textAreaWidth = 800;
    replies.textAreaHeight = 500;
    EXPECT_EQ(cellSizeOf(replies, {25, 80, 0, 0}), (CellSize{10, 20}));     // CSI 14 t
    replies.cellWidth = 7;
    replies.cellHeight = 15;
    EXPECT_EQ(cellSizeOf(replies, {25, 80, 720, 400}), (CellSize{7, 15}));  // CSI 16 t first
    replies.cellWidth = 0;  // an implausible answer is not taken
    // The text area values are still set, yet the window's pixels win. The order is therefore cell
    // report, window, text area.
    EXPECT_EQ(cellSizeOf(replies, {25, 80, 720, 400}), (CellSize{9, 16}));
}

TEST(TerminalCapabilities, TheQueriesEndWithTheSentinel) {
    const std::string queries = capabilityQueries(ruleFor(kTerminals[0].env));
    // a=q asks without displaying anything, and i=31 is the number that the answer must carry. One
    // pixel of 24 bits is three bytes, which base64 writes as the four characters AAAA.
    EXPECT_TRUE(queries.starts_with("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"));
    // The device attributes request has to be last: terminals answer in order, so its reply shows
    // that no answer to an earlier query is still to come.
    EXPECT_TRUE(queries.ends_with("\x1b[c"));
    EXPECT_NE(queries.find("\x1b[16t"), std::string::npos);
    EXPECT_NE(queries.find("\x1b[14t"), std::string::npos);
}

TEST(TerminalCapabilities, MultiplexersAreNotSentTheKittyQuery) {
    // tmux would show it as the pane title, GNU screen on its status line.
    for (const auto& terminal : kTerminals) {
        const auto& rule = ruleFor(terminal.env);
        if (!rule.query) continue;
        const bool multiplexer = rule.name == "tmux" || rule.name == "GNU screen";
        SCOPED_TRACE(terminal.name);
        // Comparing two booleans checks both directions: a multiplexer must not get the kitty
        // query, and the other queried terminals must.
        EXPECT_EQ(capabilityQueries(rule).find("\x1b_G") == std::string::npos, multiplexer);
        EXPECT_TRUE(capabilityQueries(rule).ends_with("\x1b[c"));
    }
}

TEST(TerminalCapabilities, KittyIsNotAskedForTheSixelSize) {
    const auto& rule = ruleFor(kTerminals[2].env);
    EXPECT_EQ(rule.name, "kitty");
    EXPECT_EQ(capabilityQueries(rule).find("\x1b[?2;1S"), std::string::npos);
    // Finding the request for xterm proves that it is spelled this way; without that, the search
    // above would also pass for a misspelt sequence.
    EXPECT_NE(capabilityQueries(ruleFor(kTerminals[0].env)).find("\x1b[?2;1S"), std::string::npos);
}

TEST(TerminalCapabilities, RepliesToOtherImagesAreNotOurs) {
    // The answer says OK, but for image 7, while the query was sent with i=31.
    const auto replies = repliesFrom("\x1b_Gi=7;OK\x1b\\");
    EXPECT_FALSE(replies.kittyGraphicsSeen);
}

} // namespace
} // namespace muravel::host::terminal
