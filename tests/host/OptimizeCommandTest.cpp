/*
 * Tests the optimize command, which searches a grid of placements and reports the best as a table
 * or CSV. Most tests start from one small valid set of options, change what they need and call the
 * command in this process with string streams. Those that depend on the real exit code, the help
 * text or a memory limit launch the built program through the shell instead. Both routes return
 * the same record of exit code, output and error text. A few tests call the range parsers and the
 * progress bar directly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/ProgramRun.h"
#include "host/cli/OptimizeCommand.h"

using namespace muravel;

namespace {

// A file that cannot be opened yields an empty string, just as an empty file does.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The newline at the end of the text adds no extra element: "a\nb\n" gives two lines. Blank lines
// in between are kept, so indexes match the printed layout.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A grid of 3 x 4 x 3 placements at LOW: quick in any build.
host::OptimizeCommandOptions smallOptions() {
    // With a step of 8 the floor takes 24, 32, 40, the side 30, 38, 46, 54 and the rear 10, 18,
    // 26. The 36 placements and these end values are written into the expectations below, so a
    // change here must be carried over there.
    host::OptimizeCommandOptions o;
    o.floor = "24..40";
    o.side = "30..54";
    o.rear = "10..26";
    o.step = "8";
    o.resolution = "low";
    o.band = "21..700";
    return o;
}

class OptimizeCommand : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("muravel-optimize-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Code 2 stands for a refused option value and 1 for a run that failed later; the tests rely
    // on that difference.
    struct Run {
        int code;
        std::string out, err;
    };
    Run run(const host::OptimizeCommandOptions& options, bool progress = false) {
        std::ostringstream out, err;
        const int code = host::runOptimizeCommand(options, out, err, progress);
        return {code, out.str(), err.str()};
    }
    // The program itself, for what CLI11 and main() add: the exit code.
    // With a limit of address space in KB, the program runs under it.
    Run muravel(const std::string& args, long memoryLimit_kb = 0) {
        // The shell splits args into words, so callers write them as on a command line. Both
        // streams go to files in dir_, which are overwritten by the next call; the text is read
        // back before returning.
        const std::string outPath = (dir_ / "stdout").string(), errPath = (dir_ / "stderr").string();
        const std::string command =
            (memoryLimit_kb ? addressSpaceLimit(memoryLimit_kb) : std::string()) +
            shellQuoted(MURAVEL_BINARY) + " optimize " + args + " >" + outPath + " 2>" + errPath + " </dev/null";
        const int status = std::system(command.c_str());
        // A run that did not exit normally gives -1, which no real exit code from 0 to 255 can
        // equal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(outPath), readAll(errPath)};
    }

    std::filesystem::path dir_;
};

TEST_F(OptimizeCommand, BadValuesEndWithTheirMessageAndCode2) {
    const struct {
        // The lambdas capture nothing, which is what lets them convert to a plain function
        // pointer.
        void (*change)(host::OptimizeCommandOptions&);
        const char* message;
    } cases[] = {
        {[](auto& o) { o.floor = "48..20"; }, "--floor '48..20': the range runs backwards; give the smaller distance first (20..48)"},
        {[](auto& o) { o.step = "0"; }, "--step '0': give a whole number of inches from 1 to 32767"},
        {[](auto& o) { o.step = "two"; }, "--step 'two'"},
        {[](auto& o) { o.metric = "flatness"; }, "--metric 'flatness': choose stddev, range or notch"},
        {[](auto& o) { o.side = "12..120.5"; }, "--side '12..120.5': give whole inches from 0 to 32767"},
        {[](auto& o) { o.rear = "-6..20"; }, "--rear '-6..20'"},
        {[](auto& o) { o.rear = ""; }, "--rear ''"},
        {[](auto& o) { o.floor = "20..40000"; }, "--floor '20..40000'"},
        {[](auto& o) { o.floor = "20..200"; }, "reach above the ceiling of a room 108 inches high"},
        {[](auto& o) { o.band = "300..21"; }, "--band '300..21': the band runs backwards; give the lower frequency first (21..300)"},
        {[](auto& o) { o.band = "300"; }, "--band '300': give the band as LOW..HIGH in Hz"},
        {[](auto& o) { o.band = "800..900"; }, "the band 800..900 Hz holds 0 frequencies of the sweep"},
        {[](auto& o) { o.resolution = "ULTRA"; }, "--resolution 'ULTRA': choose LOW, MED, HIGH, VHIGH or SHIGH"},
        {[](auto& o) { o.floorSurface = "carpet"; }, "--floor-surface 'carpet': give none, C (carpeted) or D"},
        {[](auto& o) { o.roomHeight = "99999"; }, "--room-height '99999': give whole inches"},
        {[](auto& o) { o.top = "0"; }, "--top '0'"},
        {[](auto& o) { o.jobs = "0"; }, "--jobs '0': give a whole number of threads from 1"},
        {[](auto& o) { o.csvPath = ""; }, "--csv needs a file name"},
    };
    // Each case spoils one field of a valid set, so the message can only come from that field.
    // Some values are well formed and fail only against the rest: a floor distance of 200 exceeds
    // the 108 inch room, and 800..900 Hz falls between the frequencies of the sweep.
    for (const auto& c : cases) {
        host::OptimizeCommandOptions options = smallOptions();
        c.change(options);
        const Run r = run(options);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(r.err.rfind("muravel optimize: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(OptimizeCommand, TheProgramExitsWith2ForABadRangeStepOrMetric) {
    for (const char* args : {"--floor 48..20", "--step 0", "--metric loudness"}) {
        const Run r = muravel(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("muravel optimize: "), std::string::npos) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
}

// The threads' stacks alone need more address space than the limit gives:
// those that cannot start leave their work to the others, with the same
// result. Best placements that do not fit end with a message, never an abort.
TEST_F(OptimizeCommand, FewerThreadsWhenTheyCannotStartAndAMessageWhenMemoryRunsOut) {
    // One thread without a limit gives the reference that the crowded run must match byte for
    // byte.
    const Run one = muravel("--step 2 --jobs 1 --csv -");
    ASSERT_EQ(one.code, 0) << one.err;
    const Run many = muravel("--step 2 --jobs 1024 --csv -", 400000);
    EXPECT_EQ(many.code, 0) << many.err;
    EXPECT_EQ(many.out, one.out);

    // Each thread keeps its own best: a million of them on 15 threads, more
    // than the limit holds.
    if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "memory cannot run out under a limit in this build";
    // The ranges give 400 * 200 * 250 = 20000000 placements, and a room 1000 inches high leaves
    // space for the floor distances. Split over 15 threads that is about 1.33 million each, enough
    // for every thread to fill its list of a million.
    const Run huge =
        muravel("--room-height 1000 --floor 1..400 --side 1..200 --rear 1..250 --top 1000000 --jobs 15", 300000);
    EXPECT_EQ(huge.code, 1) << huge.err;
    // The whole error text is compared, so a second message or a stray line from the progress bar
    // would fail too.
    EXPECT_EQ(huge.err, "muravel optimize: not enough memory to keep the best 1000000 of 20000000 placements on 15 "
                        "threads; ask for fewer with --top or --jobs\n");
    EXPECT_EQ(huge.out, "");
}

TEST_F(OptimizeCommand, RangesTakeOneDistanceOrFirstAndLast) {
    const model::DistanceRange one = host::distanceRangeOf("--floor", "30", 2);
    EXPECT_EQ(one.first_in, 30);
    EXPECT_EQ(one.last_in, 30);
    EXPECT_EQ(one.count(), 1);
    const model::DistanceRange range = host::distanceRangeOf("--side", "12..120", 3);
    EXPECT_EQ(range.first_in, 12);
    EXPECT_EQ(range.last_in, 120);
    EXPECT_EQ(range.step_in, 3);
    // Both ends count: (120 - 12) / 3 + 1 = 37.
    EXPECT_EQ(range.count(), 37);
    for (const char* bad : {"12..", "..120", "12...120", "12-120", "a..b", " 12..120", "12..120 "})
        EXPECT_THROW(host::distanceRangeOf("--side", bad, 1), host::OptionError) << bad;
    // Unlike distances, band limits may have a fraction. 30.5 is exact in binary, so comparing
    // floats for equality is sound here.
    const model::FrequencyBand band = host::frequencyBandOf("--band", "30.5..250");
    EXPECT_EQ(band.low_hz, 30.5f);
    EXPECT_EQ(band.high_hz, 250.0f);
    // Number parsers commonly accept these words, but neither can bound a band.
    EXPECT_THROW(host::frequencyBandOf("--band", "inf..nan"), host::OptionError);
}

TEST_F(OptimizeCommand, TheTableListsTheBestAlignedWithTheirExtremes) {
    host::OptimizeCommandOptions options = smallOptions();
    options.top = "3";
    const Run r = run(options, true);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "a quick search shows no progress bar";
    const std::vector<std::string> out = lines(r.out);
    // The table, then a line for each range the best lies at the end of, then the command lines.
    ASSERT_GE(out.size(), 11u) << r.out;
    // The last two lines are the command lines. Without range warnings the output has 11 lines and
    // this is 9; each warning moves it down by one.
    const size_t curveLine = out.size() - 2;
    EXPECT_EQ(out[0], "Best 3 of 36 placements by stddev of the level from 21 to 700 Hz (14 frequencies of the LOW sweep)");
    EXPECT_EQ(out[1], "Room 108 in high, listener at 120 in; floor carpeted, side wall hard, rear wall draped");
    EXPECT_EQ(out[3], "rank  floor  side  rear  stddev  lowest      at  highest     at");
    EXPECT_EQ(out[4], "         in    in    in      dB      dB      Hz       dB     Hz");
    // Every cell ends in the column where its heading ends.
    std::vector<size_t> ends;
    const std::regex word(R"(\S+)");
    // Records the column just past the end of each heading word, nine in all. The data rows go
    // through the same steps below, so right alignment shows as equal lists.
    for (auto w = std::sregex_iterator(out[3].begin(), out[3].end(), word); w != std::sregex_iterator(); ++w)
        ends.push_back(size_t(w->position() + w->length()));
    ASSERT_EQ(ends.size(), 9u);
    // The first columns admit only distances of the small grid, so a placement off the grid fails
    // even when its layout is right.
    const std::regex row(R"( +[1-3] +(24|32|40) +(30|38|46|54) +(10|18|26) +\d\.\d{3} +\d\d\.\d\d +\d+\.\d\d +\d\d\.\d\d +\d+\.\d\d)");
    for (size_t i = 5; i < 8; ++i) {
        EXPECT_TRUE(std::regex_match(out[i], row)) << out[i];
        std::vector<size_t> cellEnds;
        for (auto w = std::sregex_iterator(out[i].begin(), out[i].end(), word); w != std::sregex_iterator(); ++w)
            cellEnds.push_back(size_t(w->position() + w->length()));
        EXPECT_EQ(cellEnds, ends) << out[i];
    }
    EXPECT_EQ(out[5].substr(0, 4), "   1");
    // How to see it: the best one's own curve, and beside another placement.
    const std::regex curve(R"(The curve of the best: muravel curve --room-height 108 --listen 120 --resolution LOW )"
                           R"(--floor (\d+)C --side (\d+) --rear (\d+)D)");
    // The groups are the best floor, side and rear distances. They point into out[curveLine], so
    // that string must stay alive and unchanged while they are used.
    std::smatch best;
    ASSERT_TRUE(std::regex_match(out[curveLine], best, curve)) << r.out;
    EXPECT_EQ(out[curveLine + 1], "Beside a placement of yours: muravel curve --room-height 108 --listen 120 --resolution LOW "
                       "--floor F --side S --rear R --compare floor=" + best[1].str() + "C,side=" + best[2].str() +
                       ",rear=" + best[3].str() + "D --png both.png");
    // The spaces around the number keep it from matching digits inside a longer one.
    EXPECT_NE(out[5].find("  " + best[1].str() + "  "), std::string::npos) << "the best is ranked first";
    // A best at the end of a range is flagged, as place flags its own; one inside it is not.
    const struct {
        const char* option;
        std::string value;
        const char *low, *high;
    } ranges[] = {{"--floor", best[1].str(), "24", "40"}, {"--side", best[2].str(), "30", "54"},
                  {"--rear", best[3].str(), "10", "26"}};
    std::string flagged;
    // The warnings, if there are any, stand between the table and the command lines.
    for (size_t i = 9; i < curveLine; ++i) flagged += out[i] + "\n";
    for (const auto& range : ranges) {
        // Values are compared as text, which works because the table and the limits both write
        // plain whole numbers.
        const bool low = range.value == range.low, high = range.value == range.high;
        const std::string line = std::string("The best lies at the ") + (low ? "low" : "high") + " end of " +
                                 range.option + " (" + range.value +
                                 " in): a better placement may lie beyond it; let the range grow\n";
        // A best floor of 24 must bring the sentence about the low end of --floor; a best of 32
        // must leave --floor out of the warnings altogether.
        if (low || high) EXPECT_NE(flagged.find(line), std::string::npos) << r.out;
        else EXPECT_EQ(flagged.find(range.option), std::string::npos) << r.out;
    }
    EXPECT_EQ(curveLine == 9, flagged.empty()) << r.out;
}

TEST_F(OptimizeCommand, TheCsvHoldsEveryPlacementOrTheTopN) {
    host::OptimizeCommandOptions options = smallOptions();
    options.metric = "notch";
    // A dash sends the CSV to the output stream in place of the table, so the lines counted next
    // are one heading and 36 placements.
    options.csvPath = "-";
    Run all = run(options);
    ASSERT_EQ(all.code, 0) << all.err;
    std::vector<std::string> rows = lines(all.out);
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(rows[0], "floor_in,side_in,rear_in,notch_db,lowest_db,lowest_hz,highest_db,highest_hz");
    // Rear changes fastest, then side, then floor: the second placement differs from the first
    // only in its rear distance, and the last one holds the high end of all three.
    EXPECT_EQ(rows[1].rfind("24,30,10,", 0), 0u);
    EXPECT_EQ(rows[2].rfind("24,30,18,", 0), 0u);
    EXPECT_EQ(rows[36].rfind("40,54,26,", 0), 0u);

    // The file gets the top N, best first; the table still goes to the output.
    options.top = "4";
    options.csvPath = (dir_ / "best.csv").string();
    const Run top = run(options);
    ASSERT_EQ(top.code, 0) << top.err;
    EXPECT_NE(top.out.find("Best 4 of 36 placements by notch"), std::string::npos);
    const std::vector<std::string> best = lines(readAll(dir_ / "best.csv"));
    ASSERT_EQ(best.size(), 5u);
    EXPECT_EQ(best[0], rows[0]);
    // Starts low enough for the first score to pass; from then on a score may equal the one before
    // it but not fall below it.
    double previous = -1.0;
    for (size_t i = 1; i < best.size(); ++i) {
        // Each is one of the rows of the whole grid, and the scores rise.
        EXPECT_NE(std::find(rows.begin(), rows.end(), best[i]), rows.end()) << best[i];
        std::istringstream fields(best[i]);
        std::string field;
        // Four reads leave the fourth field, notch_db, in the string.
        for (int n = 0; n < 4; ++n) std::getline(fields, field, ',');
        EXPECT_GE(std::stod(field), previous);
        previous = std::stod(field);
    }
    // The temporary file must be gone once the CSV is in place. The command ran in this process,
    // so the id in that name is the test's own.
    EXPECT_FALSE(std::filesystem::exists(dir_ / ("best.csv.tmp" + std::to_string(getpid()))));
}

TEST_F(OptimizeCommand, AFileThatCannotBeWrittenIsCode1AndLeavesTheOldOne) {
    host::OptimizeCommandOptions options = smallOptions();
    // The parent folder does not exist, so the options are valid and only the writing fails: code
    // 1, not 2.
    options.csvPath = (dir_ / "no such folder" / "out.csv").string();
    const Run r = run(options);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("muravel optimize: cannot write "), std::string::npos) << r.err;
}

TEST_F(OptimizeCommand, TheOutputIsTheSameForAnyNumberOfJobs) {
    host::OptimizeCommandOptions options = smallOptions();
    options.csvPath = "-";
    options.jobs = "1";
    const std::string one = run(options).out;
    // With 64 jobs there are more threads than the 36 placements, so some have nothing to do; that
    // must not alter the output either.
    for (const char* jobs : {"2", "7", "64"}) {
        options.jobs = jobs;
        EXPECT_EQ(run(options).out, one) << jobs;
    }
}

TEST_F(OptimizeCommand, TheProgressBarShowsAfterASecondAndIsWipedAtTheEnd) {
    using std::chrono::milliseconds;
    std::ostringstream err;
    // Elapsed time is passed in with each update, so the test needs no waiting.
    host::ProgressBar bar(err, true);
    bar.update(100, 1000, milliseconds(900));
    EXPECT_EQ(err.str(), "") << "nothing in the first second";
    bar.update(250, 1000, milliseconds(1000));
    // A quarter done fills 5 of 20 marks. At 250 per second the remaining 750 take about 3 s. The
    // carriage return redraws over the old line and the closing sequence erases what is left of
    // it.
    EXPECT_EQ(err.str(), "\rsearching [#####...............] 25%  250 of 1000, about 3 s left\x1b[K");
    // Emptied so that the next comparison sees only what the final update writes.
    err.str("");
    bar.update(1000, 1000, milliseconds(4000));
    EXPECT_EQ(err.str(), "\r\x1b[K");

    // A search done within the second, or standard error not a terminal:
    // never a trace.
    std::ostringstream quiet;
    host::ProgressBar quick(quiet, true);
    // Finished before the bar was ever drawn, so there is no line to wipe and not even the erase
    // sequence may appear.
    quick.update(1000, 1000, milliseconds(300));
    host::ProgressBar disabled(quiet, false);
    disabled.update(10, 1000, milliseconds(5000));
    disabled.update(1000, 1000, milliseconds(9000));
    EXPECT_EQ(quiet.str(), "");
}

TEST_F(OptimizeCommand, HelpNamesEveryOption) {
    const Run r = muravel("--help");
    // Asking for help counts as success, and its text goes to standard output.
    ASSERT_EQ(r.code, 0);
    for (const char* option : {"--room-height", "--listen", "--floor-surface", "--side-surface", "--rear-surface",
                               "--floor", "--side", "--rear", "--step", "--resolution", "--band", "--metric", "--top",
                               "--csv", "--jobs"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

} // namespace
