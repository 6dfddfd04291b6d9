#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"

using namespace muravel::platform;

namespace {

TEST(KeyboardBuffer, HoldsFifteenKeysInOrderAndWrapsAround) {
    Pc pc;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc.pushKey(uint8_t('a' + i), 0x1E));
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
        Registers r;
        r.setAh(0x01);
        pc.int16(r);
        EXPECT_TRUE(r.zero);
    }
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
    EXPECT_EQ(altKey('c'), (PcKey{0, 0x2E}));
    EXPECT_EQ(altKey('r'), (PcKey{0, 0x13}));
    EXPECT_EQ(altKey('1'), (PcKey{0, 0x78}));
    EXPECT_EQ(altKey('0'), (PcKey{0, 0x81}));
    EXPECT_FALSE(parseKeyScript("<Nope>"));
    EXPECT_FALSE(parseKeyScript("<F13>"));
    EXPECT_FALSE(parseKeyScript("<Enter"));
}

} // namespace
