// `muravel room`: its outputs, its units, its room files and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/PngReadBack.h"
#include "host/ProgramRun.h"
#include "host/cli/RoomCommand.h"
#include "host/cli/RoomFile.h"
#include "host/cli/RoomGraph.h"
#include "platform/Pc.h"
#include "printer/PrinterTestSupport.h"
#include "printer/ScreenDump.h"
#include "room/RoomResponse.h"

using namespace muravel;

namespace {

// Options are appended to this text by many tests. specOfKRoom describes the same room as values,
// so a change to one needs the same change in the other.
const std::string kRoom = "room --size 5.2,6.4,2.7 --speaker 1.4,0.9,0.95 --speaker 3.8,0.9,0.95 "
                          "--seat 2.6,3.9,1.1 --seat 2,4.4,1.1 --order 6 --absorption floor=carpet,back=0.3";

// Builds kRoom's room without the command's parser, in metres, giving the tests an independent
// expectation. Speakers and seats keep the order of the command line, because the output numbers
// them by position.
room::RoomSpec specOfKRoom() {
    room::RoomSpec spec;
    spec.size = {5.2, 6.4, 2.7};
    spec.speakers = {{1.4, 0.9, 0.95}, {3.8, 0.9, 0.95}};
    spec.seats = {{2.6, 3.9, 1.1}, {2.0, 4.4, 1.1}};
    spec.order = 6;
    spec.absorption[size_t(room::Boundary::Floor)] = room::findMaterial("carpet")->absorption;
    spec.absorption[size_t(room::Boundary::Back)] = room::flatAbsorption(0.3);
    // kRoom gives no band, so these have to equal the command's defaults: 20 x 2^(n/24) for n from
    // 0 to 93, 94 frequencies ending near 293.4 Hz.
    spec.frequencies_hz = room::bandFrequencies(20, 300, 24);
    return spec;
}

// A final newline adds no empty line, and empty text gives no lines at all, so at(0) on the result
// throws when a run printed nothing.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A file that cannot be opened reads as empty text, which a search for expected words then reports
// as a failure.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RoomCommand, CsvHoldsEveryFrequencyAndSeatExactly) {
    // runProgram joins standard error to the table, so a note there would shift the rows. The
    // fixed order 6 in kRoom keeps the automatic order's convergence note out.
    const CommandRun run = runProgram(kRoom + " --csv -");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    const room::RoomResponse expected = room::computeRoomResponse(specOfKRoom());
    // One heading, then a row for each frequency and seat: 1 + 94 * 2 = 189 lines. This is an
    // ASSERT because the loops below index by that layout.
    ASSERT_EQ(lines.size(), 1 + expected.frequencies_hz.size() * 2);
    EXPECT_EQ(lines[0], "frequency_hz,seat,level_db");
    for (size_t f = 0; f < expected.frequencies_hz.size(); ++f) {
        for (size_t s = 0; s < 2; ++s) {
            const std::string& line = lines[1 + f * 2 + s];
            // The first and last comma enclose the seat, the middle one of the three fields.
            const size_t a = line.find(','), b = line.rfind(',');
            EXPECT_EQ(std::strtod(line.substr(0, a).c_str(), nullptr), expected.frequencies_hz[f]) << line;
            EXPECT_EQ(line.substr(a + 1, b - a - 1), std::to_string(s + 1)) << line;
            // Exact equality holds only if the CSV prints enough digits for the text to read back
            // to the very same double.
            EXPECT_EQ(std::strtod(line.substr(b + 1).c_str(), nullptr), expected.level(s, f)) << line;
        }
    }
}

// --pair 0.9,2.4,0.95 puts the speakers at 5.2 / 2 - 1.2 = 1.4 m and 5.2 / 2 + 1.2 = 3.8 m,
// kRoom's own places. The second variant also mixes unit suffixes and turns the absorption entries
// round, neither of which may change the levels.
TEST(RoomCommand, LengthsInAnyUnitAndThePairGiveTheSameRoom) {
    const CommandRun metres = runProgram(kRoom + " --csv -");
    ASSERT_EQ(metres.exitCode, 0) << metres.output;
    // The pair: 2.4 m apart on the centre line of a 5.2 m wide room.
    const std::string other[] = {
        "room --units cm --size 520,640,270 --speaker 140,90,95 --speaker 380,90,95 --seat 260,390,110 "
        "--seat 200,440,110 --order 6 --absorption floor=carpet,back=0.3 --csv -",
        "room --size 520cm,6400mm,2.7m --pair 0.9,2.4,0.95 --seat 2.6,3.9,1.1 --seat 2,4.4,1.1 --order 6 "
        "--absorption back=0.3,floor=carpet --csv -",
    };
    for (const std::string& args : other) {
        const CommandRun run = runProgram(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Centimetres convert to the same metres to within rounding: compare levels closely.
        const std::vector<std::string> a = linesOf(metres.output), b = linesOf(run.output);
        // Equal line counts first: the loop indexes both tables by the length of the first one.
        ASSERT_EQ(a.size(), b.size()) << args;
        // Row 0 is the heading and has no level to read.
        for (size_t i = 1; i < a.size(); ++i) {
            const double la = std::strtod(a[i].substr(a[i].rfind(',') + 1).c_str(), nullptr);
            const double lb = std::strtod(b[i].substr(b[i].rfind(',') + 1).c_str(), nullptr);
            EXPECT_NEAR(la, lb, 1e-9) << args << " row " << i;
        }
    }
}

// Each case breaks one rule and has to end with exit code 2 and a message that contains the
// fragment in says.
TEST(RoomCommand, RefusesWhatCannotBeAValidRoomWithExitCode2) {
    const std::string base = "room --size 5,4,3 ";
    struct Case {
        std::string args;
        const char* says;
    };
    // At the default 24 points an octave the band 100..101 holds just 100 Hz, as the next point is
    // about 102.9 Hz. The order 301 is one past the limit, with and without --exact.
    const Case cases[] = {
        {base + "--speaker 0,1,1 --seat 2,2,1", "on a wall"},
        {base + "--speaker 1,1,1 --seat 2,5,1", "outside the room"},
        {"room --size 5,0,3 --speaker 1,1,1 --seat 2,2,1", "not positive"},
        {"room --size 5,-4,3 --speaker 1,1,1 --seat 2,2,1", "not positive"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --absorption floor=1.5", "outside 0 to 1"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --absorption floor=velvet", "known material"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --absorption roof=0.2", "no boundary is named"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --order 301", "choose auto or 0 to 300"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --order 301 --exact", "choose auto or 0 to 300"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --order many", "--order many: choose auto"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --band 100..101", "fewer than two frequencies"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --band 300..20", "fewer than two frequencies"},
        {base + "--speaker 1,1,1 --seat 2,2,1 --units yd", "choose m, cm, mm, ft or in"},
        {base + "--speaker 1km,1,1 --seat 2,2,1", "unknown unit"},
        {base + "--speaker 1,1 --seat 2,2,1", "three lengths"},
        {base + "--seat 2,2,1", "--speaker"},
        {base + "--speaker 1,1,1", "--seat"},
        {"room --speaker 1,1,1 --seat 2,2,1", "--size"},
        {base + "--speaker 1,1,1 --seat 1,1,1", "at speaker 1"},
        {base + "--pair 1,0,1 --seat 2,2,1", "apart"},
    };
    for (const Case& c : cases) {
        // The CSV is asked for on standard output, where a refusal that came after the first rows
        // would show.
        const CommandRun run = runProgram(c.args + " --csv -");
        EXPECT_EQ(run.exitCode, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
        // Not even the CSV heading may appear before the refusal.
        EXPECT_EQ(run.output.find("frequency_hz"), std::string::npos) << c.args;
    }
}

TEST(RoomCommand, ASavedRoomReadsBackToTheSameResponseAndTheCommandLineWins) {
    ScopedWorkDirectory dir;
    const CommandRun save = runProgram(kRoom + " --save room.toml");
    ASSERT_EQ(save.exitCode, 0) << save.output;
    const CommandRun direct = runProgram(kRoom + " --csv -");
    const CommandRun fromFile = runProgram("room --room-file room.toml --csv -");
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.output;
    // The whole text is compared, so the numbers saved in the file have to read back without a
    // change that shows in a level.
    EXPECT_EQ(fromFile.output, direct.output);

    std::string lowerRoom = kRoom;
    // The 9 is the length of "--order 6". The text must be present in kRoom: replace throws when
    // find gives npos.
    lowerRoom.replace(lowerRoom.find("--order 6"), 9, "--order 3");
    const CommandRun lower = runProgram(lowerRoom + " --csv -");
    const CommandRun lowerFromFile = runProgram("room --room-file room.toml --order 3 --csv -");
    EXPECT_EQ(lowerFromFile.output, lower.output);
    // Without this inequality the test would also pass if --order had no effect in either run.
    EXPECT_NE(lowerFromFile.output, fromFile.output);

    // The same setup in and out of a file: every setting kept.
    room::RoomSetup setup;
    host::readRoomFile("room.toml", setup);
    room::RoomSetup again;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next line reads it.
    std::ofstream("again.toml") << host::roomFileText(setup);
    host::readRoomFile("again.toml", again);
    // Reading and writing the room a second time must reproduce the program's own file byte for
    // byte.
    EXPECT_EQ(host::roomFileText(again), fileText("room.toml"));
    // The material is kept by its name, and a plain number as that number, so the file can give
    // back what was typed.
    EXPECT_EQ(setup.absorption[size_t(room::Boundary::Floor)].material, "carpet");
    EXPECT_EQ(setup.absorption[size_t(room::Boundary::Back)].value, 0.3);
    EXPECT_EQ(setup.order, 6);
}

TEST(RoomCommand, ARoomFileIsRefusedWithItsLineAndReason) {
    ScopedWorkDirectory dir;
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"size = [5, 4, 3]\nspeakers = [[1, 1, 1]]\nwalls = 3\n", "room.toml:3: unknown key 'walls'"},
        {"size = [5, 4, 3]\n\norder = 301\n", "room.toml:3: order 301 is outside 0 to 300"},
        {"size = [5, 4, 3]\n\norder = \"many\"\n", "room.toml:3: order must be \"auto\" or a whole number"},
        {"size = [5, 4, 3]\n[absorption]\nfloor = 1.2\n", "room.toml:3: absorption floor is outside 0 to 1"},
        {"size = [5, 4, 3]\n[absorption]\nfloor = \"velvet\"\n", "room.toml:3:"},
        {"size = [5, 4\n", "room.toml:1:"},
        {"units = \"yd\"\n", "room.toml:1: units must be"},
        {"size = [5, 4, 3]\nseats = [[1, \"2x\", 1]]\n", "room.toml:2: seat 1"},
        {"size = [5, 0, 3]\n", "room.toml:1: size"},
    };
    for (const Case& c : cases) {
        // Opening the stream truncates the file, so nothing of the previous case remains in it.
        std::ofstream("room.toml") << c.text;
        // Speaker and seat come from the command line, leaving the file's error as the one thing
        // to refuse. The case with a bad seat shows that the file's seats are checked even when
        // the command line gives its own.
        const CommandRun run = runProgram("room --room-file room.toml --speaker 1,1,1 --seat 2,2,1 --csv -");
        EXPECT_EQ(run.exitCode, 2) << c.text << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.text << run.output;
    }
    const CommandRun missing = runProgram("room --room-file none.toml --speaker 1,1,1 --seat 2,2,1");
    // A file that cannot be read has no line to name, so its message gives the system's reason
    // instead.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("none.toml: cannot be read: No such file or directory"), std::string::npos) << missing.output;

    // Lengths in a file take the file's units, or their own.
    std::ofstream("feet.toml") << "units = \"ft\"\nsize = [\"520cm\", 21, 9]\nspeakers = [[4, 3, 3]]\n"
                                  "seats = [[8, 12, \"1.1m\"]]\n";
    room::RoomSetup setup;
    host::readRoomFile("feet.toml", setup);
    ASSERT_TRUE(setup.size.has_value());
    EXPECT_NEAR(setup.size->x_m, 5.2, 1e-12);
    // The bare 21 takes the file's feet, 21 * 0.3048 = 6.4008 m, while the quoted values beside it
    // carry their own cm and m.
    EXPECT_NEAR(setup.size->y_m, 21 * 0.3048, 1e-12);
    EXPECT_NEAR(setup.seats.at(0).z_m, 1.1, 1e-12);
}

// One speaker 1 m from the seat in a room that absorbs everything: 0 dB at
// every frequency, which the graph draws on its 0 line, row 118 in the
// 640 by 350 mode, across the band, in the first seat's colour.
TEST(RoomCommand, ZeroDecibelsLieOnTheGraphsZeroLine) {
    ScopedWorkDirectory dir;
    // With absorption 1 on all six boundaries no reflection reaches the seat, which leaves the
    // direct sound alone.
    const std::string absorbing = "--absorption left=1,right=1,front=1,back=1,floor=1,ceiling=1";
    const CommandRun run =
        runProgram("room --size 5,4,3 --speaker 2,1,1.2 --seat 2,2,1.2 --band 20..300 --png graph.png " + absorbing);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PngReadBack png = readPngFile("graph.png");
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 350);
    // A frequency f lies at x = 120 ln(f / 10) - 21. The first, 20 Hz, rounds to 62, and the last
    // to 384. Leaving out one pixel at each end gives columns 63 to 383.
    const int from = int(std::lround(120.0 * std::log(2.0) - 21.0)) + 1;
    // The band's last frequency is 20 x 2^(93/24), 293.4 Hz.
    const int to = int(std::lround(120.0 * std::log(29.34) - 21.0)) - 1;
    for (int x = from; x <= to; ++x) EXPECT_EQ(png.at(x, 118), 15) << "x " << x;
    // Nothing of the curve above or below the line.
    for (int x = from; x <= to; ++x) {
        // The neighbouring rows must be free of colour 15: a flat curve is one row thick and has
        // no steps.
        EXPECT_NE(png.at(x, 117), 15) << "x " << x;
        EXPECT_NE(png.at(x, 119), 15) << "x " << x;
    }
    // These arguments give 5.6 rows for each decibel, growing downwards: 118 + 25 * 5.6 = 258 and
    // 118 - 15 * 5.6 = 34.
    EXPECT_EQ(host::roomLevelLayoutY(0.0, 6, 0), 118.0);
    EXPECT_EQ(host::roomLevelLayoutY(-25.0, 6, 0), 258.0);  // the -25 label's line
    EXPECT_EQ(host::roomLevelLayoutY(15.0, 6, 0), 34.0);    // the 15 label's line
}

TEST(RoomCommand, EachSeatHasItsOwnColourAndTheRoomIsInTheLegend) {
    ScopedWorkDirectory dir;
    // The added --seat joins the two of kRoom, so three curves are expected.
    const CommandRun run = runProgram(kRoom + " --seat 3.4,5,1.2 --png graph.png");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const PngReadBack png = readPngFile("graph.png");
    // Indexed by the pixel's palette index, which has to stay below 16.
    int seen[16] = {};
    for (int y = 7; y < 285; ++y)
        for (int x = 63; x < 531; ++x) ++seen[png.at(x, y)];
    // Colours 15, 14 and 11 belong to the three seats. Asking for more than 100 pixels of each
    // leaves room for curves that cover one another in places.
    for (int colour : {15, 14, 11}) EXPECT_GT(seen[colour], 100) << "colour " << colour;
    // Key 7's legend (its "ROOM HEIGHT" heading) is gone from the strip: the
    // strip's row 2 reads "ROOM (m)", whose cells past column 75 are blank.
    int inkPast75 = 0;
    // Text cells are 8 by 14 pixels, so y from 14 to 27 is the second text row and x from 608 to
    // 631 is three cells of it.
    for (int y = 14; y < 28; ++y)
        for (int x = 8 * 76; x < 8 * 79; ++x) inkPast75 += png.at(x, y) != 0;
    EXPECT_EQ(inkPast75, 0);
}

// A second room over the first: given the first room's own seat, it covers
// the first curve pixel for pixel in yellow, and the row under the labels
// names it; a value it cannot take is refused as the room's own would be.
TEST(RoomCommand, CompareDrawsTheSecondRoomInYellowOverTheFirst) {
    ScopedWorkDirectory dir;
    // Seat, order and speakers are fixed here so that the compared room can repeat the seat
    // exactly and differ in nothing.
    const std::string one = "room --size 5,4,3 --pair 0.8,2,1.1 --seat 2.5,2.8,1.1 --order 6";
    ASSERT_EQ(runProgram(one + " --png first.png").exitCode, 0);
    const CommandRun both = runProgram(one + " --compare seat=2.5,2.8,1.1 --png both.png");
    ASSERT_EQ(both.exitCode, 0) << both.output;
    const PngReadBack first = readPngFile("first.png"), second = readPngFile("both.png");
    int covered = 0;
    for (int y = 7; y < 285; ++y)
        for (int x = 63; x < 531; ++x) {
            // Within this window, pixels of the first curve must turn from 15 to 14 and the others
            // must stay as they were. The caption lies outside the window, where the two pictures
            // may differ.
            const int was = first.at(x, y), is = second.at(x, y);
            if (was == 15) {
                EXPECT_EQ(is, 14) << x << "," << y;
                ++covered;
            } else {
                EXPECT_EQ(is, was) << x << "," << y;
            }
        }
    // Guards the comparison above: two pictures without a curve would agree as well. The band
    // spans about 320 columns, so a full curve passes 300.
    EXPECT_GT(covered, 300);
    int captionInk = 0;
    // Text row 23 covers y from 308 to 321.
    for (int y = 23 * 14 - 14; y < 23 * 14; ++y)
        for (int x = 0; x < 640; ++x) captionInk += second.at(x, y) == 14;
    EXPECT_GT(captionInk, 100) << "the caption row";

    // The cases are a key that --compare does not know, a seat outside the room, and a comparison
    // with no graph asked for.
    const struct {
        std::string args;
        std::string message;
    } refused[] = {
        {" --compare bogus=1 --png x.png", "--compare 'bogus=1': give pair=FRONT,APART,HEIGHT"},
        {" --compare seat=9,2,1 --png x.png", "--compare: seat 1 at x = 9 m is outside the room"},
        {" --compare pair=0.8,2,1.1", "--compare draws a second room on the graph: give --png, --print, --show or --plot"},
    };
    for (const auto& c : refused) {
        const CommandRun run = runProgram(one + c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // The refusals come before the picture is written, so the file they name must not exist.
    EXPECT_FALSE(std::filesystem::exists("x.png"));
}

// Builds the expected bytes by hand, drawing the graph's screen and dumping it, and compares them
// with what printedRoomGraph makes in one call. Both start from the same response, so a difference
// comes from the drawing or the printing.
TEST(RoomCommand, PrintIsWhatPSendsForTheRoomsGraph) {
    const room::RoomSpec spec = specOfKRoom();
    const room::RoomResponse response = room::computeRoomResponse(spec);
    struct Case {
        const char* adapter;
        int record;
        const char* dpiText;
    };
    for (const Case c : {Case{"vga", 7, "150"}, Case{"cga", 2, ""}, Case{"hercules", 3, "100"}}) {
        const platform::AdapterProfile profile = *platform::findAdapterProfile(c.adapter);
        const platform::PixelScreen screen = host::roomGraphScreen(spec, response, profile);
        // A fresh recorder for each adapter keeps the bytes of one case out of the next.
        RecordingPrinter printer;
        int16_t port = 1;
        printer::dumpScreenAs(printer::dumpModeRecord(c.record), screen, c.dpiText, port);
        // The dump alone does not end the page: the printed graph adds ESC and a form feed, which
        // the expectation appends here.
        EXPECT_EQ(host::printedRoomGraph(spec, response, profile, c.dpiText), printer.bytes + "\x1B\x0C") << c.adapter;
    }
}

TEST(RoomCommand, AGraphTheAdapterCannotShowNamesItAndLeavesNoPrinterOfTheRunAttached) {
    const room::RoomSpec spec = specOfKRoom();
    const room::RoomResponse response = room::computeRoomResponse(spec);
    const platform::AdapterProfile mda = *platform::findAdapterProfile("mda");
    // Both routes have to fail alike: drawing the screen alone, and drawing it for the printer.
    for (const bool print : {false, true}) {
        try {
            if (print) host::printedRoomGraph(spec, response, mda, "150");
            else host::roomGraphScreen(spec, response, mda);
            // Reached only if nothing was thrown; the catch below is the expected way.
            ADD_FAILURE() << "the mda adapter drew the graph";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Illegal function call: the mda adapter cannot show the graph screen");
        }
        // platform::pc() is shared by the whole process. A printer or frontend left attached after
        // the exception would outlive the run that set it and meet the next one.
        EXPECT_EQ(platform::pc().printer(), nullptr) << "print " << print;
        EXPECT_EQ(platform::pc().frontend(), nullptr) << "print " << print;
    }
}

TEST(RoomCommand, ExplainNamesTheModesAndWhichBoundaryMakesWhichDip) {
    // With 343 m/s the axial modes up to 100 Hz are 34.3 and 68.6 Hz along the 5 m, 42.9 and 85.8
    // Hz along the 4 m, and 68.6 Hz along the height. That makes the five expected below.
    const CommandRun run = runProgram("room --size 5,4,2.5 --speaker 1,0.5,1 --seat 2.5,3,1 --band 20..100 --explain");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("axial (5):"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("34.3 Hz (1,0,0)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("tangential"), std::string::npos);
    EXPECT_NE(run.output.find("oblique"), std::string::npos);
    // The floor: its image 1 m under the floor, a path of sqrt(1.5^2 + 2.5^2 + 2^2) m.
    const double difference = std::sqrt(1.5 * 1.5 + 2.5 * 2.5 + 4.0) - std::sqrt(1.5 * 1.5 + 2.5 * 2.5);
    // The direct path is sqrt(8.5) = 2.915 m and the floor's sqrt(12.5) = 3.536 m, a difference of
    // 0.620 m that the table shows as "0.62 m".
    char expected[64];
    // To the millimetre, as a tape measure reads it: no trailing zeros.
    std::snprintf(expected, sizeof expected, "%.3f", difference);
    std::string tape = expected;
    while (tape.back() == '0') tape.pop_back();
    // The buffer is written again from tape, a copy of its own, so source and target do not
    // overlap.
    std::snprintf(expected, sizeof expected, "%s m", tape.c_str());
    // The leading newline and the two spaces match the floor's row at its start, not the word
    // floor inside another line.
    const size_t floorRow = run.output.find("\n  floor ");
    ASSERT_NE(floorRow, std::string::npos) << run.output;
    // The search for the row's end starts one past floorRow, because floorRow itself is a newline.
    const std::string row = run.output.substr(floorRow, run.output.find('\n', floorRow + 1) - floorRow);
    EXPECT_NE(row.find(expected), std::string::npos) << row;
    char cancel[64];
    // The reflection cancels the direct sound where the extra path is half a wave: 343 / (2 *
    // 0.620) = 276.6 Hz. The row names it although it lies above the band asked for.
    std::snprintf(cancel, sizeof cancel, "%.1f Hz", 343.0 / (2.0 * difference));
    EXPECT_NE(row.find(cancel), std::string::npos) << row;
}

TEST(RoomCommand, ShowNeedsATerminal) {
    // Standard input is /dev/null and standard output a pipe, so the run has no terminal at
    // either.
    const CommandRun run = runProgram(kRoom + " --show < /dev/null");
    // The room itself is valid, and the code is 1, not the 2 of refused values.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("--show needs a terminal"), std::string::npos) << run.output;
}

} // namespace

// A room's size and surfaces kept without speakers or seats: room computes
// with it once they are given, refuses it without them, and place takes it.
TEST(RoomCommand, ARoomWithoutSpeakersOrSeatsIsSavedForLater) {
    ScopedWorkDirectory dir;
    const CommandRun save = runProgram("room --size 5.2,6.4,2.7 --absorption walls=0.2,floor=carpet --order 4 "
                                       "--save bare.toml");
    ASSERT_EQ(save.exitCode, 0) << save.output;
    const std::string saved = fileText("bare.toml");
    // The keys have to be absent altogether, not written as empty lists.
    EXPECT_EQ(saved.find("speakers"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("seats"), std::string::npos) << saved;

    const CommandRun alone = runProgram("room --room-file bare.toml --csv -");
    // Saving a room without speakers is accepted, but computing with it is refused with the usual
    // exit code 2.
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.output.find("muravel room: no speaker given"), std::string::npos) << alone.output;
    const std::string placed = " --pair 0.9,2.4,0.95 --seat 2.6,3.9,1.1 --csv -";
    const CommandRun fromFile = runProgram("room --room-file bare.toml" + placed);
    // The same room in full on the command line, with each wall named. Neither form names the
    // ceiling, so both rely on the same default for it.
    const CommandRun direct = runProgram("room --size 5.2,6.4,2.7 --order 4 --absorption "
                                         "left=0.2,right=0.2,front=0.2,back=0.2,floor=carpet" + placed);
    ASSERT_EQ(direct.exitCode, 0) << direct.output;
    EXPECT_EQ(fromFile.output, direct.output);

    // place takes the room and the order from the same file and adds its own positions; the
    // heading checked below shows that size and order 4 arrived.
    const CommandRun place = runProgram("place --room-file bare.toml --front 0.8 --apart 2.4 --height 1 "
                                        "--seat-front 3..3.2 --step 0.2 --angle 0..180 --points-per-octave 6");
    EXPECT_EQ(place.exitCode, 0) << place.output;
    EXPECT_NE(place.output.find("Room 5.2 x 6.4 x 2.7 m, images to order 4"), std::string::npos) << place.output;
}

// One absorption for all six boundaries, and the walls at once, are the
// same rooms as every boundary named.
TEST(RoomCommand, AbsorptionForAllSixOrTheWallsIsTheRoomOfEveryBoundaryNamed) {
    // --absorption comes last with a trailing space, so each case only has to append its value.
    const std::string room = "room --size 5,4,3 --speaker 1,1,1 --seat 2,3,1.2 --order 4 --csv - --absorption ";
    // In the last pair back comes before walls and still keeps heavy-velour: a boundary named by
    // itself wins over the group whatever the order.
    const std::pair<const char*, const char*> same[] = {
        {"0.15", "left=0.15,right=0.15,front=0.15,back=0.15,floor=0.15,ceiling=0.15"},
        {"carpet", "left=carpet,right=carpet,front=carpet,back=carpet,floor=carpet,ceiling=carpet"},
        {"walls=0.3,floor=carpet,ceiling=0.05", "left=0.3,right=0.3,front=0.3,back=0.3,floor=carpet,ceiling=0.05"},
        {"back=heavy-velour,walls=0.3", "left=0.3,right=0.3,front=0.3,back=heavy-velour"},
    };
    for (const auto& [short_, long_] : same) {
        // Comparing the two outputs is enough to check the second run, once the first has been
        // seen to succeed.
        const CommandRun a = runProgram(room + short_), b = runProgram(room + long_);
        ASSERT_EQ(a.exitCode, 0) << short_ << a.output;
        EXPECT_EQ(a.output, b.output) << short_;
    }
}

namespace {

// A room file of a 30 x 30 x 3 m room with that many speakers along the front
// wall and seats on a grid, with `more` lines after them.
void writeCrowdedRoom(const std::string& path, size_t speakers, size_t seats, const std::string& more = "") {
    // The calling test's directory receives the file. The text in more has to be whole TOML lines,
    // since it follows the closed seats list directly.
    std::ofstream file(path);
    file << "size = [30, 30, 3]\nspeakers = [";
    // The speakers stand 0.25 m apart from x = 0.5 m: the hundredth is at 25.25 m. From the 119th
    // on they would reach the far wall at 30 m.
    for (size_t k = 0; k < speakers; ++k) file << (k ? ", " : "") << "[" << 0.5 + 0.25 * double(k) << ", 0.5, 1]";
    file << "]\nseats = [";
    // Forty seats to a row, the last at x = 27.8 m. s / 40 is a whole-number division, so seat
    // index 40 starts the second row at y = 1.528 m. The seats begin 1 m behind the speakers'
    // line.
    for (size_t s = 0; s < seats; ++s)
        file << (s ? ", " : "") << "[" << 0.5 + 0.7 * double(s % 40) << ", " << 1.5 + 0.028 * double(s / 40) << ", 1.2]";
    file << "]\n" << more;
}

} // namespace

// Each of what one room may ask has its limit, refused before any work with a
// message naming it; a value that cannot give finite levels is refused with
// the range taken. Nothing is written.
TEST(RoomCommand, WhatOneRoomMayAskIsBoundedAndRefusedUpFront) {
    ScopedWorkDirectory dir;
    {
        // The inner block closes the stream, and so completes the file, before a run reads it.
        std::ofstream seats("seats.toml");
        seats << "size = [5, 6, 2.7]\nspeakers = [[1, 1, 1]]\nseats = [[2,3,1]";
        // The first seat is already written, so the loop adds 99999 to make 100000. They share one
        // place, which matters to nothing here because the number of seats is refused.
        for (int s = 1; s < 100000; ++s) seats << ",[2,3,1]";
        seats << "]\n";
    }
    // One speaker more than the limit of 100.
    writeCrowdedRoom("speakers.toml", 101, 1);
    // 100 x 100 pairs of 295361 images at 3907 frequencies: 1.15e13 terms.
    writeCrowdedRoom("terms.toml", 100, 100, "order = 60\npoints-per-octave = 1000\n");
    // 100 x 1000 pairs: at the automatic order's limit each pair's late
    // images alone are 36 million.
    writeCrowdedRoom("automatic.toml", 100, 1000);
    std::ofstream("huge.toml") << "size = [1e30, 1e30, 1e30]\nspeakers = [[1, 1, 1]]\nseats = [[2e29, 3, 1]]\n";
    // 1e-320 is above zero, so the seat is not on the wall, but it is far nearer than the 1 mm
    // asked for.
    std::ofstream("wall.toml") << "size = [5, 6, 2.7]\nspeakers = [[1, 1, 1]]\nseats = [[1e-320, 2, 1]]\n";
    // The last coordinate is the next double after 1, so seat and speaker are different points
    // with almost no distance between them.
    std::ofstream("near.toml") << "size = [5, 6, 2.7]\nspeakers = [[1, 1, 1]]\nseats = [[1, 1, 1.0000000000000002]]\n";
    // The seat keeps its proportions inside the room, yet the whole room is smaller than 1 mm, so
    // the distance to a boundary is what refuses it.
    std::ofstream("tiny.toml") << "size = [1e-300, 1e-300, 1e-300]\nspeakers = [[1e-301, 1e-301, 1e-301]]\n"
                                  "seats = [[2e-301, 3e-301, 1e-301]]\n";
    const std::string room = "room --size 5,6,2.7 --speaker 1,1,1 --seat 2,3,1 ";
    struct Case {
        std::string args;
        const char* says;
    };
    // The frequency counts can be followed by hand: 0.01 to 20000 Hz is 20.93 octaves, which at
    // 1000 points each gives 20931 steps and 20932 frequencies. The band messages name the highest
    // point of the grid, not the limit typed: 20..30000 ends at 29811.8 Hz.
    const Case cases[] = {
        {"room --room-file seats.toml", "100000 seats: one room takes at most 1000"},
        {"room --room-file speakers.toml", "101 speakers: one room takes at most 100"},
        {"room --room-file terms.toml --exact",
         "the sum would take 1.15398e+13 terms (100 speakers x 100 seats at order 60, 3907 frequencies), "
         "more than the 1e+13 one room may take"},
        {"room --room-file automatic.toml",
         "terms (100 speakers x 1000 seats at the automatic order, up to 300, 94 frequencies), more than the 1e+13 "
         "one room may take"},
        {room + "--band 0.01..20000 --points-per-octave 1000",
         "the band holds 20932 frequencies: at most 10000 are computed"},
        {room + "--speed-of-sound 1e-308", "the speed of sound 1e-308 m/s is outside 10 to 20000 m/s"},
        {room + "--speed-of-sound 0.01 --explain", "the speed of sound 0.01 m/s is outside 10 to 20000 m/s"},
        {room + "--speed-of-sound 1e308", "the speed of sound 1e+308 m/s is outside 10 to 20000 m/s"},
        {room + "--band 20..1e308 --points-per-octave 1", "the band reaches 5.61779e+307 Hz: give frequencies up to 20000 Hz"},
        {room + "--band 20..30000", "the band reaches 29811.8 Hz: give frequencies up to 20000 Hz"},
        {"room --room-file huge.toml", "the room's width 1e+30 m is more than the largest room's 1000 m"},
        {"room --room-file wall.toml", "seat 1 is nearer than 1 mm to a boundary"},
        {"room --room-file tiny.toml", "seat 1 is nearer than 1 mm to a boundary"},
        {"room --room-file near.toml", "seat 1 is nearer than 1 mm to speaker 1"},
    };
    for (const Case& c : cases) {
        // A CSV file is asked for so that a refusal after the work had begun would leave a trace.
        const CommandRun run = runProgram(c.args + " --csv out.csv");
        EXPECT_EQ(run.exitCode, 2) << c.args << "\n" << run.output;
        const std::string says = c.says;
        // rfind with position 0 tests whether the text starts this way. Such a case leaves out the
        // number of terms, which is read and compared with the limit instead of being fixed here.
        if (says.rfind("terms (", 0) == 0) {
            // The terms of the automatic order, from the late reflections' own model: more than the limit.
            const std::string prefix = "muravel room: the sum would take ";
            EXPECT_EQ(run.output.rfind(prefix, 0), 0u) << run.output;
            EXPECT_GT(std::strtod(run.output.c_str() + prefix.size(), nullptr), 1e13) << run.output;
            EXPECT_NE(run.output.find(" " + says), std::string::npos) << run.output;
        } else {
            // The refusal has to be the very start of the output, so nothing was printed before
            // it.
            EXPECT_EQ(run.output.rfind("muravel room: " + says, 0), 0u) << c.args << "\n" << run.output;
        }
        // One line in all: no table, no second message and no usage text after the refusal.
        EXPECT_EQ(linesOf(run.output).size(), 1u) << run.output;
        EXPECT_FALSE(std::filesystem::exists("out.csv")) << c.args;
    }
}

// At the ends of every range taken, every level written is a finite number.
TEST(RoomCommand, EveryLevelWrittenIsAFiniteNumber) {
    // The cases sit at the edges of what is taken: rooms of 1 m and 1000 m, sound at 10 and 20000
    // m/s, seats exactly 1 mm from a boundary, and a seat 1.1 mm from its speaker.
    const std::string cases[] = {
        "--size 1000,1000,1000 --speaker 1,1,1 --seat 999,999,999 --speed-of-sound 10 --band 20..20000 "
        "--points-per-octave 2",
        "--size 1000,1000,1000 --speaker 500,500,500 --seat 500,500,500.0011 --speed-of-sound 20000 "
        "--band 0.001..20000 --points-per-octave 2",
        "--size 1,1,1 --speaker 0.002,0.5,0.5 --seat 0.001,0.5,0.5 --band 20..20000 --order 60 --points-per-octave 2",
        "--size 5,6,2.7 --speaker 1,1,1 --seat 0.001,0.001,0.001 --band 19900..20000 --points-per-octave 1000",
    };
    for (const std::string& args : cases) {
        const CommandRun run = runProgram("room " + args + " --csv -");
        ASSERT_EQ(run.exitCode, 0) << args << "\n" << run.output;
        // The CSV, without a note on standard error that the automatic order
        // stopped at its limit.
        std::vector<std::string> lines;
        // Only lines that begin with that note are dropped. Another message on standard error
        // would remain and fail the number check below.
        for (const std::string& line : linesOf(run.output))
            if (line.rfind("muravel room: not converged: ", 0) != 0) lines.push_back(line);
        // A heading and at least two rows, so the loop below has levels to check.
        ASSERT_GT(lines.size(), 2u);
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string level = lines[i].substr(lines[i].rfind(',') + 1);
            char* end = nullptr;
            const double value = std::strtod(level.c_str(), &end);
            // strtod also accepts "inf" and "nan", so both conditions are needed: the value is
            // finite, and the text was read to its end.
            EXPECT_TRUE(std::isfinite(value) && *end == '\0') << args << ": " << lines[i];
        }
    }
}

// The CSV goes to its file as it is written: a table of 164 MB is written
// under a limit of address space that holds the levels but not the table.
TEST(RoomCommand, TheCsvIsStreamedNotHeldInMemory) {
    ScopedWorkDirectory dir;
    // 1000 seats give 3,907,001 lines, 50 seats 195,351; the checks below follow whichever number
    // is chosen.
    const size_t seats = kAddressSpaceLimitsWork ? 1000 : 50;  // the sanitizer's build takes no limit anyway
    writeCrowdedRoom("seats.toml", 1, seats, "order = 0\npoints-per-octave = 1000\n");
    // The limit is set in the shell that system starts, so the test's own process stays free of
    // it. The braces send ulimit's own errors to run.txt as well, where the assertions below can
    // show them.
    const int status = std::system(("{ " + addressSpaceLimit(200000) + MURAVEL_BINARY +
                                    " room --room-file seats.toml --csv out.csv; } >run.txt 2>&1")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << fileText("run.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileText("run.txt");
    std::ifstream csv("out.csv");
    size_t rows = 0;
    std::string line, last;
    // Only the current and the last line are kept, so the test does not hold the large table
    // either.
    for (; std::getline(csv, line); ++rows) last = line;
    // 20 to 300 Hz is 3.907 octaves: 3906 steps of a thousandth and the first point make 3907
    // frequencies.
    EXPECT_EQ(rows, 1 + 3907 * seats);
    EXPECT_EQ(last.rfind("299.81486299917617,", 0), 0u) << last;  // 20 x 2^(3906/1000)
    // The last row has to belong to the last seat, which shows that the table ran to its end in
    // the usual order.
    EXPECT_EQ(last.substr(last.find(',') + 1, last.rfind(',') - last.find(',') - 1), std::to_string(seats));
}

// A room file is read once: from standard input, the compared room is the
// same room as from the file itself.
TEST(RoomCommand, ARoomFromStandardInputIsReadOnceForTheComparedRoomToo) {
    ScopedWorkDirectory dir;
    // pair, seats and order all come from the file, so the compared room, which changes just the
    // seat, depends on what was read from it.
    std::ofstream("room.toml") << "size = [5, 4, 3]\npair = [0.8, 2, 1.1]\nseats = [[2.5, 2.8, 1.1]]\norder = 4\n";
    const std::string compare = " --compare seat=2.5,3.2,1.1 --png ";
    const CommandRun fromFile = runProgram("room --room-file room.toml" + compare + "file.png");
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.output;
    // Standard input can be consumed once: a second read for the compared room would find it at
    // its end.
    const CommandRun fromInput = runProgram("room --room-file -" + compare + "input.png < room.toml");
    ASSERT_EQ(fromInput.exitCode, 0) << fromInput.output;
    // The pictures are compared byte by byte, so both curves and the legend have to agree.
    EXPECT_EQ(fileText("input.png"), fileText("file.png"));
}

// The order is automatic unless given: the table's heading and --explain name
// the order used and that it was chosen, and the levels are those of the room
// computed at that order; --order N fixes it; --jobs changes no byte.
TEST(RoomCommand, TheAutomaticOrderIsNamedAndItsLevelsAreThoseOfThatOrder) {
    const std::string room = "room --size 5.2,6.4,2.7 --pair 0.9,2.4,0.95 --seat 2.6,3.9,1.1 --seat 2.6,5,1.1 "
                             "--absorption walls=0.3,ceiling=0.3,floor=carpet --points-per-octave 6";
    const CommandRun table = runProgram(room + " --jobs 1");
    ASSERT_EQ(table.exitCode, 0) << table.output;
    // The heading is the first line, and at(0) throws if the run printed nothing.
    const std::string heading = linesOf(table.output).at(0);
    const size_t at = heading.find("image order ");
    ASSERT_NE(at, std::string::npos) << heading;
    // The 12 is the length of "image order "; atoi stops at the space after the number.
    const int order = std::atoi(heading.c_str() + at + 12);
    // An automatic order no higher than kEarlyOrder would mean that the choice added nothing to
    // the early images.
    EXPECT_GT(order, room::kEarlyOrder) << heading;
    EXPECT_NE(heading.find(std::to_string(order) + " (automatic):"), std::string::npos) << heading;

    const CommandRun fixed = runProgram(room + " --jobs 1 --order " + std::to_string(order));
    ASSERT_EQ(fixed.exitCode, 0) << fixed.output;
    EXPECT_EQ(linesOf(fixed.output).at(0).find("(automatic)"), std::string::npos) << fixed.output;
    EXPECT_EQ(linesOf(fixed.output).size(), linesOf(table.output).size());
    for (size_t i = 1; i < linesOf(table.output).size(); ++i)
        EXPECT_EQ(linesOf(fixed.output)[i], linesOf(table.output)[i]) << "line " << i;
    // Seven jobs against one: dividing the work must not change how the sums round.
    EXPECT_EQ(runProgram(room + " --jobs 7").output, table.output);

    const CommandRun explain = runProgram(room + " --explain");
    ASSERT_EQ(explain.exitCode, 0) << explain.output;
    EXPECT_NE(explain.output.find("Images to order " + std::to_string(order) + ", chosen automatically"),
              std::string::npos)
        << explain.output;
    // An order given by hand is named as given, without the words about an automatic choice.
    const CommandRun given = runProgram(room + " --order 12 --explain");
    EXPECT_NE(given.output.find("Images to order 12, as --order gives it."), std::string::npos) << given.output;

    // Zero jobs could do no work, so the value is refused like other bad input.
    const CommandRun bad = runProgram(room + " --jobs 0");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("--jobs '0'"), std::string::npos) << bad.output;
}

// A room that hardly absorbs needs more than the limit: the limit is used
// and said to be unconverged, on standard error and in --explain.
TEST(RoomCommand, AnOrderAtTheLimitIsSaidNotToConverge) {
    ScopedWorkDirectory dir;
    const std::string room = "room --size 3,4,2.5 --speaker 0.7,0.5,1 --seat 1.6,2.8,1.1 --absorption 0.01 "
                             "--band 20..60 --points-per-octave 6";
    // Once, for the sanitizers' build: the note, the explanation and the CSV.
    const CommandRun run = runProgram(room + " --explain --csv levels.csv");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The note stands at the very start of the output, ahead of the explanation.
    EXPECT_EQ(run.output.rfind("muravel room: not converged: at the order limit 300", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("Images to order 300, the limit; not converged: "), std::string::npos) << run.output;
    // The file begins with the CSV heading, so the note and the explanation stayed out of it.
    EXPECT_EQ(fileText("levels.csv").rfind("frequency_hz,seat,level_db\n", 0), 0u);
}

// --explain lists the lowest modes of each kind and counts the rest, in
// bounded memory for any band and room: the whole audible band, a hall 300 m
// on a side.
TEST(RoomCommand, ExplainListsTheLowestModesAndCountsTheRest) {
    // The counts of a plain triple loop over every (nx, ny, nz) of the band.
    const struct {
        std::string args;
        // The first room's axial modes up to 10240 Hz, 20 x 2^9, are 298 + 358 + 161 = 817. In the
        // hall each axis has 513 modes up to 293.4 Hz, less the 34 below 20 Hz: 479, and 1437 for
        // three axes.
        const char* counts[3];
        const char* more;
    } cases[] = {
        {"--size 5,6,2.7 --band 20..20000 --points-per-octave 1",
         {"axial (817, the lowest 100 listed):", "tangential (166359, the lowest 100 listed):",
          "oblique (8944594, the lowest 100 listed):"},
         "  and 8944494 more up to 10240.0 Hz\n"},
        {"--size 300,300,300 --order 2",
         {"axial (1437, the lowest 100 listed):", "tangential (616518, the lowest 100 listed):",
          "oblique (70485324, the lowest 100 listed):"},
         "  and 70485224 more up to 293.4 Hz\n"},
    };
    for (const auto& c : cases) {
        // The limit of 100000 KB applies in the started shell alone. Tens of millions of modes
        // could not be stored under it, so they have to be counted without being kept.
        const int status =
            std::system(("{ " + addressSpaceLimit(100000) + MURAVEL_BINARY + " room " + c.args +
                         " --speaker 1,1,1 --seat 2,3,1 --explain; } >explain.txt 2>&1")
                            .c_str());
        const std::string out = fileText("explain.txt");
        // The text is already in out, so the file can go before an assertion ends the test, and
        // the next case starts without it.
        std::filesystem::remove("explain.txt");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.args << "\n" << out;
        size_t listed = 0;
        for (const char* count : c.counts) EXPECT_NE(out.find(count), std::string::npos) << c.args << "\n" << count;
        // Each listed mode reads "Hz (" before its numbers, and a line may hold several, hence the
        // inner loop. The "and N more" lines have no bracket after Hz and are not counted.
        for (const std::string& line : linesOf(out))
            if (line.rfind("  ", 0) == 0)
                for (size_t at = line.find(" Hz ("); at != std::string::npos; at = line.find(" Hz (", at + 1)) ++listed;
        // One hundred for each of the three kinds.
        EXPECT_EQ(listed, 300u) << out;
        EXPECT_NE(out.find(c.more), std::string::npos) << out;
    }
}

TEST(RoomCommand, SubwoofersCrossoverAndRollOffsAreSavedExplainedAndRefusedAsTyped) {
    ScopedWorkDirectory dir;
    // The first subwoofer mixes a length in cm with bare metres and uses all its settings; the
    // second uses none, so a setting that leaked from one to the other would change the levels.
    const std::string sources = " --sub 30cm,0.3,0.3,gain=-3.5,delay=2.25,invert --sub 4.9,6.1,0.3 --crossover 80 "
                                "--mains-rolloff 45,0.9 --sub-rolloff ported:18";
    const CommandRun direct = runProgram(kRoom + sources + " --csv -");
    ASSERT_EQ(direct.exitCode, 0) << direct.output;
    const CommandRun plain = runProgram(kRoom + " --csv -");
    // Shows that the sources have an effect at all; the comparisons of saved and direct runs below
    // would also pass if they were ignored.
    EXPECT_NE(direct.output, plain.output);

    // The levels are those of the model given the same sources as values.
    room::RoomSpec spec = specOfKRoom();
    // The model has one list of sources: the subwoofers follow the two speakers and become indices
    // 2 and 3.
    spec.speakers.push_back({0.3, 0.3, 0.3});
    spec.speakers.push_back({4.9, 6.1, 0.3});
    // One chain for each source, in the order of the speakers list.
    spec.chains.resize(4);
    for (size_t k = 0; k < 4; ++k) {
        // The crossover splits by index: the two speakers take the high half, the two subwoofers
        // the low half.
        spec.chains[k].half = k < 2 ? room::CrossoverHalf::High : room::CrossoverHalf::Low;
        spec.chains[k].crossover_hz = 80.0;
        spec.chains[k].rollOff =
            k < 2 ? room::RollOff{room::RollOff::Kind::Sealed, 45.0, 0.9} : room::RollOff{room::RollOff::Kind::Ported, 18.0};
    }
    spec.chains[2].gain_db = -3.5;
    // The command line gives the delay in milliseconds, the model takes seconds.
    spec.chains[2].delay_s = 2.25 / 1000.0;
    spec.chains[2].invert = true;
    const room::RoomResponse expected = room::computeRoomResponse(spec);
    const std::vector<std::string> lines = linesOf(direct.output);
    // level_db holds one level for each seat and frequency, so its size is the number of rows
    // without the heading.
    ASSERT_EQ(lines.size(), 1 + expected.level_db.size());
    for (size_t f = 0; f < expected.frequencies_hz.size(); ++f)
        for (size_t s = 0; s < 2; ++s) {
            const std::string& line = lines[1 + f * 2 + s];
            EXPECT_EQ(std::strtod(line.substr(line.rfind(',') + 1).c_str(), nullptr), expected.level(s, f)) << line;
        }

    // Saved and read back: the same levels, the file the same again.
    ASSERT_EQ(runProgram(kRoom + sources + " --save subs.toml").exitCode, 0);
    const std::string saved = fileText("subs.toml");
    EXPECT_NE(saved.find("crossover = 80"), std::string::npos) << saved;
    EXPECT_NE(saved.find("invert = true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("sub-rolloff = \"ported:18\""), std::string::npos) << saved;
    const CommandRun fromFile = runProgram("room --room-file subs.toml --csv -");
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.output;
    EXPECT_EQ(fromFile.output, direct.output);
    room::RoomSetup setup;
    host::readRoomFile("subs.toml", setup);
    // Writing what was read must give the same text, so a setting lost on the way in or out would
    // show here.
    EXPECT_EQ(host::roomFileText(setup), saved);
    // The command line's subwoofers replace the file's.
    const CommandRun replaced = runProgram("room --room-file subs.toml --sub 4.9,6.1,0.3 --csv -");
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output;
    EXPECT_NE(replaced.output, direct.output);

    // --explain lists each source with its settings.
    const CommandRun explain = runProgram(kRoom + sources + " --explain");
    ASSERT_EQ(explain.exitCode, 0) << explain.output;
    // Lengths are shown in metres whatever was typed: the 30cm of the first subwoofer appears as
    // 0.3. The last part shows that each seat is explained for each subwoofer too.
    for (const char* says : {"Sources (2 speakers and 2 subwoofers)", "subwoofer 1 (0.3, 0.3, 0.3) m: gain -3.5 dB, delay 2.25 ms, inverted, low-passed at 80.0 Hz",
                             "speaker 2 (3.8, 0.9, 0.95) m: high-passed at 80.0 Hz", "Q 0.9", "a ported box's",
                             "Seat 1 (2.6, 3.9, 1.1) m, subwoofer 2"})
        EXPECT_NE(explain.output.find(says), std::string::npos) << says << "\n" << explain.output;

    // Each entry is added to kRoom, which has no subwoofer. That is why --crossover 80 and
    // --sub-rolloff 20 are refused alone, while the bad crossover value brings a --sub of its own
    // to get past that check.
    const struct {
        const char* args;
        const char* says;
    } refused[] = {
        {" --sub 1,1", "give x,y,z then"},
        {" --sub 1,1,1,gain=40", "from -60 to +30"},
        {" --sub 1,1,1,delay=-2", "from 0 to 1000"},
        {" --sub 1,1,1,invert,invert", "invert is given twice"},
        {" --sub 1,1,1,phase=90", "is none of gain=DB"},
        {" --sub 1,9,1", "subwoofer 1 at y = 9 m is outside the room"},
        {" --crossover 80", "give a --sub too"},
        {" --sub 1,1,1 --crossover -1", "above 0 and at most 20000"},
        {" --mains-rolloff 40,0", "Q must be a number from 0.1 to 10"},
        {" --mains-rolloff ported:40,0.7", "ported:F3"},
        {" --sub-rolloff 20", "give a --sub too"},
    };
    for (const auto& c : refused) {
        const CommandRun run = runProgram(kRoom + c.args + " --csv -");
        EXPECT_EQ(run.exitCode, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
    // In a file the gain is gain-db inside a table, where the command line writes gain=. The file
    // also lacks speakers and seats, but its own error is reported first, with its line.
    std::ofstream("bad.toml") << "size = [5, 6, 2.5]\nsubs = [{at = [1, 1, 1], gain-db = 90}]\n";
    const CommandRun bad = runProgram("room --room-file bad.toml --csv -");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("bad.toml:2: sub 1 gain-db is outside -60 to +30"), std::string::npos) << bad.output;
}
