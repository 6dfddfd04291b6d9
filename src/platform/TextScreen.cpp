/*
 * Copies the active text page out of the PC's memory into 80x25 cells, from which the text and
 * attribute dumps are made. Rows count from 0 in the cell vector but from 1 in screenRowText.
 */
#include "platform/TextScreen.h"

#include <cstdio>

#include "platform/CodePage437.h"
#include "platform/Pc.h"

namespace muravel::platform {

std::vector<TextCell> visibleTextCells(const Pc& pc) {
    std::vector<TextCell> cells(80 * 25);
    const uint16_t segment = pc.textSegment();
    const uint16_t page = pc.activePageOffset();
    const int rowBytes = pc.columns() * 2;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            // A cell is two bytes, character then attribute: with 80 columns, row 1, column 2 lies
            // 164 bytes into the page. The casts wrap offsets at 64K.
            const uint16_t off = uint16_t(page + row * rowBytes + col * 2);
            cells[size_t(row * 80 + col)] = {pc.peek(segment, off), pc.peek(segment, uint16_t(off + 1))};
        }
    return cells;
}

std::string screenRowText(const Pc& pc, int row) {
    const auto cells = visibleTextCells(pc);
    std::string line;
    for (int col = 0; col < 80; ++col) line += utf8(cp437ToUnicode(cells[size_t((row - 1) * 80 + col)].character));
    return line;
}

std::string screenText(const Pc& pc) {
    std::string text;
    // Every row takes its own copy of the cells through screenRowText.
    for (int row = 1; row <= 25; ++row) text += screenRowText(pc, row) + "\n";
    return text;
}

std::string screenAttributes(const Pc& pc) {
    const auto cells = visibleTextCells(pc);
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char hex[3];
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            std::snprintf(hex, sizeof hex, "%02X", cells[size_t(row * 80 + col)].attribute);
            text += hex;
        }
        text += "\n";
    }
    return text;
}

} // namespace muravel::platform
