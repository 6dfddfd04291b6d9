#include <gtest/gtest.h>

#include "host/terminal/KeyDecoder.h"

using namespace muravel;
using host::terminal::KeyDecoder;
using host::terminal::TerminalReply;
using platform::PcKey;
namespace keys = platform::keys;

namespace {

std::vector<PcKey> keysOf(const std::string& bytes, bool quietAfter = true) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    if (quietAfter) decoder.inputQuiet();
    std::vector<PcKey> out;
    for (auto& event : decoder.take())
        if (auto* key = std::get_if<PcKey>(&event)) out.push_back(*key);
    return out;
}

TEST(KeyDecoder, TheKeysTheProgramUses) {
    struct Case {
        const char* bytes;
        PcKey key;
    };
    const Case cases[] = {
        {"a", {'a', 0x1E}},        {"7", {'7', 0x08}},      {"\r", keys::Enter},     {"\n", {0x0A, 0x24}},
        {"\t", keys::Tab},         {"\x7f", keys::Backspace}, {"\x08", keys::Backspace}, {"\x1b", keys::Esc},
        {"\x1b[A", keys::Up},      {"\x1b[B", keys::Down},  {"\x1b[C", keys::Right}, {"\x1b[D", keys::Left},
        {"\x1bOA", keys::Up},      {"\x1b[1;2D", keys::Left}, {"\x1b[H", keys::Home}, {"\x1b[F", keys::End},
        {"\x1b[1~", keys::Home},   {"\x1b[4~", keys::End},  {"\x1b[7~", keys::Home}, {"\x1b[8~", keys::End},
        {"\x1bOH", keys::Home},    {"\x1bOF", keys::End},   {"\x1b[2~", keys::Ins},  {"\x1b[3~", keys::Del},
        {"\x1b[5~", keys::PgUp},   {"\x1b[6~", keys::PgDn}, {"\x1b[Z", keys::ShiftTab}, {"\x1bOP", keys::F1},
        {"\x1bOS", platform::functionKey(4)}, {"\x1b[11~", keys::F1}, {"\x1b[15~", platform::functionKey(5)},
        {"\x1b[17~", platform::functionKey(6)}, {"\x1b[21~", platform::functionKey(10)},
        {"\x1b[[A", keys::F1},     {"\x1b[[E", platform::functionKey(5)},
        {"\x1b" "c", platform::altKey('c')}, {"\x1b" "r", platform::altKey('r')}, {"\x1b" "C", platform::altKey('c')},
        {"\xc3\xa9", {0x82, 0}},  // é is code page 437's 82h
    };
    for (const Case& c : cases) {
        const auto got = keysOf(c.bytes);
        ASSERT_EQ(got.size(), 1u) << c.bytes + 1;
        EXPECT_EQ(got[0], c.key) << c.bytes + 1;
    }
}

TEST(KeyDecoder, AnUnfinishedSequenceWaitsForTheRestOrTheQuietInput) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_TRUE(decoder.take().empty());
    EXPECT_TRUE(decoder.pending());
    decoder.feed("[");
    EXPECT_TRUE(decoder.take().empty());
    decoder.feed("A");
    const auto events = decoder.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<PcKey>(events[0]), keys::Up);
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, RepliesToQueriesNeverBecomeKeys) {
    KeyDecoder decoder;
    decoder.feed("x\x1b[?62;4;22c\x1b[6;16;8t\x1b_Gi=31;OK\x1b\\\x1b[?2;0;1000;1000Sy");
    std::vector<PcKey> keysSeen;
    std::vector<TerminalReply> replies;
    for (auto& event : decoder.take()) {
        if (auto* key = std::get_if<PcKey>(&event)) keysSeen.push_back(*key);
        else replies.push_back(std::get<TerminalReply>(event));
    }
    ASSERT_EQ(keysSeen.size(), 2u);
    EXPECT_EQ(keysSeen[0].character, 'x');
    EXPECT_EQ(keysSeen[1].character, 'y');
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0].kind, TerminalReply::Kind::PrimaryAttributes);
    EXPECT_EQ(replies[0].params, (std::vector<int>{62, 4, 22}));
    EXPECT_EQ(replies[1].kind, TerminalReply::Kind::WindowReport);
    EXPECT_EQ(replies[1].params, (std::vector<int>{6, 16, 8}));
    EXPECT_EQ(replies[2].kind, TerminalReply::Kind::KittyGraphics);
    EXPECT_EQ(replies[2].payload, "i=31;OK");
    EXPECT_EQ(replies[3].kind, TerminalReply::Kind::GraphicsAttributes);
    EXPECT_EQ(replies[3].params, (std::vector<int>{2, 0, 1000, 1000}));
}

TEST(KeyDecoder, GarbageIsDroppedAndDecodingGoesOn) {
    const std::string bytes = "\x1b[99~\x1b[?1;2x\x80\xff\xe2\x94qz";
    const auto got = keysOf(bytes);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].character, 'q');
    EXPECT_EQ(got[1].character, 'z');
}

// A character in more bytes than it needs, a surrogate or a code point past
// U+10FFFF is no character: an overlong '9' must not be the exit key.
TEST(KeyDecoder, OverlongFormsAndSurrogatesAreNoKeys) {
    for (const char* bytes : {"\xe0\x80\xb9", "\xf0\x80\x80\xb9", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xf4\x90\x80\x80"})
        EXPECT_EQ(keysOf(std::string(bytes) + "q"), (std::vector<PcKey>{platform::asciiKey('q')}))
            << testing::PrintToString(std::string(bytes));
    // The shortest forms at the same edges are characters.
    EXPECT_EQ(keysOf("\xe0\xa0\x80\xc3\xa9").size(), 1u);  // U+0800 has no code page 437 code; é has
}

// The modifier forms give the PC keyboard's own codes, the ones the window
// gives for the same keys.
TEST(KeyDecoder, ModifiedKeysAreThePcsExtendedKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        PcKey key;
    };
    const Case cases[] = {
        {"Ctrl+Left", "\x1b[1;5D", {0, 0x73}},          {"Ctrl+Right", "\x1b[1;5C", {0, 0x74}},
        {"Ctrl+Home", "\x1b[1;5H", {0, 0x77}},          {"Ctrl+End", "\x1b[1;5F", {0, 0x75}},
        {"Ctrl+Up", "\x1b[1;5A", {0, 0x8D}},            {"Ctrl+Down", "\x1b[1;5B", {0, 0x91}},
        {"Alt+Up", "\x1b[1;3A", {0, 0x98}},             {"Alt+Left", "\x1b[1;3D", {0, 0x9B}},
        {"Alt+Right", "\x1b[1;3C", {0, 0x9D}},          {"Alt+Home", "\x1b[1;3H", {0, 0x97}},
        {"Ctrl+PgUp", "\x1b[5;5~", {0, 0x84}},          {"Ctrl+PgDn", "\x1b[6;5~", {0, 0x76}},
        {"Alt+PgDn", "\x1b[6;3~", {0, 0xA1}},           {"Ctrl+Ins", "\x1b[2;5~", {0, 0x92}},
        {"Ctrl+Del", "\x1b[3;5~", {0, 0x93}},           {"Alt+Del", "\x1b[3;3~", {0, 0xA3}},
        {"Shift+F1", "\x1b[1;2P", {0, 0x54}},           {"Ctrl+F1", "\x1b[1;5P", {0, 0x5E}},
        {"Alt+F3", "\x1b[1;3R", {0, 0x6A}},             {"Ctrl+F5", "\x1b[15;5~", {0, 0x62}},
        {"Alt+F10", "\x1b[21;3~", {0, 0x71}},           {"Shift+F12", "\x1b[24;2~", {0, 0x88}},
        {"Ctrl+Alt+Left is Alt+Left", "\x1b[1;7D", {0, 0x9B}},
        {"Alt by ESC before a sequence", "\x1b\x1b[D", {0, 0x9B}},
        {"rxvt Ctrl+Left", "\x1bOd", {0, 0x73}},        {"rxvt Ctrl+Home", "\x1b[7^", {0, 0x77}},
        {"rxvt Shift+Up", "\x1b[a", keys::Up},
        {"Ctrl+J is line feed", "\n", {0x0A, 0x24}},
        {"Ctrl+S", "\x13", {0x13, 0x1F}},               {"Ctrl+Q", "\x11", {0x11, 0x10}},
        {"Ctrl+backslash", "\x1c", {0x1C, 0x2B}},       {"Ctrl+]", "\x1d", {0x1D, 0x1B}},
        {"Ctrl+6", "\x1e", {0x1E, 0x07}},               {"Ctrl+-", "\x1f", {0x1F, 0x0C}},
        {"Ctrl+2", std::string(1, '\0'), {0, 0x03}},
        {"Alt+Enter", "\x1b\r", {0, 0x1C}},             {"Alt+Backspace", "\x1b\x7f", {0, 0x0E}},
        {"Alt+Tab", "\x1b\t", {0, 0xA5}},               {"Alt+[ alone", "\x1b[", {0, 0x1A}},
        {"Alt+]", "\x1b]", {0, 0x1B}},                  {"Alt+;", "\x1b;", {0, 0x27}},
        {"Alt+,", "\x1b,", {0, 0x33}},                  {"Alt+1", "\x1b" "1", {0, 0x78}},
        {"Alt+Space", "\x1b ", {0x20, 0x39}},           {"Alt+O alone", "\x1bO", {0, 0x18}},
        {"Alt+P alone", "\x1bP", {0, 0x19}},
        {"keypad Enter", "\x1bOM", {0x0D, 0x1C}},
        {"kitty Ctrl+Enter", "\x1b[13;5u", {0x0A, 0x1C}}, {"modifyOtherKeys Alt+Enter", "\x1b[27;3;13~", {0, 0x1C}},
        {"kitty Alt+c", "\x1b[99;3u", {0, 0x2E}},
    };
    for (const Case& c : cases) {
        const auto got = keysOf(c.bytes);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], c.key) << c.name;
    }
}

// Alt+[ sends ESC [, the start of every key sequence: alone, once the input
// is quiet, it is the key, and what is typed next is a key of its own.
TEST(KeyDecoder, AltBracketBeforeAKeyDoesNotSwallowIt) {
    KeyDecoder decoder;
    decoder.feed("\x1b[");
    EXPECT_TRUE(decoder.pendingMayBeKey());
    decoder.inputQuiet();
    decoder.feed("x");
    const auto events = decoder.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<PcKey>(events[0]), (PcKey{0, 0x1A}));
    EXPECT_EQ(std::get<PcKey>(events[1]), (PcKey{'x', 0x2D}));
}

// What the terminal sends of its own accord never becomes a key, split at
// any byte.
TEST(KeyDecoder, ReportsAndMarksAreDroppedWhereverTheReadsSplitThem) {
    const std::string reports[] = {
        "\x1b[M !!",                     // X10 mouse press at 1,1
        "\x1b[M#\xff\xff",               // X10 mouse at the far corner: raw bytes
        "\x1b[M \xc3\x80\xc3\x80",       // the UTF-8 form past column 95
        "\x1b[<0;12;5M", "\x1b[<0;12;5m",  // SGR press and release
        "\x1b[32;12;5M",                 // urxvt
        "\x1b[I", "\x1b[O",              // focus in and out
        "\x1b[200~", "\x1b[201~",        // bracketed paste marks
        "\x1b[?62;4;22c", "\x1b[>41;380;0c",  // primary and secondary attributes
        "\x1b[?1036;1$y", "\x1b[12;40R",     // a mode report, a cursor position
        "\x1b]11;rgb:0000/0000/0000\x07",    // a colour reply ended by BEL
        "\x1b]4;1;rgb:aa/00/00\x1b\\",       // and by ST
        "\x1bP1+r544e=787465726d\x1b\\",     // a capability reply
        "\x1b_Gi=31;OK\x1b\\",               // kitty graphics
    };
    for (const auto& report : reports) {
        for (size_t cut = 0; cut <= report.size(); ++cut) {
            KeyDecoder decoder;
            decoder.feed("1");
            decoder.feed(report.substr(0, cut));
            decoder.feed(report.substr(cut));
            decoder.feed("2");
            decoder.inputQuiet();
            std::vector<PcKey> got;
            for (auto& event : decoder.take())
                if (auto* key = std::get_if<PcKey>(&event)) got.push_back(*key);
            ASSERT_EQ(got.size(), 2u) << report.substr(1) << " cut at " << cut;
            EXPECT_EQ(got[0].character, '1');
            EXPECT_EQ(got[1].character, '2');
        }
    }
}

// A sequence that never ends is dropped to its end without being kept, and
// the work grows with the bytes, not with their square.
TEST(KeyDecoder, AnEndlessSequenceIsDroppedToItsEnd) {
    KeyDecoder decoder;
    decoder.feed("\x1b[1");
    for (int i = 0; i < 100000; ++i) decoder.feed(";1;1;1;1;1;1;1;1;1;1");
    EXPECT_TRUE(decoder.pending());
    EXPECT_FALSE(decoder.pendingMayBeKey());
    decoder.feed("x7");
    const auto events = decoder.take();
    ASSERT_EQ(events.size(), 1u);  // x ended the sequence, 7 is a key
    EXPECT_EQ(std::get<PcKey>(events[0]).character, '7');

    KeyDecoder strings;
    strings.feed("\x1b]");
    for (int i = 0; i < 100000; ++i) strings.feed("0123456789");
    strings.inputQuiet();
    strings.feed("a");
    const auto after = strings.take();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(std::get<PcKey>(after[0]).character, 'a');
}

TEST(KeyDecoder, EightBitAltWhereTheTerminalSendsIt) {
    KeyDecoder xterm(KeyDecoder::Options{true});
    xterm.feed("\xc3\xa3\xc3\xb2");  // Alt+c and Alt+r as xterm sends them by default
    const auto events = xterm.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<PcKey>(events[0]), platform::altKey('c'));
    EXPECT_EQ(std::get<PcKey>(events[1]), platform::altKey('r'));
    EXPECT_EQ(keysOf("\xc3\xa4"), (std::vector<PcKey>{{0x84, 0}}));  // elsewhere it is the letter
}

} // namespace

namespace {

std::vector<PcKey> keysIn(KeyDecoder& decoder) {
    std::vector<PcKey> got;
    for (auto& event : decoder.take())
        if (auto* key = std::get_if<PcKey>(&event)) got.push_back(*key);
    return got;
}

// A reply the terminal sends in two parts further apart than the wait: the
// first part is dropped when the input goes quiet, and the rest, arriving as
// one read of parameters and a final byte, is dropped with it instead of
// being typed ("ESC [ ? 6", a pause, "2;4c" once typed ";4C" into a field).
TEST(KeyDecoder, TheRestOfAReplyCutShortByThePauseIsNotTyped) {
    const std::string replies[] = {
        "\x1b[?62;4c", "\x1b[?6c", "\x1b[12;40R", "\x1b[8;24;80t", "\x1b[4;350;640t", "\x1b[?1;2;0S",
        "\x1b[>41;380;0c", "\x1b[?1036;1$y", "\x1b[2 q",
    };
    for (const std::string& reply : replies) {
        // Cut after ESC [ and one more byte at least (ESC [ alone is Alt+[),
        // and before the final byte, with a parameter byte left after it.
        for (size_t cut = 3; cut < reply.size() - 1; ++cut) {
            const std::string rest = reply.substr(cut);
            if (rest.find_first_of("0123456789;:<=>?") == std::string::npos) continue;
            SCOPED_TRACE(reply.substr(1) + " cut at " + std::to_string(cut));
            KeyDecoder decoder;
            decoder.feed(reply.substr(0, cut));
            decoder.inputQuiet();
            decoder.feed(rest + "7");
            decoder.inputQuiet();
            const std::vector<PcKey> got = keysIn(decoder);
            ASSERT_EQ(got.size(), 1u) << "the rest was typed";
            EXPECT_EQ(got[0].character, '7') << "what follows the rest in the read is a key";
        }
    }
}

// Only the read right after the cut is looked at, and only a whole rest of a
// sequence at its start: keys typed then are keys.
TEST(KeyDecoder, AfterACutSequenceTypedKeysStayKeys) {
    struct Case {
        const char* next;     // the read after the pause
        const char* typed;    // the characters it gives
    };
    const Case cases[] = {
        {"5", "5"},          // a digit alone: no final byte in the read
        {"5;", "5;"},        // parameters without their end
        {"c", "c"},          // a final byte alone
        {"x2;4c", "x2;4c"},  // a key first
        {"\r", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        KeyDecoder decoder;
        decoder.feed("\x1b[?6");
        decoder.inputQuiet();
        decoder.feed(c.next);
        decoder.inputQuiet();
        std::string typed;
        for (const PcKey& key : keysIn(decoder)) typed += char(key.character);
        EXPECT_EQ(typed, c.typed);
    }
    // The rest is looked for in the next read alone, and after a dropped
    // sequence only: a later read of the same bytes is typed.
    KeyDecoder decoder;
    decoder.feed("\x1b[?6");
    decoder.inputQuiet();
    decoder.feed("1");
    decoder.feed("2;4c");
    decoder.inputQuiet();
    std::string typed;
    for (const PcKey& key : keysIn(decoder)) typed += char(key.character);
    EXPECT_EQ(typed, "12;4c");
    KeyDecoder fresh;
    fresh.feed("2;4c");
    fresh.inputQuiet();
    EXPECT_EQ(keysIn(fresh).size(), 4u);
    // ESC [ alone was Alt+[, a key typed, not a cut sequence.
    KeyDecoder alt;
    alt.feed("\x1b[");
    alt.inputQuiet();
    alt.feed("2;4c");
    EXPECT_EQ(keysIn(alt).size(), 5u);
}

} // namespace
