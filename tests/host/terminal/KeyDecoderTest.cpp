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
        {"a", {'a', 0x1E}},        {"7", {'7', 0x08}},      {"\r", keys::Enter},     {"\n", keys::Enter},
        {"\t", keys::Tab},         {"\x7f", keys::Backspace}, {"\x08", keys::Backspace}, {"\x1b", keys::Esc},
        {"\x1b[A", keys::Up},      {"\x1b[B", keys::Down},  {"\x1b[C", keys::Right}, {"\x1b[D", keys::Left},
        {"\x1bOA", keys::Up},      {"\x1b[1;5D", keys::Left}, {"\x1b[H", keys::Home}, {"\x1b[F", keys::End},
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
    std::string bytes = "\x1b[99~\x1b[?1;2x\x80\xff\xe2\x94";
    bytes += '\0';
    bytes += "\x1b[";
    bytes += '\0';
    bytes += "qz";
    const auto got = keysOf(bytes);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].character, 'q');
    EXPECT_EQ(got[1].character, 'z');
}

} // namespace
