#pragma once
#include <cstdint>

namespace muravel::textui {

// One access to a text cell's bytes. Where detection chose a retrace port,
// each access waits for the start of a horizontal retrace with interrupts
// off, as the colour graphics adapter needs to keep its screen free of snow.
uint8_t readCellByte(uint16_t segment, uint16_t offset);
uint16_t readCellWord(uint16_t segment, uint16_t offset);
void writeCellByte(uint16_t segment, uint16_t offset, uint8_t value);
void writeCellWord(uint16_t segment, uint16_t offset, uint16_t value);

// Byte offset of (row, column), both 1-based, in a page of the current mode:
// the row width is the column count the video BIOS reports now.
uint16_t cellOffset(int row, int column);
int biosColumns();

} // namespace muravel::textui
