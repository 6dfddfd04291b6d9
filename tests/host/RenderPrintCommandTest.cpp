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
    platform::pc().reset(platform::findAdapterProfile(mode == GraphMode::Herc720x348 ? "hercules" : "vga").value());
    ASSERT_TRUE(platform::pc().setGraphicsMode(mode));
    std::mt19937 random(unsigned(mode) * 10 + unsigned(dpiText.size()));
    for (auto& pixel : platform::pc().graphics().pixels)
        pixel = random() % 5 == 0 ? uint8_t(1 + random() % unsigned(platform::pc().graphics().colourCount - 1)) : 0;
    RecordingPrinter printer;
    printer::printerSetup() = {1, dpiText, true};
    printer::printGraph();
    writeBytes(jobFile, printer.bytes);
}

TEST(RenderPrint, ThePictureOfEachPrintedGraphHoldsExactlyItsDots) {
    struct Case {
        GraphMode mode;
        const char* dpiText;
    };
    for (const Case c : {Case{GraphMode::Ega640x350, "150"}, Case{GraphMode::Herc720x348, "100"},
                         Case{GraphMode::Cga640x200, ""}, Case{GraphMode::Ega640x350, ""}}) {
        SCOPED_TRACE(std::string(c.dpiText) + " mode " + std::to_string(int(c.mode)));
        ScopedWorkDirectory dir;
        printScreen(c.mode, c.dpiText, "job.prn");
        const CommandRun run = runProgram("render-print job.prn --png page.png");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const PngReadBack png = readPngFile("page.png");
        EXPECT_EQ(png.palette, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
        const platform::PixelScreen& screen = platform::pc().graphics();
        const int rowsWalked = screen.height == 348 ? 350 : screen.height;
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
            ASSERT_EQ(png.width, rowsWalked * repeat * 6);
            ASSERT_EQ(png.height, (8 + screen.width) * 5);
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x) {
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
    writeBytes("LPT1.PRN", "\x1B*t150R\x1B*r1A\x1B*b1W\x80\x1B*rB\x1B\x0C\x1B*t100R\x1B*r1A\x1B*b2W\x01\x01\x1B*rB\x1B\x0C");
    const CommandRun run = runProgram("render-print LPT1.PRN --png second.png --page 2");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("page 2 of 2: PCL raster, 16 x 1 dots at 100 dpi"), std::string::npos) << run.output;
    const PngReadBack png = readPngFile("second.png");
    ASSERT_EQ(png.width, 16);
    EXPECT_EQ(png.indices, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(RenderPrint, RefusesWhatGivesNoPictureWithAClearMessage) {
    ScopedWorkDirectory dir;
    writeBytes("empty.prn", "");
    writeBytes("blank.prn", "\x1B\x0C");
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
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

TEST(RenderPrint, ExplainsItselfInHelp) {
    const CommandRun run = runProgram("render-print --help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* part : {"FILE", "--png", "--page", "PCL", "ESC/P"})
        EXPECT_NE(run.output.find(part), std::string::npos) << part;
}

} // namespace
