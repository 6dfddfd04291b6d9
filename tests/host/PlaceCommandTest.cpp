/*
 * Tests the search for speaker and seat placements from two sides: in process, by filling
 * PlaceCommandOptions and calling runPlaceCommand with string streams, and through the built
 * program where its exit code, its limits or another command matter. Scores are checked
 * independently by having `room` draw the same placement and working out the deviation of its
 * levels here. The other tests hold the CSV, the table and the messages to fixed texts or to a
 * second run. Most start from smallOptions and change a few fields, so its ranges and step fix
 * many of the expected numbers.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "host/ProcessLimit.h"
#include "host/ProgramRun.h"
#include "host/cli/PlaceCommand.h"

using namespace muravel;

namespace {

// Reads in binary so that files can be compared byte for byte. A file that cannot be opened gives
// an empty string, the same as an empty file, so callers compare with text that is not empty or
// check the names in the folder as well.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The newlines are dropped, and one at the end of the text adds no empty line, so the size is the
// number of rows with the header counted.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Splits at every comma with no regard for quotes. An empty field between two commas is kept, but
// one after a last comma is not: "a,b," gives two fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) result.push_back(field);
    return result;
}

// The room of the examples at a low order, and a grid of 2 x 2 x 2 x 3
// placements with a seat on either side of the main one: quick in any build.
host::PlaceCommandOptions smallOptions() {
    host::PlaceCommandOptions o;
    o.room.size = "4,5.5,2.5";
    o.room.absorption = "floor=carpet,back=0.3";
    o.room.order = "6";
    o.room.pointsPerOctave = 12;
    o.front = "0.4..0.6";
    o.apart = "1.8..2";
    o.height = "0.9..1.1";
    o.seatFront = "2.2..2.6";
    // One step serves all the ranges: 0.4..0.6 gives two values, 2.2..2.6 gives three. Tests that
    // change the step or a range change the size of the grid with it.
    o.step = "0.2";
    o.seatOffsets = "-0.5,0.5";
    o.angle = "40..80";
    return o;
}

// Gives each test an empty folder of its own for files. The process number in its name keeps test
// programs that run side by side apart, and removal in TearDown lets the next test of the same
// process use the name again.
class PlaceCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("muravel-place-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    struct Run {
        int code;
        std::string out, err;
    };
    // Runs the command inside the test process and keeps its two streams apart, so a test can
    // require that one of them is empty. Progress is off unless asked for, which leaves the error
    // stream to messages.
    static Run run(const host::PlaceCommandOptions& options, bool progress = false) {
        std::ostringstream out, err;
        const int code = host::runPlaceCommand(options, out, err, progress);
        return {code, out.str(), err.str()};
    }

    std::filesystem::path dir_;
};

// The population standard deviation about the mean, in two passes, as the
// score is defined.
double deviation(const std::vector<double>& values) {
    // Divides by the number of values, not by one less: for 1 and 3 the mean is 2, the squares add
    // up to 2 and the result is 1. The list must not be empty, since its size is a divisor.
    double sum = 0.0;
    for (double v : values) sum += v;
    const double mean = sum / double(values.size());
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / double(values.size()));
}

// The command line the table prints to draw its best, without its --png.
std::string bestCurveCommand(const std::string& table) {
    // The 31 characters of the searched text, the program's name among them, are skipped because
    // runProgram takes the arguments alone. A table without that text gives an empty string, which
    // the callers can test for.
    const size_t at = table.find("The curve of the best: muravel ");
    if (at == std::string::npos) return {};
    const std::string command = table.substr(at + 31);
    return command.substr(0, command.find(" --png"));
}

// Runs the command line that draws the table's best and checks that the
// best's score in the table is the mean over the seats of each seat's
// standard deviation of the levels it draws.
void expectTheBestsScoreFromItsCurve(const std::string& table, size_t seats) {
    // A failed ASSERT here returns from this helper only; the test that called it carries on with
    // its next line.
    const std::string command = bestCurveCommand(table);
    ASSERT_FALSE(command.empty()) << table;
    const CommandRun room = runProgram(command + " --csv -");
    ASSERT_EQ(room.exitCode, 0) << command << "\n" << room.output;
    std::map<int, std::vector<double>> levels;
    for (const std::string& row : lines(room.output)) {
        const std::vector<std::string> g = fields(row);
        // Keeps rows of three fields other than the header, and gathers the levels under the seat
        // number in the second field, so other lines in the output do no harm.
        if (g.size() == 3 && g[0] != "frequency_hz") levels[std::stoi(g[1])].push_back(std::strtod(g[2].c_str(), nullptr));
    }
    ASSERT_EQ(levels.size(), seats);
    double sum = 0.0;
    for (auto& [seat, values] : levels) sum += deviation(values);
    char score[32];
    // Rounded to two decimals to match the table's column. The spaces on both sides make the whole
    // number match: a score of 3.21 is not found inside 13.21.
    std::snprintf(score, sizeof score, " %.2f ", sum / double(seats));
    // The row of rank 1 is found by the line break and the padding before its number, so a 1
    // elsewhere in the table is not mistaken for it.
    const std::string best = table.substr(table.find("\n   1 "), 120);
    EXPECT_NE(best.find(score), std::string::npos) << best << "\nscore " << score;
}

} // namespace

// The room's left and right walls absorb alike, so `place` takes the right
// speaker's sums from the left one's at the mirrored seats: the same images
// added in another order, which agrees with `room` to rounding (about
// 1e-13 dB), not bit for bit.
constexpr double kMirrorTolerance_db = 1e-9;

TEST_F(PlaceCommand, EveryScoreIsThatOfMuravelRoomOnThePlacement) {
    host::PlaceCommandOptions options = smallOptions();
    // A dash as the file name sends the CSV to the output stream in place of the table.
    options.csvPath = "-";
    const Run place = run(options);
    ASSERT_EQ(place.code, 0) << place.err;
    const std::vector<std::string> rows = lines(place.out);
    ASSERT_EQ(rows.front(),
              "front,apart,height,seat_front,score,seat1_lowest_db,seat1_lowest_hz,seat1_highest_db,seat1_highest_hz,"
              "seat2_lowest_db,seat2_lowest_hz,seat2_highest_db,seat2_highest_hz,seat3_lowest_db,seat3_lowest_hz,"
              "seat3_highest_db,seat3_highest_hz");
    ASSERT_GE(rows.size(), 10u);  // most of the 24 keep to the angle
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> f = fields(rows[r]);
        // Four lengths, the score, and four values for each of three seats: 4 + 1 + 12 = 17.
        ASSERT_EQ(f.size(), 17u);
        const double front = std::stod(f[0]), apart = std::stod(f[1]), height = std::stod(f[2]),
                     seat = std::stod(f[3]);
        // The room by hand: the pair on the centre line, the seats at 2 m and 0.5 m either side.
        std::ostringstream args;
        // The lengths go into the command line as the very text of the CSV, so no second rounding
        // comes between the two programs. The centre of a room 4 m wide is at 2 m, and the offsets
        // of -0.5 and 0.5 put the other seats at 1.5 and 2.5 m, in the order of the CSV's seat
        // columns.
        args << "room --size 4,5.5,2.5 --absorption floor=carpet,back=0.3 --order 6 --points-per-octave 12 --pair "
             << f[0] << ',' << f[1] << ',' << f[2] << " --seat 2," << f[3] << ",1 --seat 1.5," << f[3]
             << ",1 --seat 2.5," << f[3] << ",1 --csv -";
        const CommandRun room = runProgram(args.str());
        ASSERT_EQ(room.exitCode, 0) << args.str() << "\n" << room.output;
        std::map<int, std::vector<double>> levels;  // by seat, in the order of the frequencies
        std::map<int, std::vector<double>> frequencies;
        const std::vector<std::string> roomRows = lines(room.output);
        ASSERT_EQ(roomRows.front(), "frequency_hz,seat,level_db");
        for (size_t i = 1; i < roomRows.size(); ++i) {
            const std::vector<std::string> g = fields(roomRows[i]);
            ASSERT_EQ(g.size(), 3u) << roomRows[i];
            // Frequency and level of a row are added together, so a position in one list belongs
            // to the same position in the other; the lookups below rely on that.
            frequencies[std::stoi(g[1])].push_back(std::strtod(g[0].c_str(), nullptr));
            levels[std::stoi(g[1])].push_back(std::strtod(g[2].c_str(), nullptr));
        }
        ASSERT_EQ(levels.size(), 3u);
        double sum = 0.0;
        for (int s = 1; s <= 3; ++s) {
            sum += deviation(levels[s]);
            const auto low = std::min_element(levels[s].begin(), levels[s].end());
            const auto high = std::max_element(levels[s].begin(), levels[s].end());
            // The first column of a seat's four: 5 for seat 1, 9 for seat 2 and 13 for seat 3,
            // whose last value is then in column 16.
            const size_t base = 5 + 4 * size_t(s - 1);
            EXPECT_NEAR(std::strtod(f[base].c_str(), nullptr), *low, kMirrorTolerance_db) << rows[r];
            // Levels may differ by rounding, but the frequency must be equal: both commands work
            // on the same band and points, so a difference would mean that the extreme was found
            // at another point.
            EXPECT_EQ(std::strtod(f[base + 1].c_str(), nullptr), frequencies[s][size_t(low - levels[s].begin())]);
            EXPECT_NEAR(std::strtod(f[base + 2].c_str(), nullptr), *high, kMirrorTolerance_db) << rows[r];
            EXPECT_EQ(std::strtod(f[base + 3].c_str(), nullptr), frequencies[s][size_t(high - levels[s].begin())]);
        }
        // No metric is set in the options, so this also fixes the default one: the mean of the
        // seats' standard deviations.
        EXPECT_NEAR(std::strtod(f[4].c_str(), nullptr), sum / 3.0, kMirrorTolerance_db) << rows[r];
        (void)front, (void)apart, (void)height, (void)seat;
    }
}

TEST_F(PlaceCommand, OneThreadAndEveryCoreWriteTheSameBytes) {
    host::PlaceCommandOptions options = smallOptions();
    // A larger grid gives the threads something to divide: with a step of 0.1 there are 3 fronts,
    // 5 distances apart, 1 height and 15 seat distances, 225 placements before the rules drop
    // some.
    options.seatFront = "2..3.4";
    options.step = "0.1";
    options.front = "0.4..0.6";
    options.apart = "1.8..2.2";
    options.height = "1";
    options.csvPath = "-";
    // The library may answer 0 when it does not know the number of cores; the floor of 2 keeps the
    // second run one of several threads even then.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (const char* metric : {"stddev", "spread", "range", "notch"}) {
        options.metric = metric;
        options.jobs = "1";
        const Run one = run(options);
        ASSERT_EQ(one.code, 0) << one.err;
        EXPECT_GT(lines(one.out).size(), 30u);
        options.jobs = std::to_string(cores);
        const Run all = run(options);
        EXPECT_EQ(all.out, one.out) << metric;
        // The best, and their table, too.
        options.csvPath.reset();
        options.top = "7";
        options.jobs = "1";
        const Run tableOne = run(options);
        options.jobs = std::to_string(cores);
        const Run tableAll = run(options);
        // The line that begins with "Searched in" is left out of the comparison; all other lines
        // of the two tables must agree exactly.
        auto withoutTime = [](const std::string& text) {
            std::string kept;
            for (const std::string& line : lines(text))
                if (line.rfind("Searched in", 0) != 0) kept += line + "\n";
            return kept;
        };
        EXPECT_EQ(withoutTime(tableAll.out), withoutTime(tableOne.out)) << metric;
        // Puts the options back for the next metric. With the top of 7 still set, its CSV would
        // hold the best seven and not the whole grid.
        options.top.reset();
        options.csvPath = "-";
    }
}

TEST_F(PlaceCommand, TheCsvHoldsEveryPlacementInGridOrderOrWithTopTheBest) {
    host::PlaceCommandOptions options = smallOptions();
    const std::filesystem::path all = dir_ / "all.csv", best = dir_ / "best.csv";
    options.csvPath = all.string();
    const Run r = run(options);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> rows = lines(readAll(all));
    ASSERT_GT(rows.size(), 3u);
    // The seat distance runs fastest: rows come in the order of their four lengths.
    std::vector<std::vector<double>> keys;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = fields(rows[i]);
        keys.push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3])});
    }
    // Vectors compare element by element, the first difference deciding, so this is the order by
    // front, then apart, then height, then seat distance.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // In sorted rows equal ones are neighbours, so finding no equal pair of neighbours proves that
    // no placement is listed twice.
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
    // The table is still written.
    EXPECT_NE(r.out.find("Best 10 of "), std::string::npos);

    options.csvPath = best.string();
    options.top = "3";
    ASSERT_EQ(run(options).code, 0);
    const std::vector<std::string> bestRows = lines(readAll(best));
    // The header and the three best.
    ASSERT_EQ(bestRows.size(), 4u);
    std::vector<double> scores;
    for (size_t i = 1; i < bestRows.size(); ++i) scores.push_back(std::stod(fields(bestRows[i])[4]));
    EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end()));
    // The best of all rows are those three.
    std::vector<double> allScores;
    for (size_t i = 1; i < rows.size(); ++i) allScores.push_back(std::stod(fields(rows[i])[4]));
    // Lower scores are better, so the best three are the first three after sorting. Scores are
    // compared and not placements, which leaves open which of several equal ones is kept. Exact
    // equality holds because both files must print a score alike.
    std::sort(allScores.begin(), allScores.end());
    EXPECT_EQ(std::vector<double>(allScores.begin(), allScores.begin() + 3), scores);
}

TEST_F(PlaceCommand, LengthsInTheUnitsGiven) {
    host::PlaceCommandOptions options = smallOptions();
    options.room.units = "cm";
    options.room.size = "400,550,250";
    options.front = "40..60";
    // A length with a unit of its own is read in that unit and a bare one in the unit of --units,
    // so this range runs from 180 to 200 cm, the same as 1.8..2 in metres.
    options.apart = "1.8m..200";
    options.height = "90..110";
    options.seatFront = "220..260";
    options.step = "20";
    options.seatOffsets = "-50,50";
    options.csvPath = "-";
    const Run cm = run(options);
    ASSERT_EQ(cm.code, 0) << cm.err;
    host::PlaceCommandOptions metres = smallOptions();
    metres.csvPath = "-";
    const Run m = run(metres);
    const std::vector<std::string> cmRows = lines(cm.out), mRows = lines(m.out);
    ASSERT_EQ(cmRows.size(), mRows.size());
    for (size_t i = 1; i < cmRows.size(); ++i) {
        const std::vector<std::string> a = fields(cmRows[i]), b = fields(mRows[i]);
        // The lengths are printed in the unit given, 0.4 m as 40, while the score is in decibels
        // and must not change with the unit.
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(std::stod(a[k]), 100.0 * std::stod(b[k]), 1e-9) << cmRows[i];
        EXPECT_NEAR(std::stod(a[4]), std::stod(b[4]), 1e-9);
    }
    // The table and the command line to draw the best speak centimetres too.
    options.csvPath.reset();
    const Run table = run(options);
    EXPECT_NE(table.out.find("Room 400 x 550 x 250 cm"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("--units cm --pair "), std::string::npos) << table.out;
}

TEST_F(PlaceCommand, BadValuesEndWithTheirMessageAndCode2) {
    // Each case spoils one thing in the small search. Some messages carry counts that follow from
    // its ranges. Seat distances of 0.1 and 0.3 m make 2 x 2 x 2 x 2 = 16 placements: the 8 at 0.1
    // m are too near the wall, the 8 at 0.3 m lie in front of speakers at 0.4 or 0.6 m. A step of
    // 0.01 gives 21 x 21 x 21 x 41 = 379701. Changing smallOptions therefore means working these
    // out again.
    const struct {
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(host::PlaceCommandOptions&);
        const char* message;
    } cases[] = {
        {[](auto& o) { o.front = "0.9..0.3"; }, "--front '0.9..0.3': the range runs backwards; give the smaller length first (0.3..0.9)"},
        {[](auto& o) { o.step = "0"; }, "--step '0': the step must be above 0"},
        {[](auto& o) { o.step = "-0.1"; }, "--step '-0.1': the step must be above 0"},
        {[](auto& o) { o.step = "fine"; }, "--step: \"fine\" is not a length"},
        {[](auto& o) { o.apart = "2 m"; }, "--apart: \"2 m\" has an unknown unit"},
        {[](auto& o) { o.height.reset(); }, "--height is needed"},
        {[](auto& o) { o.room.size.reset(); }, "--size is needed"},
        {[](auto& o) { o.room.size = "4,5.5"; }, "--size"},
        {[](auto& o) { o.room.band = "300..20"; }, "--band"},
        {[](auto& o) { o.room.band = "100..101"; }, "fewer than two frequencies"},
        {[](auto& o) { o.room.order = "301"; }, "--order 301"},
        {[](auto& o) { o.room.absorption = "floor=moss"; }, "--absorption floor"},
        {[](auto& o) { o.room.units = "yd"; }, "--units 'yd'"},
        {[](auto& o) { o.room.pair = "0.5,2,1"; }, "the search places the speakers and the seats itself"},
        {[](auto& o) { o.seatFront = "0.1..0.3"; }, "no placement of the 16 of the ranges keeps to the rules: 8 with a seat nearer than 0.2 m to a boundary, 8 with the seat not behind the speakers"},
        {[](auto& o) { o.angle = "10..20"; }, "with the pair outside 10 to 20 degrees at the seat"},
        {[](auto& o) { o.angle = "70..50"; }, "--angle '70..50': the range runs backwards"},
        {[](auto& o) { o.angle = "0..200"; }, "--angle '0..200': give degrees from 0 to 180"},
        {[](auto& o) { o.seatHeight = "2.4"; }, "--seat-height: 2.4 m is closer than 0.2 m (--min-wall)"},
        {[](auto& o) { o.seatOffsets = "0.5,1.9"; }, "--seat-offsets: a seat 1.9 m beside the centre line"},
        {[](auto& o) { o.metric = "flatness"; }, "--metric 'flatness': choose stddev, spread, range, notch or seats"},
        {[](auto& o) { o.metric = "spread", o.seatOffsets.reset(); }, "--metric spread compares the seats"},
        {[](auto& o) { o.seatFront = "0..5"; o.step = "0.0000001"; }, "more than the 20000000 a search takes"},
        {[](auto& o) { o.top = "0"; }, "--top '0'"},
        {[](auto& o) { o.jobs = "none"; }, "--jobs 'none': give a whole number of threads from 1"},
        {[](auto& o) { o.csvPath = ""; }, "--csv needs a file name"},
        {[](auto& o) { o.roomFile = "/nonexistent/room.toml"; }, "/nonexistent/room.toml"},
        {[](auto& o) { o.step = "0.01", o.room.order = "60", o.room.pointsPerOctave = 1000; },
         "terms (379701 placements x 2 speakers x 3 seats at order 60, 3907 frequencies), more than the 1e+13 "
         "one search may take"},
        {[](auto& o) {
             // Builds the offsets from 0.001 to 1.000 m, a thousand of them; with the main seat
             // that makes 1001, one more than the limit.
             o.seatOffsets = "0.001";
             for (int s = 2; s <= 1000; ++s) *o.seatOffsets += "," + std::to_string(double(s) / 1000.0);
         },
         "1001 seats: one room takes at most 1000"},
    };
    for (const auto& c : cases) {
        // Fresh options for each case, so one case's change cannot reach the next.
        host::PlaceCommandOptions options = smallOptions();
        c.change(options);
        const Run r = run(options);
        EXPECT_EQ(r.code, 2) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Searching backwards from position 0 can match only at the start, so the message has to
        // open with the command's name.
        EXPECT_EQ(r.err.rfind("muravel place: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The cases above fill the options directly; here the words pass through the program's own reading
// of the command line, and its exit code is that of the process.
TEST_F(PlaceCommand, TheProgramExitsWith2ForABadRangeAndAnswersHelp) {
    const CommandRun bad = runProgram("place --size 4,5.5,2.5 --front 1..0.5 --apart 2 --height 1 --seat-front 3");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("muravel place: --front '1..0.5'"), std::string::npos) << bad.output;
    const CommandRun help = runProgram("place --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--front", "--apart", "--height", "--seat-front", "--seat-offsets", "--min-wall",
                               "--angle", "--metric", "--jobs", "--csv", "--room-file"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST_F(PlaceCommand, TheTableFlagsABestAtTheEndOfARangeAndSaysHowToDrawIt) {
    host::PlaceCommandOptions options = smallOptions();
    options.seatFront = "2.2..2.4";
    options.top = "4";
    const Run r = run(options);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    // The row of the best is taken from the eighth line below, so a shorter table must stop the
    // test here.
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(out[0].rfind("Best 4 of ", 0), 0u) << r.out;
    EXPECT_NE(out[1].find("Room 4 x 5.5 x 2.5 m, images to order 6"), std::string::npos) << r.out;
    // Every length of this grid has two values, so the best lies at an end of each range.
    for (const char* option : {"--front", "--apart", "--height", "--seat-front"})
        EXPECT_NE(r.out.find("end of " + std::string(option) + " ("), std::string::npos) << option << "\n" << r.out;
    const size_t draw = r.out.find("The curve of the best: muravel room --size 4,5.5,2.5 "
                                   "--absorption floor=carpet,back=0.3 --order 6 --points-per-octave 12 --pair ");
    EXPECT_NE(draw, std::string::npos) << r.out;
    // The best's own row gives the lengths of the command line.
    std::istringstream first(out[7]);
    std::string rank, front, apart, height, seat;
    first >> rank >> front >> apart >> height >> seat;
    EXPECT_EQ(rank, "1") << r.out;
    EXPECT_NE(r.out.find("--pair " + front + "," + apart + "," + height + " --seat 2," + seat + ",1 --seat 1.5," +
                         seat + ",1 --seat 2.5," + seat + ",1"),
              std::string::npos)
        << r.out;
    // And beside the user's own placement, the best as the second room.
    EXPECT_NE(r.out.find("Beside a placement of yours: muravel room --size 4,5.5,2.5 "
                         "--absorption floor=carpet,back=0.3 --order 6 --points-per-octave 12 "
                         "--pair FRONT,APART,HEIGHT --seat x,y,z --compare pair=" +
                         front + "," + apart + "," + height + " --compare seat=2," + seat + ",1 --compare seat=1.5," +
                         seat + ",1 --compare seat=2.5," + seat + ",1 --png both.png"),
              std::string::npos)
        << r.out;

    // A range that reaches the wall's limit holds the best there: no call to grow it.
    options.front = "0.2..0.4";
    options.room.absorption = "front=1";
    const Run wall = run(options);
    ASSERT_EQ(wall.code, 0) << wall.err;
    // Which end wins is not laid down, so the expected text follows the result. The range has two
    // values, 0.2 and 0.4 m. The low one is already at the least distance from a wall and cannot
    // move further, whereas nothing of the kind holds the high one.
    const bool low = wall.out.find("low end of --front") != std::string::npos;
    EXPECT_NE(wall.out.find(low ? "low end of --front (0.2 m): the walls and --min-wall hold it there"
                                : "high end of --front (0.4 m): a better placement may lie beyond it"),
              std::string::npos)
        << wall.out;
}

TEST_F(PlaceCommand, AFileThatCannotBeWrittenEndsWithCode1AndKeepsTheOldOne) {
    host::PlaceCommandOptions options = smallOptions();
    // The folder "missing" is not created, so the file cannot be opened there at all.
    options.csvPath = (dir_ / "missing" / "all.csv").string();
    const Run missing = run(options);
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot write"), std::string::npos) << missing.err;
    // This Linux device can be opened but refuses each write as if the disk were full, so it tests
    // an error that comes after the opening. Systems without it skip this half.
    if (std::filesystem::exists("/dev/full")) {
        options.csvPath = "/dev/full";
        const Run full = run(options);
        EXPECT_EQ(full.code, 1);
        EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;
    }
}

namespace {

// The small search of smallOptions as words of the command line but for the
// order.
const std::string kSmallPlaceOfAnyOrder = "place --size 4,5.5,2.5 --absorption floor=carpet,back=0.3 "
                                "--points-per-octave 12 --front 0.4..0.6 --apart 1.8..2 --height 0.9..1.1 "
                                "--seat-front 2.2..2.6 --step 0.2 --seat-offsets=-0.5,0.5 --angle 40..80";
// The order is kept apart because the test of memory limits needs the same search at order 60.
// Both strings must describe the same search as smallOptions does.
const std::string kSmallPlace = kSmallPlaceOfAnyOrder + " --order 6";

using muravel::test::LimitedRun;
using muravel::test::runWithProcessLimit;

// The names in the folder, for what a run leaves beside its target.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // A folder lists its entries in no set order; sorting lets the result be compared with a
    // written list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The system's limit of a user's threads lets only some of the threads asked
// for start, or none: the others' work falls to those that do, down to the
// calling thread alone, and the CSV is the one of an unlimited run.
TEST_F(PlaceCommand, ThreadsThatCannotStartLeaveTheirWorkToTheOthers) {
    // The system counts threads against their user as a whole, and the superuser is not held to
    // the limit, so the run needs another user, which only the superuser can switch to.
    if (geteuid() != 0) GTEST_SKIP() << "a user of its own, for a limit of threads, needs the superuser";
    // One thread without a limit gives the CSV that the limited runs must match byte for byte.
    const CommandRun unlimited = runProgram(kSmallPlace + " --jobs 1 --csv -");
    ASSERT_EQ(unlimited.exitCode, 0) << unlimited.output;
    ASSERT_GT(lines(unlimited.output).size(), 10u);
    // With 1 the calling thread has to do all the work; with 3 there is room for some of the 15
    // asked for.
    for (rlim_t processes : {1, 3}) {
        const LimitedRun limited = runWithProcessLimit(dir_, kSmallPlace + " --jobs 15 --csv p.csv", processes);
        EXPECT_EQ(limited.code, 0) << processes << ": " << limited.err;
        EXPECT_EQ(readAll(dir_ / "p.csv"), unlimited.output) << processes;
        // One thread at least, the calling one, at most the limit.
        EXPECT_NE(limited.out.find(processes == 1 ? " on 1 thread," : " threads,"), std::string::npos)
            << limited.out;
        // The files stdout and stderr come from the limited run itself; beside them the finished
        // CSV is the only name allowed.
        EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"p.csv", "stderr", "stdout"}));
        // Removed so that the next limit cannot pass on the file of this one.
        std::filesystem::remove(dir_ / "p.csv");
    }
}

// The threads' stacks alone need more address space than the limit gives:
// fewer start, with the same CSV. Less still holds not even the reflection
// gains of a high order over a band of a thousand points to the octave: the
// search ends with a message and exit code 1, the old file as it was and
// nothing beside it.
TEST_F(PlaceCommand, ALimitOfMemoryMeansFewerThreadsOrAMessageAndNothingLeftBesideTheTarget) {
    const std::filesystem::path csv = dir_ / "p.csv";
    const CommandRun unlimited = runProgram(kSmallPlace + " --jobs 1 --csv -");
    ASSERT_EQ(unlimited.exitCode, 0) << unlimited.output;
    auto limited = [&](long kb, const std::string& args) {
        // The run starts in the test's folder, so the bare name p.csv lands there, and the limit
        // set in the shell passes to the program it starts. Both streams go to files, read once
        // the shell has ended.
        const std::string command = "cd " + dir_.string() + " && " + addressSpaceLimit(kb) + MURAVEL_BINARY + " " +
                                    args + " >stdout 2>stderr </dev/null";
        const int status = std::system(command.c_str());
        // A shell ended by a signal has no exit code; -1 stands for that and matches none of the
        // expected codes.
        return LimitedRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(dir_ / "stdout"),
                          readAll(dir_ / "stderr")};
    };
    const LimitedRun fewer = limited(60000, kSmallPlace + " --jobs 15 --csv p.csv");
    EXPECT_EQ(fewer.code, 0) << fewer.err;
    EXPECT_EQ(readAll(csv), unlimited.output);
    EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"p.csv", "stderr", "stdout"}));

    // The skip comes after the first half on purpose: the CSV under the wider limit is still
    // checked in builds where memory cannot be made to run out.
    if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "memory cannot run out under a limit in this build";
    // 5 MB above the least the program starts in (which grows with the
    // libraries it links): enough to read the options, not for the images
    // and gains of order 60 on so dense a band.
    long smallest = 4000;
    while (smallest < 64000 && limited(smallest, "--version").code != 0) smallest += 250;
    // Three ways of keeping results: every placement to a file, the best three to a file, and the
    // table alone with no file asked for.
    for (const char* output : {" --csv p.csv", " --csv p.csv --top 3", ""}) {
        // Written anew for each pass, also for the one without --csv, so p.csv is expected in the
        // folder every time.
        std::ofstream(csv) << "the old file\n";
        std::string dense = kSmallPlaceOfAnyOrder;
        // The 22 characters replaced are the option together with its value of 12, so the option
        // still appears once.
        dense.replace(dense.find("--points-per-octave 12"), 22, "--points-per-octave 1000");
        const LimitedRun out = limited(smallest + 5000, dense + " --order 60 --exact --jobs 15" + output);
        EXPECT_EQ(out.code, 1) << output << ": " << out.err;
        // Without --top the message speaks of 10, the number the table keeps by default.
        const std::string best = std::string(output).find("--top") != std::string::npos ? "3" : "10";
        EXPECT_EQ(out.err, "muravel place: not enough memory to search at image order 60 on 15 threads, keeping the "
                           "best " + best + "; ask for fewer with --jobs or --top, or a lower --order\n")
            << output;
        // Nothing may reach the output before memory runs out, not even the head of a table.
        EXPECT_EQ(out.out, "") << output;
        EXPECT_EQ(readAll(csv), "the old file\n") << output;
        EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"p.csv", "stderr", "stdout"})) << output;
    }
}

TEST_F(PlaceCommand, TheSeatAcrossTheRoomIsAColumnOfItsOwnAndTheRoomDrawnIsThePlacementScored) {
    host::PlaceCommandOptions options = smallOptions();
    options.seatAcross = "1.6..2.4";
    options.csvPath = "-";
    const Run place = run(options);
    ASSERT_EQ(place.code, 0) << place.err;
    const std::vector<std::string> rows = lines(place.out);
    // The first 46 characters end inside the word "score": enough to show that the new column
    // stands just before it.
    ASSERT_EQ(rows.front().substr(0, 46), "front,apart,height,seat_front,seat_across,scor");
    std::set<std::string> across;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> f = fields(rows[r]);
        // One more than the 17 of the search without this range.
        ASSERT_EQ(f.size(), 18u) << rows[r];
        across.insert(f[4]);
    }
    // From 1.6 to 2.4 m in steps of 0.2 there are five positions, each with at least one placement
    // that keeps to the rules. They are compared as text, so 2 must be printed without decimals.
    EXPECT_EQ(across, (std::set<std::string>{"1.6", "1.8", "2", "2.2", "2.4"}));

    // The table's column and the command line that draws the best, its seats
    // at the seat across and beside it.
    options.csvPath.reset();
    options.top = "1";
    const Run table = run(options);
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find(" across "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("the main one at --seat-across from the left wall"), std::string::npos) << table.out;
    expectTheBestsScoreFromItsCurve(table.out, 3);

    // The first range has its ends the wrong way round. The second is a single value, 0.1 m from
    // the left wall, nearer than the 0.2 m allowed, so no placement is left.
    for (const auto& [range, says] : {std::pair{"2.4..1.6", "runs backwards"}, {"0.1", "with a seat"}}) {
        options.seatAcross = range;
        const Run bad = run(options);
        EXPECT_EQ(bad.code, 2) << range;
        EXPECT_NE(bad.err.find(says), std::string::npos) << range << "\n" << bad.err;
    }
}

// The search scores the pair alone: a room file's subwoofers and their
// filters are left out of the score and of the command line that draws the
// best, and a file without them prints no word of them.
TEST_F(PlaceCommand, TheRoomFilesSubwoofersAreLeftOutOfTheCurveOfTheBestAsOfItsScore) {
    const std::filesystem::path withSubs = dir_ / "subs.toml", plain = dir_ / "plain.toml";
    const std::string room = "room --size 4,5.5,2.5 --absorption floor=carpet,back=0.3 --order 6 --points-per-octave 12";
    // Both files describe the room of smallOptions and differ in the subwoofer and the roll-off of
    // the main speakers alone.
    ASSERT_EQ(runProgram(room + " --sub 0.3,0.3,0.3,gain=3 --mains-rolloff 40 --save " + withSubs.string()).exitCode, 0);
    ASSERT_EQ(runProgram(room + " --save " + plain.string()).exitCode, 0);
    host::PlaceCommandOptions options = smallOptions();
    // Clears the room options so that the size, absorption, order and points come from the file.
    options.room = {};
    options.top = "1";
    for (const auto& [file, leftOut] : {std::pair{withSubs, true}, {plain, false}}) {
        options.roomFile = file.string();
        const Run table = run(options);
        ASSERT_EQ(table.code, 0) << table.err;
        // The option --no-subs must be there for the file with a subwoofer and absent for the
        // plain one. Without it `room` would add the subwoofer to the curve, and the check of the
        // score below would compare two different things.
        EXPECT_EQ(bestCurveCommand(table.out).find(" --no-subs") != std::string::npos, leftOut) << table.out;
        expectTheBestsScoreFromItsCurve(table.out, 3);
    }
}

TEST_F(PlaceCommand, APairOffTheCentreLineIsGivenByItsSideDistancesAndDrawnAsItsTwoSpeakers) {
    host::PlaceCommandOptions options = smallOptions();
    // The distance apart and the two side distances are two ways to place the same pair and may
    // not be given together, as the end of this test shows.
    options.apart.reset();
    options.sideLeft = "0.6..1";
    options.sideRight = "1..1.4";
    options.csvPath = "-";
    const Run place = run(options);
    ASSERT_EQ(place.code, 0) << place.err;
    const std::vector<std::string> rows = lines(place.out);
    // These 50 characters end with "score" and show the two side columns standing where the one
    // for the distance apart was.
    ASSERT_EQ(rows.front().substr(0, 50), "front,side_left,side_right,height,seat_front,score");
    ASSERT_GT(rows.size(), 5u);
    // Five lengths in place of four, the score and twelve values for the seats: 18.
    for (size_t r = 1; r < rows.size(); ++r) ASSERT_EQ(fields(rows[r]).size(), 18u) << rows[r];

    options.csvPath.reset();
    options.top = "1";
    const Run table = run(options);
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find(" left  right "), std::string::npos) << table.out;
    const std::string command = bestCurveCommand(table.out);
    // The short form --pair centres the speakers, so a pair off the centre line has to be written
    // as separate speakers.
    EXPECT_NE(command.find("--speaker "), std::string::npos) << command;
    EXPECT_EQ(command.find("--pair "), std::string::npos) << command;
    expectTheBestsScoreFromItsCurve(table.out, 3);

    // Both ways at once are refused.
    options.apart = "1.8..2";
    Run bad = run(options);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("give one"), std::string::npos) << bad.err;
    options.apart.reset();
    // With the right side taken away the left one stands alone, which is refused with a message of
    // its own.
    options.sideRight.reset();
    bad = run(options);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("go together"), std::string::npos) << bad.err;
}
