/*
 * Draws text, box borders and blank areas by writing character and colour cells straight into
 * video memory. Each operation builds one CellWriter, which fixes the segment, the row width and
 * the attribute for that call; offsets then come from offsetOf() and the cells go out through
 * put(). Nothing is clipped to the row or the screen, so a long text runs on into the next row.
 */
#include "textui/DirectText.h"

#include <array>

#include "textui/CellAccess.h"
#include "textui/VideoAdapter.h"

namespace muravel::textui {

namespace {

struct BoxCharacters {
    uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

BoxCharacters boxCharacters(uint8_t style) {
    switch (style) {
    case 1: return {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9};
    case 2: return {0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC};
    case 3: return {0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE};
    case 4: return {0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD};
    default: return {style, style, style, style, style, style};
    }
}

// Writes cells one after another from an offset, as the text operations do.
class CellWriter {
public:
    explicit CellWriter(int16_t attribute) : attribute_(uint8_t(attribute & 0xFF)) {
        // Detection has to come before the segment is read, since a segment of 0 means that none
        // has been chosen yet.
        if (videoState().videoSegment == 0) detectVideoAdapter();
        segment_ = videoState().videoSegment;
        rowBytes_ = biosColumns() * 2;
    }
    uint16_t offsetOf(int row, int column) const { return uint16_t((row - 1) * rowBytes_ + 2 * (column - 1)); }
    void put(uint16_t offset, uint8_t character) const {
        // A word holds the character in its low byte and the colours in its high byte: attribute
        // 0x1C and character 0x4F go out as 0x1C4F.
        if (attribute_ == KeepAttribute) writeCellByte(segment_, offset, character);
        else writeCellWord(segment_, offset, uint16_t((attribute_ << 8) | character));
    }

private:
    uint8_t attribute_;
    uint16_t segment_ = 0;
    int rowBytes_ = 160;
};

} // namespace

void printAt(std::string_view text, int16_t row, int16_t column, int16_t attribute) {
    CellWriter writer(attribute);
    uint16_t offset = writer.offsetOf(row, column);
    for (char c : text) {
        writer.put(offset, uint8_t(c));
        offset = uint16_t(offset + 2);
    }
}

void drawTextBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, int16_t attribute) {
    CellWriter writer(attribute);
    const BoxCharacters box = boxCharacters(uint8_t(style & 0xFF));
    const int inner = right - left - 1;
    auto horizontalRow = [&](int row, uint8_t leftCorner, uint8_t rightCorner) {
        uint16_t offset = writer.offsetOf(row, left);
        writer.put(offset, leftCorner);
        // The offset moves on before each write, so it ends on the last cell written and the right
        // corner goes one cell further, also when inner is 0.
        for (int i = 0; i < inner; ++i) writer.put(offset = uint16_t(offset + 2), box.horizontal);
        writer.put(uint16_t(offset + 2), rightCorner);
    };
    horizontalRow(top, box.topLeft, box.topRight);
    for (int row = top + 1; row < bottom; ++row) {
        writer.put(writer.offsetOf(row, left), box.vertical);
        writer.put(writer.offsetOf(row, right), box.vertical);
    }
    horizontalRow(bottom, box.bottomLeft, box.bottomRight);
}

void clearRegion(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attribute) {
    CellWriter writer(attribute);
    // The row and column counts are bytes, as the PC routine kept them.
    const uint8_t rows = uint8_t(bottom - top + 1), columns = uint8_t(right - left + 1);
    // Columns 6 to 13 give a count of 8; as a byte, a count of 256 becomes 0 and clears nothing.
    for (int r = 0; r < rows; ++r) {
        uint16_t offset = writer.offsetOf(top + r, left);
        for (int c = 0; c < columns; ++c, offset = uint16_t(offset + 2)) writer.put(offset, 0x20);
    }
}

} // namespace muravel::textui
