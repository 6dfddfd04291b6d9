#include "printjob/PrintJobReader.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/Pc.h"
#include "printer/PrintGraph.h"
#include "printer/PrinterSetup.h"
#include "printer/PrinterTestSupport.h"

using namespace muravel;
using namespace std::string_literals;
using printjob::PrintedPage;
using printjob::readPrintJob;
using platform::GraphMode;

namespace {

// The page's dots as rows of '#' and '.', for small fixtures.
std::vector<std::string> picture(const PrintedPage& page) {
    std::vector<std::string> rows;
    for (int y = 0; y < page.height; ++y) {
        std::string row;
        for (int x = 0; x < page.width; ++x) row += page.dot(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

bool hasNote(const printjob::PrintJob& job, const std::string& part) {
    for (const auto& note : job.notes)
        if (note.find(part) != std::string::npos) return true;
    return false;
}

// What P sends for a screen of random pixels in a graph mode.
std::string printedScreen(GraphMode mode, const std::string& dpiText, unsigned seed) {
    platform::pc().reset(platform::findAdapterProfile(mode == GraphMode::Herc720x348 ? "hercules" : "vga").value());
    EXPECT_TRUE(platform::pc().setGraphicsMode(mode));
    std::mt19937 random(seed);
    for (auto& pixel : platform::pc().graphics().pixels)
        pixel = random() % 7 == 0 ? uint8_t(random() % unsigned(platform::pc().graphics().colourCount)) : 0;
    RecordingPrinter printer;
    printer::printerSetup() = {1, dpiText, true};
    printer::printGraph();
    return printer.bytes;
}

TEST(PrintJobReader, GivesBackTheGraphsDotsFromEachPrinter) {
    struct Case {
        GraphMode mode;
        const char* dpiText;
    };
    const Case cases[] = {{GraphMode::Ega640x350, "150"}, {GraphMode::Ega640x350, "100"}, {GraphMode::Ega640x350, ""},
                          {GraphMode::Cga640x200, "150"}, {GraphMode::Cga640x200, ""},    {GraphMode::Herc720x348, "100"},
                          {GraphMode::Herc720x348, ""}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dpiText) + " mode " + std::to_string(int(c.mode)));
        const printjob::PrintJob job = readPrintJob(printedScreen(c.mode, c.dpiText, seed++));
        const platform::PixelScreen& screen = platform::pc().graphics();
        ASSERT_EQ(job.pages.size(), 1u);
        EXPECT_TRUE(job.notes.empty()) << job.notes.front();
        const PrintedPage& page = job.pages[0];
        const int rowsWalked = screen.height == 348 ? 350 : screen.height;
        const bool laser = std::string(c.dpiText).size() == 3;
        int mismatches = 0;
        if (laser) {
            EXPECT_EQ(page.dotsPerInchX, std::stoi(c.dpiText));
            EXPECT_EQ(page.dotsPerInchY, page.dotsPerInchX);
            EXPECT_EQ(page.width, screen.width);
            EXPECT_EQ(page.height, rowsWalked);
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < page.width; ++x)
                    mismatches += page.dot(x, y) != (y < screen.height && screen.at(x, y) != 0);
        } else {
            // Turned a quarter clockwise, below the first line feed: the
            // screen's left edge along the top, its bottom row at the left.
            const int repeat = screen.height == 200 ? 2 : 1;
            EXPECT_EQ(page.dotsPerInchX, 60);
            EXPECT_EQ(page.dotsPerInchY, 72);
            EXPECT_EQ(page.width, rowsWalked * repeat);
            EXPECT_EQ(page.height, 8 + screen.width);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < page.width; ++x) mismatches += page.dot(x, y);
            for (int sx = 0; sx < screen.width; ++sx)
                for (int column = 0; column < page.width; ++column) {
                    const int sy = rowsWalked - 1 - column / repeat;
                    mismatches += page.dot(column, 8 + sx) != (sy < screen.height && screen.at(sx, sy) != 0);
                }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PrintJobReader, UnpacksTheCompressedRasterRows) {
    const std::string job =
        "\x1B*t300R\x1B*r1A"s
        "\x1B*b1m4W\x00\xF0\x01\x0F"s           // run-length: F0, then 0F twice
        "\x1B*b2m5W\x01\xAA\x55\xFE\xFF"s       // PackBits: two literal bytes, FF three times
        "\x1B*b3m2W\x00\x81"s                    // delta: one byte at offset 0, the rest from the seed
        "\x1B*b3m0W"s                            // delta without data: the seed row again
        "\x1B*b0m2Y"s                            // two blank rows
        "\x1B*b0m1W\x80"s
        "\x1B*rB\x0C"s;
    const printjob::PrintJob j = readPrintJob(job);
    ASSERT_EQ(j.pages.size(), 1u);
    EXPECT_TRUE(j.notes.empty());
    EXPECT_EQ(j.pages[0].dotsPerInchX, 300);
    const std::vector<std::string> expected = {
        "####........####....####................",
        "#.#.#.#..#.#.#.#########################",
        "#......#.#.#.#.#########################",
        "#......#.#.#.#.#########################",
        "........................................",
        "........................................",
        "#.......................................",
    };
    EXPECT_EQ(picture(j.pages[0]), expected);
}

// In PackBits the control byte -128 (80h) is no operation: it takes no data
// byte and repeats nothing, wherever it stands in the row.
TEST(PrintJobReader, PackBitsSkipsTheControlByteMinus128) {
    struct Case {
        std::string data;
        std::string row;
    };
    const Case cases[] = {
        {"\x80\x00\xAA"s, "#.#.#.#."},                      // before a literal byte
        {"\x00\xAA\x80"s, "#.#.#.#."},                      // at the end of the row
        {"\x80\xFF\x0F"s, "....####....####"},              // before a repeat: 0F twice
        {"\x80\x80\x01\xF0\x0F"s, "####........####"},     // two in a row, then two literal bytes
    };
    for (const Case& c : cases) {
        const std::string job = "\x1B*t300R\x1B*r1A\x1B*b2m"s + std::to_string(c.data.size()) + "W" + c.data +
                                "\x1B*rB\x0C"s;
        const printjob::PrintJob j = readPrintJob(job);
        ASSERT_EQ(j.pages.size(), 1u);
        EXPECT_TRUE(j.notes.empty());
        const std::vector<std::string> rows = picture(j.pages[0]);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].substr(0, c.row.size()), c.row) << "data of " << c.data.size() << " bytes";
        EXPECT_EQ(rows[0].find('#', c.row.size()), std::string::npos) << "dots past the row's data";
    }
}

TEST(PrintJobReader, DrawsBitImagesAtTheirDensityWhereTheHeadIs) {
    // Two columns at the top of the form, a line feed of 8/72 inch, then at
    // 1/60 inch in from the margin one more; the carriage return of the
    // line feed comes with it.
    const std::string job = "\x1B\x33\x18\x1BK\x02\x00\x81\x7E\n\x1B$\x01\x00\x1BK\x01\x00\xFF\x1B\x0C"s;
    const printjob::PrintJob j = readPrintJob(job);
    ASSERT_EQ(j.pages.size(), 1u);
    EXPECT_TRUE(j.notes.empty());
    const PrintedPage& page = j.pages[0];
    EXPECT_EQ(page.language, PrintedPage::Language::EscP);
    EXPECT_EQ(picture(page), (std::vector<std::string>{"#.", ".#", ".#", ".#", ".#", ".#", ".#", "#.", ".#", ".#",
                                                       ".#", ".#", ".#", ".#", ".#", ".#"}));
}

TEST(PrintJobReader, SplitsTheJobIntoSheetsOfEitherLanguage) {
    // A laser page, a blank page, a dot-matrix page, then a reset that
    // brings out the last laser page without a form feed.
    const std::string job = std::string("\x1B*t100R\x1B*r1A\x1B*b1W\xC0\x1B*rB\x1B\x0C"s) + "\x1B\x0C"s +
                            "\x1B\x33\x18\r\n\x1BK\x01\x00\x01\x1B\x0C"s + "\x1B*r1A\x1B*b1W\x01\x1B"s + "E";
    const printjob::PrintJob j = readPrintJob(job);
    ASSERT_EQ(j.pages.size(), 4u);
    EXPECT_EQ(j.pages[0].language, PrintedPage::Language::Pcl);
    EXPECT_EQ(picture(j.pages[0]), std::vector<std::string>{"##......"});
    EXPECT_EQ(j.pages[1].width, 0);
    EXPECT_EQ(j.pages[2].language, PrintedPage::Language::EscP);
    EXPECT_EQ(j.pages[2].height, 16);
    EXPECT_TRUE(j.pages[2].dot(0, 15));
    // The printer keeps its resolution from one page to the next.
    EXPECT_EQ(j.pages[3].dotsPerInchX, 100);
    EXPECT_EQ(picture(j.pages[3]), std::vector<std::string>{".......#"});
}

TEST(PrintJobReader, SaysWhatItDoesNotDraw) {
    struct Case {
        std::string job;
        const char* note;
    };
    const Case cases[] = {
        {"Hello\x0C"s, "text is not drawn"},
        {"\x1B*tabcR\x1B*r1A\x1B*b1W\xFF\x0C"s, "raster resolution 0 is printed at 75 dpi"},
        {"\x1B*b5m1W\xFF\x0C"s, "compression mode 5"},
        {"\x1B&l1O\x0C"s, "ESC &l#O is ignored"},
        {"\x1B(s10W0123456789\x0C"s, "ESC (s#W and its data are not drawn"},
        {"\x1B*r1A\x1B*b80W\x01\x02"s, "the job ends inside the data of a command"},
        {"\x1B*r1A\x1B*b8"s, "the job ends inside a command"},
        {"\x1BK\x01\x00\x01"s, "no form feed"},
        {"\x1BK\x01\x00\x01\x1BL\x01\x00\x01\x0C"s, "another density"},
        {"\x1B*t150R\x1B*r1A\x1B*b1W\x01\x1B*rB\x1B*t300R\x1B*r1A\x1B*b1W\x01\x0C"s, "another resolution"},
        {"\x1B\x33\x18\x1B!\x01\x0C"s, "ESC/P command ESC ! is ignored"},
        {"\x1B*\x27\x01\x00\x01\x02\x03\x0C"s, "bit-image mode 39"},
    };
    for (const Case& c : cases) {
        const printjob::PrintJob j = readPrintJob(c.job);
        EXPECT_TRUE(hasNote(j, c.note)) << c.note << "; notes: " << (j.notes.empty() ? "none" : j.notes[0]);
        EXPECT_FALSE(j.pages.empty());
    }
}

TEST(PrintJobReader, AJobOfAnySizeStaysWithinTheLargestPage) {
    // Rows far below the page, one that unpacks to megabytes, and a bit
    // image far to the right: cut off, not grown without end.
    std::string job = "\x1B*r1A"s;
    for (int i = 0; i < 30; ++i) job += "\x1B*b99999999Y"s;
    job += "\x1B*b1W\xFF\x1B*rB\x0C\x1B*r1A\x1B*b1m"s;
    std::string pairs;
    for (int i = 0; i < 20000; ++i) pairs += "\xFF\xFF"s;
    job += std::to_string(pairs.size()) + "W" + pairs + "\x1B*rB\x0C"s;
    job += "\x1B$\xFF\xFF\x1BK\x02\x00\xFF\xFF\x0C"s;
    const printjob::PrintJob j = readPrintJob(job);
    ASSERT_EQ(j.pages.size(), 3u);
    EXPECT_TRUE(hasNote(j, "cut off"));
    EXPECT_EQ(j.pages[0].height, 0);
    EXPECT_EQ(j.pages[1].width, printjob::kMaxPageDots);
    EXPECT_TRUE(j.pages[1].dot(printjob::kMaxPageDots - 1, 0));
    EXPECT_EQ(j.pages[2].width, 0);
    for (const PrintedPage& page : j.pages) EXPECT_LE(page.rows.size(), size_t(printjob::kMaxPageDots));
}

TEST(PrintJobReader, OnlyThePageAskedForKeepsItsDotsAndTooManyPagesStop) {
    // Three pages, each one dot in a row far down the page.
    const std::string page = "\x1B*b9000Y\x1B*b1W\x80\x0C"s;
    const printjob::PrintJob all = readPrintJob(page + page + page);
    const printjob::PrintJob second = readPrintJob(page + page + page, printjob::ReadOptions{2});
    ASSERT_EQ(second.pages.size(), 3u);
    EXPECT_EQ(second.notes, all.notes);
    for (size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(second.pages[n].width, all.pages[n].width);
        EXPECT_EQ(second.pages[n].height, all.pages[n].height);
        EXPECT_EQ(second.pages[n].rows.empty(), n != 1) << "only page 2 holds its dots";
        EXPECT_EQ(second.pages[n].dot(0, 9000), n == 1);
    }
    EXPECT_TRUE(second.refused.empty());

    const printjob::PrintJob many = readPrintJob(std::string(printjob::kMaxPages + 5, '\x0C'));
    EXPECT_EQ(many.pages.size(), printjob::kMaxPages);
    EXPECT_EQ(many.refused, "the job holds more than 10000 pages");
    EXPECT_TRUE(readPrintJob(std::string(printjob::kMaxPages, '\x0C')).refused.empty());
}

TEST(PrintJobReader, NothingAtAllIsNoPage) {
    EXPECT_TRUE(readPrintJob("").pages.empty());
    EXPECT_TRUE(readPrintJob("").notes.empty());
}

} // namespace

#include "printjob/PageImage.h"

namespace {

TEST(PageImage, DrawsEachDotAsABlockOfSquarePixels) {
    PrintedPage page;
    page.dotsPerInchX = 60;
    page.dotsPerInchY = 72;
    page.width = 2;
    page.height = 1;
    page.setDot(1, 0);
    EXPECT_EQ(printjob::squarePixelDensity(page), 360);
    EXPECT_EQ(printjob::pageImagePixels(page), 60u);
    const printjob::PageImage image = printjob::pageImage(page);
    ASSERT_EQ(image.width, 12);
    ASSERT_EQ(image.height, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(image.pixels[size_t(y * 12 + x)], x >= 6 ? 1 : 0);

    page.dotsPerInchX = page.dotsPerInchY = 150;
    const printjob::PageImage laser = printjob::pageImage(page);
    EXPECT_EQ(laser.pixelsPerInch, 150);
    EXPECT_EQ(laser.pixels, (std::vector<uint8_t>{0, 1}));
}

} // namespace
