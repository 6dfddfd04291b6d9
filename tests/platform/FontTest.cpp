/*
 * Checks the bitmap character sets glyph by glyph: that the codes can be told apart, that each
 * graphics mode gets its set, and that the 9-pixel sets are the 8-pixel ones with a column added.
 * Glyphs are read either as whole rows of bits through row or as single dots through pixel.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/Font.h"

using namespace muravel::platform;

namespace {

// Holds a reference, so the fonts are not copied and must outlive the entry.
struct NamedSet {
    const char* name;
    const CharacterSet& set;
};

std::vector<uint16_t> rowsOf(const CharacterSet& set, int code) {
    std::vector<uint16_t> rows;
    for (int y = 0; y < set.cellHeight; ++y) rows.push_back(set.row(uint8_t(code), y));
    return rows;
}

bool isBlankCode(int code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

TEST(CharacterSet, EveryCodeHasAGlyphOfItsOwnAndOnlyTheBlanksAreEmpty) {
    for (const NamedSet& named : {NamedSet{"8x8", font8x8()}, NamedSet{"8x14", font8x14()},
                                  NamedSet{"8x16", font8x16()}, NamedSet{"9x14", font9x14()}}) {
        // Starts empty for each font, since two fonts may well share a shape; only repeats within
        // one font count.
        std::set<std::vector<uint16_t>> seen;
        for (int code = 0; code < 256; ++code) {
            const std::vector<uint16_t> rows = rowsOf(named.set, code);
            const bool empty = std::all_of(rows.begin(), rows.end(), [](uint16_t r) { return r == 0; });
            EXPECT_EQ(empty, isBlankCode(code)) << named.name << " code " << code;
            // A glyph shared by two codes means a font drew one character with
            // another's shape (double box lines as single ones, copied letters).
            if (!empty) {
                EXPECT_TRUE(seen.insert(rows).second) << named.name << " code " << code << " repeats a glyph";
            }
        }
    }
}

TEST(CharacterSet, CellSizesAndTheModesThatUseThem) {
    // Compares addresses, so the mode must hand out the very same set and not an equal copy.
    EXPECT_EQ(&characterSetOf(GraphMode::Ega640x350), &font8x14());
    EXPECT_EQ(&characterSetOf(GraphMode::Cga640x200), &font8x8());
    EXPECT_EQ(&characterSetOf(GraphMode::Herc720x348), &font9x14());
    EXPECT_EQ(font8x8().cellHeight, 8);
    EXPECT_EQ(font9x14().cellWidth, 9);
    EXPECT_EQ(font9x16().cellHeight, 16);
}

TEST(CharacterSet, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
    for (const auto* pair : {&font9x14(), &font9x16()}) {
        // The cell height picks the 8-pixel set that the wide one is checked against.
        const CharacterSet& narrow = pair->cellHeight == 14 ? font8x14() : font8x16();
        for (int code = 0; code < 256; ++code) {
            for (int y = 0; y < pair->cellHeight; ++y) {
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(pair->pixel(uint8_t(code), x, y), narrow.pixel(uint8_t(code), x, y)) << code;
                // The ninth column copies the eighth for codes 0xC0 to 0xDF, so that lines meet
                // across cells. For other codes it stays blank and keeps letters apart.
                const bool expected = code >= 0xC0 && code <= 0xDF ? narrow.pixel(uint8_t(code), 7, y) : false;
                ASSERT_EQ(pair->pixel(uint8_t(code), 8, y), expected) << "code " << code << " row " << y;
            }
        }
    }
    // The full block fills the whole 9-pixel cell, the horizontal line joins up.
    for (int y = 0; y < 14; ++y) EXPECT_EQ(font9x14().row(0xDB, y), 0x1FF);
    // One full row is enough, as the test doesn't fix the height at which the line runs. 0x1FF is
    // nine set bits, the whole width of the cell.
    bool joined = false;
    for (int y = 0; y < 14; ++y) joined |= font9x14().row(0xC4, y) == 0x1FF;
    EXPECT_TRUE(joined);
}

} // namespace
