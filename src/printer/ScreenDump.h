#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PixelScreen.h"

namespace muravel::printer {

// How one 8-pixel unit of screen memory becomes one printer byte.
enum class UnitReader {
    ByteUnit,    // the memory byte as it is (two-colour modes)
    TwoBitUnit,  // two bytes of 2-bit pixels (the 4-colour mode); reading it moves on by one byte
    PlaneUnit,   // the OR of the four colour planes' bytes (the EGA and VGA modes)
};

// What the dump knows of one graphics screen: its memory and the two walks
// over it, the laser's row by row and the dot-matrix printer's column by
// column from the bottom row up. Offsets and steps are 16-bit and wrap, so
// E000h steps back by 2000h.
struct DumpModeRecord {
    UnitReader unitReader;
    uint16_t screenSegment;
    uint16_t unitsAcross;       // units per screen row: bytes per raster row, number of bands
    uint16_t endOffset;         // just past the bottom row
    std::array<uint16_t, 4> rowSteps;
    std::array<uint8_t, 6> rasterRowCommand;
    std::array<uint8_t, 6> bandHeader;
    uint16_t rowBytes;
    std::array<uint16_t, 4> bandSteps;
    uint16_t columnRepeat;
};

// Records 1 to 9: modes 4/5, 6, the Hercules page, 0Dh, 0Eh, 0Fh, 10h, 11h
// and 12h.
const DumpModeRecord& dumpModeRecord(int record);
// Memory bytes of one unit: 2 for the 4-colour mode, 1 for the others.
uint16_t unitBytes(const DumpModeRecord& record);

// The pixel at which the unit at a memory offset starts, by the mode's memory
// layout: the even and odd rows in two halves (B800h), four interleaved
// quarters (the Hercules page at B000h), or rows one after the other (A000h).
struct UnitPosition {
    int x, y;
};
UnitPosition unitPosition(const DumpModeRecord& record, uint16_t offset);

// The record of the screen showing on the PC, from its graphics mode:
// 640x350 record 7, 640x200 record 2, 720x348 record 3; none in text mode.
std::optional<int> dumpRecordOfScreen();

// Sends the screen showing to printer `port` (1 to 3): laser raster rows at
// the resolution `dpiText` names when it has three characters, dot-matrix
// bands otherwise. The first byte the printer refuses ends the dump and sets
// `port` to -1. A screen it does not know, or a port outside 1 to 3, sends
// nothing.
void dumpScreen(std::string_view dpiText, int16_t& port);
// The same for a given screen under a given record: the canvas's pixels are
// read as screen memory (a pixel of any colour but 0 prints), and a pixel
// beyond the screen's own size as colour 0.
void dumpScreenAs(const DumpModeRecord& record, const platform::PixelScreen& screen, std::string_view dpiText,
                  int16_t& port);

// Sends the bytes in order to printer `port`; a byte the printer refuses is
// sent once more, and when it is refused again the rest is dropped. Nothing
// goes out to a port outside 1 to 3.
void sendPrinterString(int16_t port, std::string_view bytes);

// One byte to printer `port` through the printer BIOS; the status it answers.
uint8_t printerByte(int16_t port, uint8_t byte);

} // namespace muravel::printer
