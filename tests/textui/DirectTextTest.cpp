/*
 * Checks the direct text output by calling it on an emulated PC and reading the resulting
 * character and attribute cells back. The fixture puts the machine and the video state back to the
 * default adapter before each test, so a test starts from a known screen. Most checks go through
 * the visible screen. Those on the first page and on the monochrome segment also read video memory
 * itself, because there the place written to is what matters.
 */
#include <gtest/gtest.h>

#include "platform/CodePage437.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "textui/DirectText.h"
#include "textui/VideoAdapter.h"

using namespace muravel;

namespace {

class DirectText : public ::testing::Test {
protected:
    void SetUp() override {
        platform::pc().reset(platform::defaultAdapterProfile());
        textui::resetVideoState();
    }
    // Row and column count from 1 and a row is taken as 80 cells, so (2, 1) reads index 80.
    platform::TextCell cell(int row, int col) {
        return platform::visibleTextCells(platform::pc())[size_t((row - 1) * 80 + col - 1)];
    }
    std::string row(int r) { return platform::screenRowText(platform::pc(), r); }
};

TEST_F(DirectText, PrintAtWritesCharactersAndAttributesAndWrapsToTheNextRow) {
    textui::printAt("ABC", 1, 79, 0x4F);
    EXPECT_EQ(cell(1, 79), (platform::TextCell{'A', 0x4F}));
    EXPECT_EQ(cell(1, 80), (platform::TextCell{'B', 0x4F}));
    EXPECT_EQ(cell(2, 1), (platform::TextCell{'C', 0x4F}));
}

TEST_F(DirectText, KeepAttributeChangesOnlyTheCharacters) {
    // Gives the cells a known attribute first, so that 0x1E under the 'x' can only have been kept.
    textui::clearRegion(3, 3, 3, 10, 0x1E);
    textui::printAt("xy", 3, 4, textui::KeepAttribute);
    EXPECT_EQ(cell(3, 4), (platform::TextCell{'x', 0x1E}));
    textui::printAt("zz", 3, 4, 0x1F);
    textui::clearRegion(3, 4, 3, 5, textui::KeepAttribute);
    EXPECT_EQ(cell(3, 4), (platform::TextCell{' ', 0x1F}));
}

TEST_F(DirectText, EmptyTextChangesNothing) {
    const auto before = platform::visibleTextCells(platform::pc());
    textui::printAt("", 5, 5, 0x4F);
    EXPECT_EQ(platform::visibleTextCells(platform::pc()), before);
}

TEST_F(DirectText, FullScreenSingleBoxKeepsItsInside) {
    textui::printAt("inside", 10, 10, 0x07);
    // Drawn after the text, so a box that filled its inside would wipe out columns 10 to 15.
    textui::drawTextBox(1, 1, 24, 80, 1, 0x1F);
    EXPECT_EQ(row(1), "┌" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┐");
    EXPECT_EQ(row(24), "└" + [] { std::string s; for (int i = 0; i < 78; ++i) s += "─"; return s; }() + "┘");
    for (int r = 2; r <= 23; ++r) {
        EXPECT_EQ(cell(r, 1).character, 0xB3);
        EXPECT_EQ(cell(r, 80).character, 0xB3);
    }
    EXPECT_EQ(cell(10, 10).character, 'i');
    EXPECT_EQ(cell(10, 15).character, 'e');
}

TEST_F(DirectText, BoxStylesAndAnyOtherByte) {
    struct Case {
        int style;
        const char* corners;  // top left, top right, bottom left, bottom right, horizontal, vertical
    };
    // Style 219 is itself the code page 437 full block, so corners and edges all come out as that
    // byte.
    for (const Case c : {Case{2, "╔╗╚╝═║"}, Case{3, "╒╕╘╛═│"}, Case{4, "╓╖╙╜─║"}, Case{219, "██████"}}) {
        // The boxes share one position, so each case needs a fresh screen.
        SetUp();
        textui::drawTextBox(2, 2, 5, 6, int16_t(c.style), 0x07);
        // One byte for each glyph after conversion, so indexes 0 to 5 follow the order given in
        // Case.
        const std::string expected = platform::toCp437(c.corners);
        EXPECT_EQ(cell(2, 2).character, uint8_t(expected[0])) << c.style;
        EXPECT_EQ(cell(2, 6).character, uint8_t(expected[1])) << c.style;
        EXPECT_EQ(cell(5, 2).character, uint8_t(expected[2])) << c.style;
        EXPECT_EQ(cell(5, 6).character, uint8_t(expected[3])) << c.style;
        EXPECT_EQ(cell(2, 4).character, uint8_t(expected[4])) << c.style;
        EXPECT_EQ(cell(3, 2).character, uint8_t(expected[5])) << c.style;
        EXPECT_EQ(cell(3, 4).character, ' ') << c.style;
    }
}

// The text primitives write the first display page, at the start of the
// segment, whichever page the video BIOS has active.
TEST_F(DirectText, WriteTheFirstPageWhateverPageIsActive) {
    platform::Registers select;
    select.setAh(0x05);
    select.setAl(1);
    platform::pc().int10(select);
    // With a zero offset the active page would be the first one, and the test would prove nothing.
    ASSERT_NE(platform::pc().activePageOffset(), 0);
    textui::printAt("AB", 2, 3, 0x4F);
    textui::drawTextBox(5, 1, 7, 4, 1, 0x1E);
    textui::clearRegion(10, 10, 10, 12, 0x2A);
    // Reads memory directly, since cell() shows the visible page. A cell is two bytes, character
    // then attribute: (2, 3) lies at 160 + 4 = 164.
    auto firstPage = [](int row, int column) {
        const uint16_t offset = uint16_t((row - 1) * 160 + 2 * (column - 1));
        return platform::TextCell{platform::pc().peek(0xB800, offset), platform::pc().peek(0xB800, uint16_t(offset + 1))};
    };
    EXPECT_EQ(firstPage(2, 3), (platform::TextCell{'A', 0x4F}));
    EXPECT_EQ(firstPage(2, 4), (platform::TextCell{'B', 0x4F}));
    EXPECT_EQ(firstPage(5, 1), (platform::TextCell{0xDA, 0x1E}));  // the box's top left corner
    EXPECT_EQ(firstPage(10, 11), (platform::TextCell{' ', 0x2A}));
    const uint16_t page = platform::pc().activePageOffset();
    EXPECT_NE(platform::pc().peek(0xB800, uint16_t(page + 160 + 4)), 'A') << "written to the active page";
}

TEST_F(DirectText, MonochromeAdaptersWriteTheMonochromeSegment) {
    platform::pc().reset(*platform::findAdapterProfile("hercules"));
    // Needed again, as SetUp did this for the default adapter.
    textui::resetVideoState();
    textui::printAt("M", 1, 1, 0x07);
    EXPECT_EQ(platform::pc().peek(0xB000, 0), 'M');
    EXPECT_EQ(cell(1, 1).character, 'M');
}

} // namespace
