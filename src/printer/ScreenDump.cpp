/*
 * Prints the graphics screen by walking it as if it were the PC's video memory. The screen's mode
 * picks a record, and the length of the resolution text picks the laser or the dot-matrix walk.
 * Each walk steps a 16-bit offset through the record's tables, and readUnit turns that offset back
 * into a pixel position and eight pixels into one byte. The dump's bytes pass through one
 * DumpOutput, which remembers the first refusal; the port then becomes -1, so later output to it
 * sends nothing.
 */
#include "printer/ScreenDump.h"

#include <stdexcept>

#include "platform/Pc.h"
#include "platform/PrinterStatus.h"

namespace muravel::printer {

using platform::printerStatusOk;

namespace {

constexpr uint8_t ESC = 0x1B;

// The two digits are the row's byte count as text and must match unitsAcross, the number of bytes
// laserDump sends after this command.
constexpr std::array<uint8_t, 6> rasterRow(char tens, char ones) {
    return {ESC, '*', 'b', uint8_t(tens), uint8_t(ones), 'W'};
}
// The count goes low byte first: 400 is sent as 90h, 01h. It must equal the rows walked times
// columnRepeat, or the printer takes data for commands or the reverse.
constexpr std::array<uint8_t, 6> band(uint16_t columns) {
    return {0x0D, 0x0A, ESC, 'K', uint8_t(columns & 0xFF), uint8_t(columns >> 8)};
}
constexpr std::array<uint16_t, 4> four(uint16_t step) { return {step, step, step, step}; }

constexpr uint16_t kBack80 = 0xFFB0;  // minus 80
constexpr uint16_t kBack40 = 0xFFD8;  // minus 40

// A row step counts from the end of the row just sent, a band step from where readUnit left the
// offset. So at 640x200 the step to an odd row is 1FB0h, 2000h less the 80 bytes walked, and the
// 4-colour band steps are one less than those of 640x200.
const std::array<DumpModeRecord, 9> kRecords = {{
    {UnitReader::TwoBitUnit, 0xB800, 40, 0x3F40, {0xE000, 0x1FB0, 0xE000, 0x1FB0}, rasterRow('4', '0'), band(200),
     80, {0x1FAF, 0xDFFF, 0x1FAF, 0xDFFF}, 1},
    {UnitReader::ByteUnit, 0xB800, 80, 0x3F40, {0xE000, 0x1FB0, 0xE000, 0x1FB0}, rasterRow('8', '0'), band(400),
     80, {0x1FB0, 0xE000, 0x1FB0, 0xE000}, 2},
    {UnitReader::ByteUnit, 0xB000, 90, 0x3EF0, {0xA000, 0x1FA6, 0x1FA6, 0x1FA6}, rasterRow('9', '0'), band(350),
     90, {0xE000, 0xE000, 0x5FA6, 0xE000}, 1},
    {UnitReader::PlaneUnit, 0xA000, 40, 0x1F40, four(0), rasterRow('4', '0'), band(200), 40, four(kBack40), 1},
    {UnitReader::PlaneUnit, 0xA000, 80, 0x3E80, four(0), rasterRow('8', '0'), band(200), 80, four(kBack80), 1},
    {UnitReader::PlaneUnit, 0xA000, 80, 0x6D60, four(0), rasterRow('8', '0'), band(350), 80, four(kBack80), 1},
    {UnitReader::PlaneUnit, 0xA000, 80, 0x6D60, four(0), rasterRow('8', '0'), band(350), 80, four(kBack80), 1},
    {UnitReader::PlaneUnit, 0xA000, 80, 0x9600, four(0), rasterRow('8', '0'), band(480), 80, four(kBack80), 1},
    {UnitReader::PlaneUnit, 0xA000, 80, 0x9600, four(0), rasterRow('8', '0'), band(480), 80, four(kBack80), 1},
}};

bool portInRange(int16_t port) { return port >= 1 && port <= 3; }

// Where every byte of the dump goes: the first refused byte stops it.
class DumpOutput {
public:
    explicit DumpOutput(int16_t port) : port_(port) {}
    bool failed() const { return failed_; }
    bool send(uint8_t byte) {
        // Once a byte has failed, the test stops here and the printer is not called again.
        if (!failed_ && !printerStatusOk(printerByte(port_, byte))) failed_ = true;
        return !failed_;
    }
    template <size_t N> bool send(const std::array<uint8_t, N>& bytes) {
        for (uint8_t b : bytes)
            if (!send(b)) return false;
        return true;
    }
    bool send(std::string_view bytes) {
        for (char b : bytes)
            if (!send(uint8_t(b))) return false;
        return true;
    }

private:
    int16_t port_;
    bool failed_ = false;
};

// One unit of the screen as the printer byte: bit 7 minus i for pixel x + i,
// set where the pixel's colour is not 0. Reading a 4-colour unit moves the
// offset on by its first byte, as the reader on the PC did.
uint8_t readUnit(const DumpModeRecord& record, const platform::PixelScreen& screen, uint16_t& offset) {
    // The position is taken before the offset moves on, since the unit starts at its first byte.
    const UnitPosition at = unitPosition(record, offset);
    if (record.unitReader == UnitReader::TwoBitUnit) offset = uint16_t(offset + 1);
    uint8_t unit = 0;
    for (int i = 0; i < 8; ++i)
        if (screen.contains(at.x + i, at.y) && screen.at(at.x + i, at.y) != 0) unit |= uint8_t(0x80 >> i);
    return unit;
}

// Runs 4, 3, 2, 1 and round again, so the step tables are used from their last entry to their
// first.
int nextPhase(int phase) { return phase == 1 ? 4 : phase - 1; }

void laserDump(const DumpModeRecord& record, const platform::PixelScreen& screen, std::string_view dpiText,
               DumpOutput& out) {
    if (!out.send(std::string_view("\x1B*t")) || !out.send(dpiText) || !out.send(std::string_view("R\x1B*r1A")) ||
        !out.send(record.rasterRowCommand))
        return;
    uint16_t offset = 0;
    int phase = 4;
    for (;;) {
        for (uint16_t unit = 0; unit < record.unitsAcross; ++unit) {
            if (!out.send(readUnit(record, screen, offset))) return;
            offset = uint16_t(offset + 1);
        }
        // Tests for equality because interleaved rows pass the end long before the last one: on
        // the Hercules page the third row already ends at 405Ah, above 3EF0h. The row steps must
        // therefore land on endOffset exactly.
        if (offset == record.endOffset) {
            out.send(std::string_view("\x1B*rB"));
            return;
        }
        offset = uint16_t(offset + record.rowSteps[size_t(phase - 1)]);
        phase = nextPhase(phase);
        if (!out.send(record.rasterRowCommand)) return;
    }
}

void dotMatrixDump(const DumpModeRecord& record, const platform::PixelScreen& screen, DumpOutput& out) {
    // Sets the line feed that each band header then uses to move the paper on.
    if (!out.send(std::string_view("\x1B\x33\x18"))) return;
    uint16_t column = record.rowBytes;
    for (uint16_t bandNumber = 0; bandNumber < record.unitsAcross; ++bandNumber) {
        // The first unit of the bottom row, moved right by the bands already done. Each band is
        // one screen column read upwards, so the picture lies sideways on the paper.
        uint16_t offset = uint16_t(record.endOffset - column);
        if (!out.send(record.bandHeader)) return;
        int phase = 4;
        for (;;) {
            const uint8_t unit = readUnit(record, screen, offset);
            for (uint16_t repeat = 0; repeat < record.columnRepeat; ++repeat)
                if (!out.send(unit)) return;
            // An offset within the first row's bytes means the top row has been sent. This holds
            // for the 4-colour mode too, where the last unit leaves the offset at 79, below 80.
            if (offset < record.rowBytes) break;
            offset = uint16_t(offset + record.bandSteps[size_t(phase - 1)]);
            phase = nextPhase(phase);
        }
        // Counts down the bytes left in the row, which moves the next band one unit to the right.
        column = uint16_t(column - unitBytes(record));
    }
}

} // namespace

const DumpModeRecord& dumpModeRecord(int record) {
    if (record < 1 || record > 9) throw std::out_of_range("dump mode record " + std::to_string(record));
    return kRecords[size_t(record - 1)];
}

uint16_t unitBytes(const DumpModeRecord& record) { return record.unitReader == UnitReader::TwoBitUnit ? 2 : 1; }

// For example, 3EF0h at 640x200 lies 1EF0h (7920) into the odd half, 99 rows of 80 bytes, so it is
// x 0, y 199. On the Hercules page 7E3Ch is row 86 of the last quarter, y 347.
UnitPosition unitPosition(const DumpModeRecord& record, uint16_t offset) {
    const int pixelsPerByte = record.unitReader == UnitReader::TwoBitUnit ? 4 : 8;
    switch (record.screenSegment) {
    case 0xB800: {  // even rows from 0, odd rows from 2000h
        const int inHalf = offset & 0x1FFF;
        return {inHalf % record.rowBytes * pixelsPerByte, 2 * (inHalf / record.rowBytes) + (offset >> 13 & 1)};
    }
    case 0xB000: {  // row r at 2000h * (r mod 4) + rowBytes * (r div 4)
        const int inQuarter = offset & 0x1FFF;
        return {inQuarter % record.rowBytes * pixelsPerByte, 4 * (inQuarter / record.rowBytes) + (offset >> 13 & 3)};
    }
    default:
        return {offset % record.rowBytes * pixelsPerByte, offset / record.rowBytes};
    }
}

std::optional<int> dumpRecordOfScreen() {
    const platform::Pc& pc = platform::pc();
    if (!pc.inGraphicsMode()) return std::nullopt;
    switch (pc.graphics().mode) {
    case platform::GraphMode::Ega640x350: return 7;
    case platform::GraphMode::Cga640x200: return 2;
    case platform::GraphMode::Herc720x348: return 3;
    }
    return std::nullopt;
}

// Interrupt 17h with AH 0 prints AL on the printer in DX, counted from 0, and answers the status
// in AH. A port out of range throws here, so callers test it first.
uint8_t printerByte(int16_t port, uint8_t byte) {
    if (!portInRange(port)) throw std::logic_error("no printer " + std::to_string(port));
    platform::Registers r;
    r.setAh(0x00);
    r.setAl(byte);
    r.dx = uint16_t(port - 1);
    platform::pc().int17(r);
    return r.ah();
}

void dumpScreenAs(const DumpModeRecord& record, const platform::PixelScreen& screen, std::string_view dpiText,
                  int16_t& port) {
    if (!portInRange(port)) return;
    DumpOutput out(port);
    if (dpiText.size() == 3) laserDump(record, screen, dpiText, out);
    else dotMatrixDump(record, screen, out);
    // The caller's port changes only on failure, so a page end sent to it afterwards is dropped as
    // well.
    if (out.failed()) port = -1;
}

void dumpScreen(std::string_view dpiText, int16_t& port) {
    const std::optional<int> record = dumpRecordOfScreen();
    if (!record) return;
    dumpScreenAs(dumpModeRecord(*record), platform::pc().graphics(), dpiText, port);
}

// Unlike the dump, this gives each byte a second try, and it takes the port by value, so giving up
// leaves the caller's port as it was.
void sendPrinterString(int16_t port, std::string_view bytes) {
    if (!portInRange(port)) return;
    for (char byte : bytes) {
        if (printerStatusOk(printerByte(port, uint8_t(byte)))) continue;
        if (!printerStatusOk(printerByte(port, uint8_t(byte)))) return;
    }
}

} // namespace muravel::printer
