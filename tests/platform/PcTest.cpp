/*
 * Drives a simulated PC through its BIOS calls and checks what comes back in the registers and in
 * the BIOS data area at segment 40h. Keys enter through pushKey and leave through int16; video
 * settings go in through int10 and are read back by int10, by peeks or by the PC's own accessors.
 * Registers carries both the input and the answer of a call, so it is filled before and read
 * after.
 */
#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"

using namespace muravel::platform;

namespace {

TEST(KeyboardBuffer, HoldsFifteenKeysInOrderAndWrapsAround) {
    Pc pc;
    // Fifteen keys move the start one slot back in a ring of sixteen, so the later rounds cross
    // its end at different places.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc.pushKey(uint8_t('a' + i), 0x1E));
        // One of the sixteen words stays free: with it filled, the tail would meet the head, which
        // is how an empty buffer looks.
        EXPECT_FALSE(pc.pushKey('z', 0x2C)) << "a full buffer drops the key";
        for (int i = 0; i < 15; ++i) {
            Registers r;
            r.setAh(0x01);
            pc.int16(r);
            ASSERT_FALSE(r.zero);
            Registers read;
            read.setAh(0x00);
            pc.int16(read);
            EXPECT_EQ(read.al(), 'a' + i);
            EXPECT_EQ(read.ah(), 0x1E);
        }
        // Asked with AH=01h because AH=00h on an empty buffer would wait for a key.
        Registers r;
        r.setAh(0x01);
        pc.int16(r);
        EXPECT_TRUE(r.zero);
    }
}

// The buffer is the sixteen words from 0040:001E to 0040:003C; its head and
// tail wrap from the last word back to the first, and the word after it
// (0040:003E) is never written.
TEST(KeyboardBuffer, StaysInsideItsSixteenWords) {
    Pc pc;
    pc.pokeWord(0x40, 0x3E, 0xBEEF);
    auto inside = [](uint16_t pointer) { return pointer >= 0x1E && pointer <= 0x3C && pointer % 2 == 0; };
    int pushed = 0;
    // The counts add up to 120 + 120 + 55 = 295 keys, a little over eighteen trips round the
    // sixteen words.
    for (int round = 0; round < 40; ++round) {
        // One to fifteen keys in, then all of them out: head and tail pass
        // every word of the buffer and wrap many times.
        const int count = 1 + round % 15;
        for (int i = 0; i < count; ++i) {
            // 0040:001C holds the tail's offset, read before pushKey moves it: a key put at 3Ch
            // must send it to 1Eh, not 3Eh.
            const uint16_t tail = pc.peekWord(0x40, 0x1C);
            ASSERT_TRUE(pc.pushKey(uint8_t('a' + (pushed + i) % 26), 0x1E));
            EXPECT_EQ(pc.peekWord(0x40, tail), uint16_t(0x1E00 | ('a' + (pushed + i) % 26))) << "the key goes at the tail";
            EXPECT_EQ(pc.peekWord(0x40, 0x1C), tail == 0x3C ? 0x1E : tail + 2) << "from tail " << tail;
            ASSERT_TRUE(inside(pc.peekWord(0x40, 0x1C)));
        }
        for (int i = 0; i < count; ++i) {
            const uint16_t head = pc.peekWord(0x40, 0x1A);
            Registers read;
            read.setAh(0x00);
            pc.int16(read);
            EXPECT_EQ(read.al(), 'a' + (pushed + i) % 26);
            EXPECT_EQ(pc.peekWord(0x40, 0x1A), head == 0x3C ? 0x1E : head + 2) << "from head " << head;
            ASSERT_TRUE(inside(pc.peekWord(0x40, 0x1A)));
        }
        // The letters run on from round to round (round 1 starts with 'b'), so a word left from
        // the round before would show.
        pushed += count;
        EXPECT_EQ(pc.peekWord(0x40, 0x3E), 0xBEEF) << "the word after the buffer was written";
    }
}

// Pages are numbered 0 to 7: the video BIOS takes the low three bits of
// the number it is given, for the active page and for a page's cursor.
TEST(VideoBios, PageNumbersAreTakenModuloEight) {
    Pc pc;
    const uint16_t pageLength = pc.peekWord(0x40, 0x4C);
    Registers select;
    select.setAh(0x05);
    // 9 & 7 is 1, so the active page starts one page length into video memory.
    select.setAl(9);
    pc.int10(select);
    EXPECT_EQ(pc.peek(0x40, 0x62), 1);
    EXPECT_EQ(pc.activePageOffset(), pageLength);
    Registers mode;
    mode.setAh(0x0F);
    pc.int10(mode);
    EXPECT_EQ(mode.bh(), 1);

    Registers place;
    place.setAh(0x02);
    place.setBh(10);  // page 2
    place.setDh(7);
    place.setDl(33);
    pc.int10(place);
    // Each page has two bytes for its cursor, column first, from 50h on: page 2 is at 50h + 2 * 2
    // = 54h.
    EXPECT_EQ(pc.peek(0x40, 0x54), 33) << "page 2's cursor column";
    EXPECT_EQ(pc.peek(0x40, 0x55), 7) << "page 2's cursor row";
    Registers where;
    where.setAh(0x03);
    where.setBh(2);
    pc.int10(where);
    EXPECT_EQ(where.dh(), 7);
    EXPECT_EQ(where.dl(), 33);
}

TEST(VideoBios, ModeColumnsPageAndCursor) {
    Pc pc(*findAdapterProfile("hercules"));
    Registers r;
    r.setAh(0x0F);
    pc.int10(r);
    EXPECT_EQ(r.al(), 7);
    EXPECT_EQ(r.ah(), 80);
    EXPECT_EQ(r.bh(), 0);

    r = {};
    r.setAh(0x02);
    r.setDh(4);
    r.setDl(39);
    pc.int10(r);
    r = {};
    r.setAh(0x01);
    r.setCh(6);
    r.setCl(13);
    pc.int10(r);
    r = {};
    r.setAh(0x03);
    pc.int10(r);
    EXPECT_EQ(r.dh(), 4);
    EXPECT_EQ(r.dl(), 39);
    EXPECT_EQ(r.ch(), 6);
    EXPECT_EQ(r.cl(), 13);
    EXPECT_EQ(pc.cursorRow(), 4);
    EXPECT_EQ(pc.cursorColumn(), 39);
}

TEST(VideoBios, ScrollUpWithNoLinesClearsTheWindowInTheAttribute) {
    Pc pc;
    pc.pokeWord(0xB800, 0, 0x4F41);
    Registers r;
    // AL stays 0, which clears the window instead of moving it; CX stays 0 too, so with DH and DL
    // the window is the whole 80 by 25 screen.
    r.setAh(0x06);
    r.setBh(0x1F);
    r.setDh(24);
    r.setDl(79);
    pc.int10(r);
    for (const auto& cell : visibleTextCells(pc)) EXPECT_EQ(cell, (TextCell{' ', 0x1F}));
}

TEST(GraphicsModes, OnlyTheModesTheAdapterCanShow) {
    struct Case {
        const char* profile;
        bool ega, cga, herc;
    };
    for (const Case c : {Case{"vga", true, true, false}, Case{"cga", false, true, false}, Case{"hercules", false, false, true},
                         Case{"mda", false, false, false}, Case{"mcga", false, true, false}, Case{"ega-mono", false, false, false}}) {
        Pc pc(*findAdapterProfile(c.profile));
        EXPECT_EQ(pc.setGraphicsMode(GraphMode::Ega640x350), c.ega) << c.profile;
        EXPECT_EQ(pc.setGraphicsMode(GraphMode::Cga640x200), c.cga) << c.profile;
        EXPECT_EQ(pc.setGraphicsMode(GraphMode::Herc720x348), c.herc) << c.profile;
    }
    Pc pc;
    ASSERT_TRUE(pc.setGraphicsMode(GraphMode::Cga640x200));
    EXPECT_EQ(pc.graphics().width, 640);
    EXPECT_EQ(pc.graphics().height, 200);
    EXPECT_EQ(pc.graphics().colourCount, 2);
    pc.setTextMode();
    EXPECT_FALSE(pc.inGraphicsMode());
}

TEST(KeyScript, NamesAndCharacters) {
    const auto keys = parseKeyScript("3<A-c>4<Enter><F10><lt><Up>");
    ASSERT_TRUE(keys);
    const std::vector<PcKey> expected = {asciiKey('3'), altKey('c'), asciiKey('4'), keys::Enter, functionKey(10),
                                         asciiKey('<'), keys::Up};
    EXPECT_EQ(*keys, expected);
    // An Alt key has character 0 and is told apart by its code alone; the digits' codes run from
    // 78h for 1 to 81h for 0, which comes last.
    EXPECT_EQ(altKey('c'), (PcKey{0, 0x2E}));
    EXPECT_EQ(altKey('r'), (PcKey{0, 0x13}));
    EXPECT_EQ(altKey('1'), (PcKey{0, 0x78}));
    EXPECT_EQ(altKey('0'), (PcKey{0, 0x81}));
    // An unknown name, a function key out of range or an unclosed bracket gives no key list at
    // all.
    EXPECT_FALSE(parseKeyScript("<Nope>"));
    EXPECT_FALSE(parseKeyScript("<F13>"));
    EXPECT_FALSE(parseKeyScript("<Enter"));
}

} // namespace
