/*
 * Compares, byte for byte, what printing a graphics screen sends to the printer with a stream
 * built here from the same pixels. A RecordingPrinter attaches itself to the program's single PC,
 * so it has to exist before the print call and its bytes be read before it goes. Some tests call
 * dumpScreenAs with screens of their own; the PrintGraph tests switch the PC's mode, draw, set
 * port and resolution and then call printGraph, which adds the page end. Others feed status bytes
 * to see where sending stops and what becomes of the port.
 */
#include "printer/ScreenDump.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/Pc.h"
#include "printer/PrintGraph.h"
#include "printer/PrinterSetup.h"
#include "platform/PrinterStatus.h"
#include "printer/PrinterTestSupport.h"

using namespace muravel;
using platform::GraphMode;
using platform::PixelScreen;

namespace {

// printGraph sends this after the dump; dumpScreenAs alone does not.
const std::string kPageEnd = "\x1B\x0C";
const std::string kDotMatrixStart = "\x1B\x33\x18";
const std::string kLaserEnd = "\x1B*rB";

// The resolution goes in as the text it is, with no check that it is a number: "abc" makes ESC
// *tabcR.
std::string laserStart(const std::string& dpi) { return "\x1B*t" + dpi + "R\x1B*r1A"; }
std::string bandHeader(int columns) {
    // The column count goes low byte first: 400 is 190h and is sent as 90h 01h.
    return std::string("\r\n\x1B") + "K" + char(columns & 0xFF) + char(columns >> 8);
}

PixelScreen testScreen(int width, int height) {
    PixelScreen s;
    s.width = width;
    s.height = height;
    s.pixels.assign(size_t(width * height), 0);
    return s;
}

// The printer byte of pixels x to x+7 of row y, from the pixels themselves.
uint8_t unit(const PixelScreen& s, int x, int y) {
    uint8_t u = 0;
    // The leftmost pixel is the top bit, and any colour but 0 makes a dot: colours 0, 3, 0, 0, 0,
    // 0, 0, 1 give 41h. Rows below the picture read as blank; x has no such check, so the width
    // must be a multiple of 8.
    for (int i = 0; i < 8; ++i)
        if (y < s.height && s.at(x + i, y) != 0) u |= uint8_t(0x80 >> i);
    return u;
}

// The streams in terms of pixels: rows top to bottom for the laser, bands of
// 8 screen columns from the left, each from the bottom row up, for the
// dot-matrix printer.
std::string laserStream(const PixelScreen& s, int rowsWalked, const std::string& rowCommand, const std::string& dpi) {
    std::string out = laserStart(dpi);
    for (int y = 0; y < rowsWalked; ++y) {
        out += rowCommand;
        for (int x = 0; x < s.width; x += 8) out += char(unit(s, x, y));
    }
    return out + kLaserEnd;
}
std::string dotMatrixStream(const PixelScreen& s, int rowsWalked, int repeat) {
    std::string out = kDotMatrixStart;
    for (int x = 0; x < s.width; x += 8) {
        out += bandHeader(rowsWalked * repeat);
        for (int y = rowsWalked - 1; y >= 0; --y) out.append(size_t(repeat), char(unit(s, x, y)));
    }
    return out;
}

struct Dump {
    std::string bytes;
    int16_t port;
};
Dump dumpAs(int record, const PixelScreen& screen, const std::string& dpi, int16_t port = 1) {
    RecordingPrinter printer;
    printer::dumpScreenAs(printer::dumpModeRecord(record), screen, dpi, port);
    return {printer.bytes, port};
}

TEST(ScreenDump, EveryRecordWalksItsScreenRowByRowAndBandByBand) {
    struct Geometry {
        int record, width, height, rowsWalked, colours, repeat;
        const char* rowCommand;
    };
    // Record 3 walks 350 rows of a 348-row screen, and record 2 is the one that sends its
    // dot-matrix bytes twice.
    const Geometry records[] = {
        {1, 320, 200, 200, 4, 1, "\x1B*b40W"},  {2, 640, 200, 200, 2, 2, "\x1B*b80W"},
        {3, 720, 348, 350, 2, 1, "\x1B*b90W"},  {4, 320, 200, 200, 16, 1, "\x1B*b40W"},
        {5, 640, 200, 200, 16, 1, "\x1B*b80W"}, {6, 640, 350, 350, 2, 1, "\x1B*b80W"},
        {7, 640, 350, 350, 16, 1, "\x1B*b80W"}, {8, 640, 480, 480, 2, 1, "\x1B*b80W"},
        {9, 640, 480, 480, 16, 1, "\x1B*b80W"},
    };
    std::mt19937 random(6);
    for (const Geometry& g : records) {
        SCOPED_TRACE("record " + std::to_string(g.record));
        PixelScreen screen = testScreen(g.width, g.height);
        // Sparse random colours, so that a unit read from the wrong place shows.
        for (auto& pixel : screen.pixels) pixel = random() % 5 == 0 ? uint8_t(random() % unsigned(g.colours)) : 0;
        EXPECT_EQ(dumpAs(g.record, screen, "150").bytes, laserStream(screen, g.rowsWalked, g.rowCommand, "150"));
        EXPECT_EQ(dumpAs(g.record, screen, "").bytes, dotMatrixStream(screen, g.rowsWalked, g.repeat));
    }
}

TEST(ScreenDump, FourColourScreenPrintsColoursOneToThreeIn40BandsOf200Columns) {
    PixelScreen screen = testScreen(320, 200);
    for (int x = 0; x < 320; ++x) screen.at(x, x % 200) = uint8_t(x % 4);
    const std::string bytes = dumpAs(1, screen, "").bytes;
    ASSERT_EQ(bytes.size(), 3u + 40u * (6u + 200u));
    for (int band = 0; band < 40; ++band) {
        const size_t start = 3 + size_t(band) * 206;
        EXPECT_EQ(bytes.substr(start, 6), bandHeader(200));
        for (int y = 199; y >= 0; --y) {
            uint8_t expected = 0;
            for (int i = 0; i < 8; ++i) {
                const int x = band * 8 + i;
                if (x % 200 == y && x % 4 != 0) expected |= uint8_t(0x80 >> i);
            }
            // The bottom row comes first, so row y is at 199 - y. In band 0, row 3 has only pixel
            // 3 lit and must give 10h.
            EXPECT_EQ(uint8_t(bytes[start + 6 + size_t(199 - y)]), expected) << "band " << band << " row " << y;
        }
    }
}

// The graph screen of the PC in a graphics mode, printed with P.
class PrintGraph : public ::testing::Test {
protected:
    void show(GraphMode mode) {
        // The vga profile can show the EGA and CGA modes; Hercules needs its own adapter. The
        // fixture's printer is already attached here and has to stay so through the reset.
        platform::pc().reset(platform::findAdapterProfile(mode == GraphMode::Herc720x348 ? "hercules" : "vga").value());
        ASSERT_TRUE(platform::pc().setGraphicsMode(mode));
    }
    void configure(int16_t port, const std::string& dpiText) {
        printer::resetPrinterSetup();
        printer::printerSetup() = {port, dpiText, true};
    }
    PixelScreen& screen() { return platform::pc().graphics(); }
    // One pixel on every row, walking right, so each row is told apart.
    void drawDiagonal(uint8_t colour) {
        for (int y = 0; y < screen().height; ++y) screen().at(y % screen().width, y) = colour;
    }
    // The member does not hide the namespace of the same name, since a name before :: is looked up
    // among namespaces and types only.
    RecordingPrinter printer;
};

// Every byte went to BIOS printer `number`.
bool allSentTo(const RecordingPrinter& printer, uint8_t number) {
    // all_of is true of an empty list, so nothing sent must be ruled out first.
    return !printer.printers.empty() &&
           std::all_of(printer.printers.begin(), printer.printers.end(), [&](uint8_t p) { return p == number; });
}

std::string diagonalRow(int y, int units) {
    std::string row(size_t(units), '\0');
    // Row 10 lights pixel 10: byte 10 / 8 = 1, bit 80h >> 2 = 20h.
    row[size_t(y / 8 % units)] = char(0x80 >> (y % 8));
    return row;
}

TEST_F(PrintGraph, Ega640x350OnTheLaserAt150And100) {
    for (const std::string dpi : {"150", "100", "abc"}) {
        show(GraphMode::Ega640x350);
        drawDiagonal(14);
        // The last pixel of the last row, bit 01h of byte 79, shows whether the walk reaches the
        // far corner.
        screen().at(639, 349) = 1;
        configure(2, dpi);
        printer.bytes.clear();
        printer.printers.clear();
        printer::printGraph();
        std::string expected = laserStart(dpi);
        for (int y = 0; y < 350; ++y) {
            std::string row = diagonalRow(y, 80);
            if (y == 349) row[79] = '\x01';
            expected += "\x1B*b80W" + row;
        }
        expected += kLaserEnd + kPageEnd;
        EXPECT_EQ(printer.bytes, expected) << dpi;
        // Ports count from 1 and BIOS printers from 0, so port 2 is printer 1.
        EXPECT_TRUE(allSentTo(printer, 1));
        EXPECT_EQ(printer::printerSetup().port, 2);
    }
}

TEST_F(PrintGraph, Cga640x200OnTheDotMatrixSendsEachColumnByteTwice) {
    show(GraphMode::Cga640x200);
    drawDiagonal(1);
    screen().at(639, 100) = 1;
    configure(1, "");
    printer::printGraph();
    std::string expected = kDotMatrixStart;
    for (int band = 0; band < 80; ++band) {
        expected += "\r\n\x1BK\x90\x01";
        for (int y = 199; y >= 0; --y) {
            // 200 rows of the diagonal fill bands 0 to 24; after those just the pixel at 639 = 79
            // * 8 + 7 prints, as bit 01h in band 79.
            uint8_t byte = y / 8 == band ? uint8_t(0x80 >> (y % 8)) : 0;
            if (band == 79 && y == 100) byte |= 0x01;
            expected.append(2, char(byte));
        }
    }
    expected += kPageEnd;
    EXPECT_EQ(printer.bytes, expected);
}

TEST_F(PrintGraph, Herc720x348OnTheLaserWalks350RowsTheLastTwoBlank) {
    show(GraphMode::Herc720x348);
    drawDiagonal(1);
    configure(3, "150");
    printer::printGraph();
    std::string expected = laserStart("150");
    for (int y = 0; y < 350; ++y) expected += "\x1B*b90W" + (y < 348 ? diagonalRow(y, 90) : std::string(90, '\0'));
    expected += kLaserEnd + kPageEnd;
    EXPECT_EQ(printer.bytes, expected);
    EXPECT_TRUE(allSentTo(printer, 2));
}

TEST_F(PrintGraph, HerculesOnTheDotMatrixGives90BandsOf350Columns) {
    show(GraphMode::Herc720x348);
    drawDiagonal(1);
    configure(1, "NUL");  // three characters: a laser resolution, however odd
    printer::printGraph();
    EXPECT_EQ(printer.bytes.substr(0, 12), laserStart("NUL"));
    configure(1, "null");
    printer.bytes.clear();
    printer::printGraph();
    ASSERT_EQ(printer.bytes.size(), 3u + 90u * (6u + 350u) + 2u);
    EXPECT_EQ(printer.bytes.substr(3, 6), bandHeader(350));
    // Band 0 starts at row 349, below the picture, and ends at row 0.
    EXPECT_EQ(printer.bytes.substr(9, 2), std::string(2, '\0'));
    // Row 0 is the last of band 0's 350 bytes, which begin after 3 + 6 = 9.
    EXPECT_EQ(uint8_t(printer.bytes[9 + 349]), 0x80);
}

TEST_F(PrintGraph, AFailingPrinterFromTheStartGetsOneByteAndThePortIsLost) {
    show(GraphMode::Ega640x350);
    configure(1, "150");
    printer.statuses = {0x30};  // out of paper
    printer::printGraph();
    // The dump does not try a refused byte again, and with the port at -1 the page end finds no
    // printer either.
    EXPECT_EQ(printer.bytes, "\x1B");
    EXPECT_EQ(printer::printerSetup().port, -1);
    // Later prints address no printer at all.
    printer::printGraph();
    EXPECT_EQ(printer.bytes, "\x1B");
}

TEST_F(PrintGraph, AFailureInTheMiddleEndsTheDumpWithoutTheLaserEnd) {
    show(GraphMode::Ega640x350);
    configure(2, "150");
    printer.statuses.assign(1000, 0x90);
    printer.statuses.push_back(0x09);
    printer::printGraph();
    // 1000 bytes are accepted and the next refused; the recorder keeps a byte before it answers,
    // so the refused one counts too.
    EXPECT_EQ(printer.bytes.size(), 1001u);
    EXPECT_EQ(printer.bytes.find(kLaserEnd), std::string::npos);
    EXPECT_EQ(printer::printerSetup().port, -1);
}

TEST_F(PrintGraph, TheTextScreenIsNotDumpedButThePageStillEnds) {
    platform::pc().reset(platform::defaultAdapterProfile());
    configure(3, "");
    printer::printGraph();
    EXPECT_EQ(printer.bytes, kPageEnd);
    EXPECT_EQ(printer::printerSetup().port, 3);
}

TEST_F(PrintGraph, APortOutsideOneToThreeSendsNothing) {
    show(GraphMode::Ega640x350);
    drawDiagonal(1);
    for (int16_t port : {int16_t(0), int16_t(4), int16_t(-1), int16_t(-32768), int16_t(7)}) {
        configure(port, "150");
        printer::printGraph();
        configure(port, "");
        printer::printGraph();
        // Nothing was sent, so nothing failed, and the port keeps the value it was given.
        EXPECT_EQ(printer::printerSetup().port, port);
    }
    EXPECT_TRUE(printer.bytes.empty());
}

TEST(SendPrinterString, ARefusedByteIsSentOnceMoreThenTheRestIsDropped) {
    struct Case {
        std::deque<uint8_t> statuses;
        std::string sent;
    };
    // With 90h, 01h, 90h the ESC is taken and the form feed is refused once, then taken; with 08h
    // twice the ESC is refused both times and the form feed is never sent. An empty list answers
    // ready throughout.
    const Case cases[] = {
        {{}, "\x1B\x0C"},
        {{0x30, 0x90}, "\x1B\x1B\x0C"},
        {{0x90, 0x01, 0x90}, "\x1B\x0C\x0C"},
        {{0x08, 0x08}, "\x1B\x1B"},
        {{0x90, 0x28, 0x28}, "\x1B\x0C\x0C"},
    };
    for (const Case& c : cases) {
        RecordingPrinter printer;
        printer.statuses = c.statuses;
        printer::sendPrinterString(1, kPageEnd);
        EXPECT_EQ(printer.bytes, c.sent);
    }
}

TEST(PrinterStatus, OkMeansSelectedWithNoErrorBitBusyAndAcknowledgeIgnored) {
    struct Case {
        uint8_t status;
        bool ok;
    };
    // Bit 10h must be set and 01h, 02h, 04h, 08h and 20h clear; 80h and 40h make no difference, so
    // D0h and 50h pass and B0h, which has 20h, fails.
    const Case cases[] = {
        {0x90, true},  {0x10, true},  {0xD0, true},  {0x50, true},  {0x00, false}, {0x80, false},
        {0x30, false}, {0x18, false}, {0x11, false}, {0x12, false}, {0x14, false}, {0xB0, false},
        {platform::PrinterStatus::ready().bits, true},  {platform::PrinterStatus::noPrinter().bits, false},
        {platform::PrinterStatus::outOfPaper().bits, false}, {platform::PrinterStatus::fault().bits, false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::printerStatusOk(c.status), c.ok) << int(c.status);
}

} // namespace
