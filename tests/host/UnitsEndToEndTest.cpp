// One unit end to end: a room typed in each unit comes back in that unit
// through `room --explain`, the graph's legend, `--save`, `--room-file` and
// `place`, its lengths as a tape measure reads them, and the command line
// `place` suggests draws the very placement it scored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "host/ProgramRun.h"
#include "host/cli/RoomGraph.h"
#include "printer/PrinterTestSupport.h"

using namespace muravel;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    return fields;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lowest and highest level of seat 1 in a `room --csv -` output.
std::pair<double, double> seatOneExtremes(const std::string& csv) {
    std::vector<double> levels;
    for (const std::string& line : linesOf(csv)) {
        const std::vector<std::string> f = fieldsOf(line);
        if (f.size() == 3 && f[1] == "1") levels.push_back(std::strtod(f[2].c_str(), nullptr));
    }
    if (levels.empty()) return {NAN, NAN};
    return {*std::min_element(levels.begin(), levels.end()), *std::max_element(levels.begin(), levels.end())};
}

struct UnitCase {
    const char* unit;
    std::string room;       // --size, --pair, --seat in the unit
    std::string grid;       // place's ranges in the unit
    const char* explained;  // the heading --explain writes
    const char* seat;       // the seat as --explain writes it
    const char* saved;      // the size line of the saved file
    const char* placed;     // the room line of place's table
    const char* seatHigh;   // place's seat height line
};

const UnitCase kUnitCases[] = {
    {"m", "--size 5.2,6.4,2.7 --pair 0.9,2.4,0.95 --seat 2.6,3.9,1.1",
     "--front 0.5..0.7 --apart 2..2.2 --height 1 --seat-front 3..3.2 --step 0.2", "Room 5.2 x 6.4 x 2.7 m",
     "Seat 1 (2.6, 3.9, 1.1) m", "size = [5.2, 6.4, 2.7]", "Room 5.2 x 6.4 x 2.7 m", "Seats 1 m high"},
    {"cm", "--size 520,640,270 --pair 90,240,95 --seat 260,390,110",
     "--front 50..70 --apart 200..220 --height 100 --seat-front 300..320 --step 20", "Room 520 x 640 x 270 cm",
     "Seat 1 (260, 390, 110) cm", "size = [520, 640, 270]", "Room 520 x 640 x 270 cm", "Seats 100 cm high"},
    {"mm", "--size 5200,6400,2700 --pair 900,2400,950 --seat 2600,3900,1100",
     "--front 500..700 --apart 2000..2200 --height 1000 --seat-front 3000..3200 --step 200",
     "Room 5200 x 6400 x 2700 mm", "Seat 1 (2600, 3900, 1100) mm", "size = [5200, 6400, 2700]",
     "Room 5200 x 6400 x 2700 mm", "Seats 1000 mm high"},
    {"ft", "--size '17'\\''1\",22'\\''4\",8'\\''6\"' --pair 3ft,8ft,38in --seat '8'\\''6.5\",13'\\'',42in'",
     "--front 2..3 --apart 7..8 --height 3 --seat-front 10..11 --step 1", "Room 17'1\" x 22'4\" x 8'6\"",
     "Seat 1 (8'6 1/2\", 13'0\", 3'6\")", "size = [\"17'1\\\"\", \"22'4\\\"\", 8.5]", "Room 17'1\" x 22'4\" x 8'6\"",
     "Seats 3'3 3/8\" high"},
    {"in", "--size 205,268,102 --pair 36,96,38 --seat 102.5,156,42",
     "--front 24..36 --apart 84..96 --height 36 --seat-front 120..132 --step 12", "Room 205\" x 268\" x 102\"",
     "Seat 1 (102 1/2\", 156\", 42\")", "size = [205, 268, 102]", "Room 205\" x 268\" x 102\"",
     "Seats 39 3/8\" high"},
};

} // namespace

TEST(UnitsEndToEnd, EachUnitComesBackInItsOwnFormsAndExactly) {
    for (const UnitCase& c : kUnitCases) {
        SCOPED_TRACE(c.unit);
        ScopedWorkDirectory dir;
        // Side walls that absorb unlike keep place summing speaker by speaker,
        // as room does (alike, it takes the right speaker from the left one at
        // the mirrored seats, which agrees only to rounding), so the suggested
        // command line's levels can be held to the bit.
        const std::string room =
            "room --units " + std::string(c.unit) + " " + c.room + " --order 4 --absorption left=0.1,right=0.15";

        const CommandRun explain = runProgram(room + " --explain");
        ASSERT_EQ(explain.exitCode, 0) << explain.output;
        EXPECT_NE(explain.output.find(c.explained), std::string::npos) << explain.output;
        EXPECT_NE(explain.output.find(c.seat), std::string::npos) << explain.output;

        // The file keeps the unit and reads back to the same room, to the bit.
        const CommandRun save = runProgram(room + " --save room.toml");
        ASSERT_EQ(save.exitCode, 0) << save.output;
        const std::string saved = fileText("room.toml");
        EXPECT_NE(saved.find("units = \"" + std::string(c.unit) + "\""), std::string::npos) << saved;
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        EXPECT_EQ(saved.find("0000000"), std::string::npos) << saved;
        const CommandRun direct = runProgram(room + " --csv -");
        const CommandRun fromFile = runProgram("room --room-file room.toml --csv -");
        ASSERT_EQ(direct.exitCode, 0) << direct.output;
        EXPECT_EQ(fromFile.output, direct.output);
        // The file's unit is the unit of the room read from it.
        const CommandRun explainFile = runProgram("room --room-file room.toml --explain");
        EXPECT_NE(explainFile.output.find(c.explained), std::string::npos) << explainFile.output;

        // place in the same unit, its room from the file.
        const std::string place = "place --room-file room.toml --units " + std::string(c.unit) + " " + c.grid +
                                  " --angle 0..180 --points-per-octave 6 --top 1";
        const CommandRun table = runProgram(place);
        ASSERT_EQ(table.exitCode, 0) << table.output;
        EXPECT_NE(table.output.find(c.placed), std::string::npos) << table.output;
        EXPECT_NE(table.output.find(c.seatHigh), std::string::npos) << table.output;
        const size_t at = table.output.find("The curve of the best: muravel ");
        ASSERT_NE(at, std::string::npos) << table.output;
        std::string suggested = table.output.substr(at + 31, table.output.find('\n', at) - at - 31);
        ASSERT_EQ(suggested.substr(suggested.size() - 15), " --png best.png") << suggested;
        suggested.replace(suggested.size() - 15, 15, " --csv -");
        const CommandRun drawn = runProgram(suggested);
        ASSERT_EQ(drawn.exitCode, 0) << suggested << "\n" << drawn.output;
        // The room drawn is the placement scored: its seat's extremes, to the
        // bit (the side walls absorb unlike, so place sums as room does).
        const CommandRun best = runProgram(place + " --csv -");
        ASSERT_EQ(best.exitCode, 0) << best.output;
        const std::vector<std::string> row = fieldsOf(linesOf(best.output).at(1));
        const auto [low, high] = seatOneExtremes(drawn.output);
        EXPECT_EQ(std::strtod(row.at(5).c_str(), nullptr), low) << suggested;
        EXPECT_EQ(std::strtod(row.at(7).c_str(), nullptr), high) << suggested;
    }
}

TEST(UnitsEndToEnd, TheLegendWritesLengthsInTheUnitWithinItsWidth) {
    using room::LengthUnit;
    const double inch = 0.0254;
    EXPECT_EQ(host::legendLength(205 * inch, LengthUnit::Foot, 5), "17'1\"");
    EXPECT_EQ(host::legendLength(215.9375 * inch, LengthUnit::Foot, 5), "17.99");
    EXPECT_EQ(host::legendLength(5.2, LengthUnit::Metre, 5), "5.2");
    EXPECT_EQ(host::legendLength(5.2, LengthUnit::Centimetre, 5), "520");
    const room::Point speaker{1.3843, 3 * 0.3048, 38 * inch};
    EXPECT_EQ(host::legendPointText(speaker, LengthUnit::Foot, 12), "4.54,3,3.17");
    EXPECT_EQ(host::legendPointText(speaker, LengthUnit::Metre, 12), "1.38,.91,.97");
    EXPECT_EQ(host::legendPointText({1.4, 0.9, 0.95}, LengthUnit::Metre, 12), "1.4,0.9,0.95");
    EXPECT_EQ(host::legendPointText({1.4, 0.9, 0.95}, LengthUnit::Centimetre, 12), "140,90,95");
}
