/*
 * Checks the built render-print command from outside: random screens go through the program's own
 * graph printing into job files, and the command's PNG is compared dot by dot with the screen
 * still held by platform::pc(). That shared screen must stay untouched between the printing and
 * the comparison. Further tests feed hand-written printer bytes to pick a page, to provoke
 * refusals and to bound memory, and judge exit code, message and output files. File names are
 * relative, so a ScopedWorkDirectory has to be in place before one is written.
 */
#include <gtest/gtest.h>

#include "host/ProgramRun.h"
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <random>

#include "host/PngReadBack.h"
#include "platform/Pc.h"
#include "printer/PrintGraph.h"
#include "printer/PrinterSetup.h"
#include "printer/PrinterTestSupport.h"

using namespace muravel;
using namespace std::string_literals;
using platform::GraphMode;

namespace {

// P on a screen of random pixels in a graph mode, into a job file.
void printScreen(GraphMode mode, const std::string& dpiText, const std::string& jobFile) {
    // The profile has to suit the mode set next: the Hercules mode runs on the hercules profile,
    // the other modes on vga. An unknown profile name would throw from value().
    platform::pc().reset(platform::findAdapterProfile(mode == GraphMode::Herc720x348 ? "hercules" : "vga").value());
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_TRUE(platform::pc().setGraphicsMode(mode));
    // A fixed seed for each case repeats the same screen on every run. The length of the dpi text
    // keeps the two Ega640x350 cases apart: mode * 10 + 3 against mode * 10 + 0.
    std::mt19937 random(unsigned(mode) * 10 + unsigned(dpiText.size()));
    // About one pixel in five gets a colour from 1 to colourCount - 1; with two colours the
    // remainder is 0 and the pixel is 1. A colourCount below 2 would break the modulo.
    for (auto& pixel : platform::pc().graphics().pixels)
        pixel = random() % 5 == 0 ? uint8_t(1 + random() % unsigned(platform::pc().graphics().colourCount - 1)) : 0;
    RecordingPrinter printer;
    // This setup is shared state, so all three fields are set anew for each job.
    printer::printerSetup() = {1, dpiText, true};
    printer::printGraph();
    writeBytes(jobFile, printer.bytes);
}

TEST(RenderPrint, ThePictureOfEachPrintedGraphHoldsExactlyItsDots) {
    struct Case {
        GraphMode mode;
        const char* dpiText;
    };
    // The three-character texts take the raster branch below, one PNG dot for one pixel; the empty
    // ones take the dot-matrix branch.
    for (const Case c : {Case{GraphMode::Ega640x350, "150"}, Case{GraphMode::Herc720x348, "100"},
                         Case{GraphMode::Cga640x200, ""}, Case{GraphMode::Ega640x350, ""}}) {
        SCOPED_TRACE(std::string(c.dpiText) + " mode " + std::to_string(int(c.mode)));
        ScopedWorkDirectory dir;
        printScreen(c.mode, c.dpiText, "job.prn");
        const CommandRun run = runProgram("render-print job.prn --png page.png");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const PngReadBack png = readPngFile("page.png");
        // Index 0 is white and index 1 black, which lets the comparisons below use the indices
        // directly.
        EXPECT_EQ(png.palette, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
        const platform::PixelScreen& screen = platform::pc().graphics();
        // The printing walks 350 rows for the 348 of the Hercules screen; the comparison expects
        // the two extra rows to be blank.
        const int rowsWalked = screen.height == 348 ? 350 : screen.height;
        // Mismatches are counted and asserted once, since a dot-matrix page has millions of dots:
        // 2100 x 3240 for the 640 by 350 screen.
        int mismatches = 0;
        if (std::string(c.dpiText).size() == 3) {
            ASSERT_EQ(png.width, screen.width);
            ASSERT_EQ(png.height, rowsWalked);
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x)
                    mismatches += png.at(x, y) != (y < screen.height && screen.at(x, y) != 0 ? 1 : 0);
        } else {
            // The page as it comes out of the dot-matrix printer, each dot 6
            // by 5 square pixels: the screen turned a quarter clockwise, one
            // line feed below the top of the form.
            const int repeat = screen.height == 200 ? 2 : 1;
            // For 640 by 350 this is 350 * 1 * 6 = 2100 wide; for 640 by 200 each row is printed
            // twice, 200 * 2 * 6 = 2400.
            ASSERT_EQ(png.width, rowsWalked * repeat * 6);
            ASSERT_EQ(png.height, (8 + screen.width) * 5);
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x) {
                    // The top 40 rows give sx from -8 to -1, the line feed. At y = 40 the screen's
                    // left column begins, and x = 0 shows the bottom screen row. The sizes
                    // asserted above keep sx below the width and sy from going negative.
                    const int sx = y / 5 - 8, sy = rowsWalked - 1 - x / 6 / repeat;
                    const bool ink = sx >= 0 && sy < screen.height && screen.at(sx, sy) != 0;
                    mismatches += png.at(x, y) != (ink ? 1 : 0);
                }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_NE(run.output.find("page 1 of 1"), std::string::npos) << run.output;
    }
}

TEST(RenderPrint, PicksAPageOfAJobFileThatCollectedSeveral) {
    ScopedWorkDirectory dir;
    // The pages differ in resolution and width, 8 dots at 150 dpi and 16 at 100, so taking the
    // wrong one shows in the message and in the picture.
    writeBytes("LPT1.PRN", "\x1B*t150R\x1B*r1A\x1B*b1W\x80\x1B*rB\x1B\x0C\x1B*t100R\x1B*r1A\x1B*b2W\x01\x01\x1B*rB\x1B\x0C");
    const CommandRun run = runProgram("render-print LPT1.PRN --png second.png --page 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("page 2 of 2: PCL raster, 16 x 1 dots at 100 dpi"), std::string::npos) << run.output;
    const PngReadBack png = readPngFile("second.png");
    ASSERT_EQ(png.width, 16);
    // Each byte 0x01 inks the last of its eight dots: dots 7 and 15, counted from 0.
    EXPECT_EQ(png.indices, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(RenderPrint, RefusesWhatGivesNoPictureWithAClearMessage) {
    ScopedWorkDirectory dir;
    writeBytes("empty.prn", "");
    writeBytes("blank.prn", "\x1B\x0C");
    // The s suffix keeps the zero byte, where a plain literal would end. The digit 3 is written as
    // \x33 because it would otherwise be read as part of the escape before it.
    writeBytes("one.prn", "\x1B\x33\x18\r\n\x1BK\x01\x00\x80\x1B\x0C"s);
    struct Case {
        const char* arguments;
        int exitCode;  // -1: any failure the option parser reports
        const char* message;
    };
    const Case cases[] = {
        {"render-print empty.prn --png out.png", 1, "holds no page"},
        {"render-print blank.prn --png out.png", 1, "page 1 is blank"},
        {"render-print one.prn --png out.png --page 2", 2, "the job has 1 page"},
        {"render-print one.prn --png no/such/dir/out.png", 1, "out.png"},
        {"render-print missing.prn --png out.png", -1, "missing.prn"},
        {"render-print one.prn", -1, "--png"},
    };
    for (const Case& c : cases) {
        const CommandRun run = runProgram(c.arguments);
        if (c.exitCode < 0) EXPECT_GT(run.exitCode, 0) << c.arguments << ": " << run.output;
        else EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
    }
    // None of the refused runs may leave a picture behind.
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

std::string repeated(const std::string& piece, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += piece;
    return all;
}

// Under a limit of 1 GB of address space, whatever the input: an endless
// device, an endless pipe, many small pages, pages as large as a page may be,
// too many pages. Each ends with its message: the memory it needs does not
// grow with the input beyond the reader's limits.
TEST(RenderPrint, EveryInputEndsWithAMessageWithinAGigabyte) {
    ScopedWorkDirectory dir;
    // Pages that each hold one dot far down: the picture is small, the page
    // is not.
    writeBytes("small-pages.prn", repeated("\x1B*b16000Y\x1B*b1W\xFF\x0C", 64 * 1024 / 19));
    // Rows of 2048 bytes, 24 bytes each packed, filling the largest page.
    const std::string fullRow = "\x1B*b16W" + repeated("\xFF\xFF", 8);
    // The insert binds to the repeated pages, so the packing command lands after the raster start
    // and before the first row. Each FF FF pair unpacks to 256 bytes, eight pairs to 2048, and
    // 16384 rows make a page of 32 MB from a small file.
    writeBytes("large-pages.prn", "\x1B*t600R\x1B*r1A"s + repeated(repeated(fullRow, 16384) + "\x1B*rB\x0C", 4)
                                      .insert(0, "\x1B*b1M"));
    writeBytes("many-pages.prn", std::string(20000, '\x0C'));
    struct Case {
        std::string command;
        int exitCode;
        std::string message;
    };
    const std::string program = MURAVEL_BINARY;
    // small-pages.prn holds 64 * 1024 / 19 = 3449 pages after the division drops its remainder,
    // the count its message names.
    const Case cases[] = {
        {program + " render-print /dev/zero --png out.png", 1, "/dev/zero holds more than 32 MB; that is no print job"},
        {"yes | " + program + " render-print /dev/stdin --png out.png", 1, "holds more than 32 MB"},
        {program + " render-print small-pages.prn --png small.png --page 3000", 0, "page 3000 of 3449: PCL raster"},
        {program + " render-print large-pages.prn --png large.png --page 4", 1, "page 4 is too large to draw"},
        {program + " render-print many-pages.prn --png many.png", 1, "the job holds more than 10000 pages"},
    };
    for (const Case& c : cases) {
        // The shell sets the limit on itself, so both sides of the yes pipe inherit it. The final
        // 2>&1 belongs to the last command of the pipe, the program.
        const std::string line = addressSpaceLimit(1000000) + c.command + " 2>&1";
        FILE* pipe = popen(line.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
        const int status = pclose(pipe);
        // pclose returns a wait status; its exit code means something only once WIFEXITED holds.
        ASSERT_TRUE(WIFEXITED(status)) << c.command << ": " << output;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.command << ": " << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.command << ": " << output;
    }
    EXPECT_TRUE(std::filesystem::exists("small.png"));
    for (const char* none : {"out.png", "large.png", "many.png"}) EXPECT_FALSE(std::filesystem::exists(none)) << none;
}

TEST(RenderPrint, ExplainsItselfInHelp) {
    const CommandRun run = runProgram("render-print --help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* part : {"FILE", "--png", "--page", "PCL", "ESC/P"})
        EXPECT_NE(run.output.find(part), std::string::npos) << part;
}

} // namespace
