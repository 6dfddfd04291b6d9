/*
 * Checks that the curve command's printer output carries the same picture as its screen, both by
 * calling the library in this process and by running the built program. One test compares job
 * bytes with a dump made directly from the captured screen. Another sends a job through
 * render-print and compares pixels with the graph's own PNG. The rest cover refused options and
 * output to a named pipe.
 */
#include <gtest/gtest.h>

#include "host/ProgramRun.h"
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <thread>

#include "host/PngReadBack.h"
#include "host/cli/PrintOptions.h"
#include "host/cli/RoomOptions.h"
#include "host/script/GraphCapture.h"
#include "printer/PrinterTestSupport.h"
#include "printer/ScreenDump.h"

using namespace muravel;

namespace {

TEST(CurvePrint, IsWhatPSendsForTheGraphOnTheScreen) {
    struct Case {
        const char* adapter;
        int record;
        const char* dpiText;
    };
    // The lookup result is dereferenced at once, so a new case needs an adapter name that
    // findAdapterProfile knows.
    for (const Case c : {Case{"vga", 7, "150"}, Case{"cga", 2, ""}, Case{"hercules", 3, "100"}}) {
        const shell::RoomSettings settings;
        const platform::PixelScreen screen =
            host::captureGraphScreen(settings, *platform::findAdapterProfile(c.adapter));
        RecordingPrinter printer;
        int16_t port = 1;
        printer::dumpScreenAs(printer::dumpModeRecord(c.record), screen, c.dpiText, port);
        // A dump recorded by hand lacks the two closing bytes that printedGraph adds, escape and
        // form feed, so they are appended here.
        const std::string expected = printer.bytes + "\x1B\x0C";
        EXPECT_EQ(host::printedGraph(settings, *platform::findAdapterProfile(c.adapter), c.dpiText), expected)
            << c.adapter;
    }
}

// The printed graph read back by render-print holds exactly the graph's
// pixels of any colour but the background, for every graph mode and printer.
TEST(CurvePrint, RenderPrintGivesBackTheGraphsPixels) {
    ScopedWorkDirectory dir;
    for (const char* adapter : {"vga", "cga", "hercules"}) {
        const CommandRun graph = runProgram(std::string("curve --rear 70 --adapter ") + adapter + " --png graph.png");
        ASSERT_EQ(graph.exitCode, 0) << graph.output;
        const PngReadBack screen = readPngFile("graph.png");
        // A 348-row screen prints as 350 rows; the two extra ones must come out blank.
        const int rowsWalked = screen.height == 348 ? 350 : screen.height;
        for (const char* kind : {"laser150", "laser100", "dotmatrix"}) {
            SCOPED_TRACE(std::string(adapter) + " " + kind);
            const CommandRun print =
                runProgram(std::string("curve --rear 70 --adapter ") + adapter + " --print job.prn --printer " + kind);
            ASSERT_EQ(print.exitCode, 0) << print.output;
            EXPECT_TRUE(print.output.empty()) << print.output;
            const CommandRun render = runProgram("render-print job.prn --png page.png");
            ASSERT_EQ(render.exitCode, 0) << render.output;
            const PngReadBack page = readPngFile("page.png");
            int inked = 0, mismatches = 0;
            if (std::string(kind) != "dotmatrix") {
                // The sizes are asserted first because the loops use page coordinates to index the
                // screen.
                ASSERT_EQ(page.width, screen.width);
                ASSERT_EQ(page.height, rowsWalked);
                for (int y = 0; y < page.height; ++y)
                    for (int x = 0; x < page.width; ++x) {
                        // The row test comes first so that rows 348 and 349 never reach screen.at.
                        const bool ink = y < screen.height && screen.at(x, y) != 0;
                        inked += ink;
                        mismatches += (page.at(x, y) == 1) != ink;
                    }
            } else {
                // A 200-row screen has each row printed twice, giving a page 200 * 2 * 6 = 2400
                // pixels wide; 350 rows printed once give 2100.
                const int repeat = screen.height == 200 ? 2 : 1;
                ASSERT_EQ(page.width, rowsWalked * repeat * 6);
                ASSERT_EQ(page.height, (8 + screen.width) * 5);
                for (int y = 0; y < page.height; ++y)
                    for (int x = 0; x < page.width; ++x) {
                        // The picture lies on its side: page y follows screen x after a margin of
                        // 8 * 5 = 40 pixels, and page x climbs from the bottom row. With 350 rows,
                        // x = 0 maps to row 349; y = 39 gives sx = -1, still margin, and y = 40
                        // gives column 0.
                        const int sx = y / 5 - 8, sy = rowsWalked - 1 - x / 6 / repeat;
                        const bool ink = sx >= 0 && sy < screen.height && screen.at(sx, sy) != 0;
                        inked += ink;
                        mismatches += (page.at(x, y) == 1) != ink;
                    }
            }
            // Without this, a blank graph and a blank page would agree and pass.
            EXPECT_GT(inked, 1000);
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(CurvePrint, RefusesIncompleteOrUnknownPrinterOptions) {
    ScopedWorkDirectory dir;
    struct Case {
        const char* arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"curve --print job.prn", 2, "--print needs --printer"},
        {"curve --printer laser150", 2, "--print FILE, which is missing"},
        {"curve --print job.prn --printer laser300", 2, "choose laser150, laser100 or dotmatrix"},
        {"curve --print job.prn --printer dotmatrix --adapter mda", 1, "cannot show the graph screen"},
        {"curve --print no/such/dir/job.prn --printer dotmatrix", 1, "cannot write no/such/dir/job.prn"},
    };
    for (const Case& c : cases) {
        const CommandRun run = runProgram(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
    }
    // No refused run may leave a file behind, not even where job.prn itself could have been
    // written.
    EXPECT_TRUE(directoryNames(dir.path()).empty());
}

TEST(CurvePrint, APipeGetsTheJobAsItIs) {
    ScopedWorkDirectory dir;
    ASSERT_EQ(mkfifo("printer", 0600), 0);
    std::string received;
    // Opening a pipe waits for its other end, so the reader has to be running before the program
    // starts.
    std::thread reader([&] { received = fileBytes("printer"); });
    const CommandRun run = runProgram("curve --print printer --printer laser150");
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(received.substr(0, 12), "\x1B*t150R\x1B*r1A");
    // The 12 header bytes, 350 rows of 86 bytes and 4 + 2 closing bytes make 30118, so any byte
    // added or altered in number on the way shows up.
    EXPECT_EQ(received.size(), 12u + 350u * 86u + 4u + 2u);
}

} // namespace
