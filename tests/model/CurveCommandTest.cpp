/*
 * Runs the built program's curve command through the shell and checks its exit code, its two
 * output streams and the files it writes. The fixture sets up a temporary folder; muravel() quotes
 * the arguments, sends both streams to files there and reads them back into a CommandRun. Expected
 * CSV numbers are not stored: expectCsvOfSettings works them out in this process from a
 * RoomSettings and compares. Exit code 0 stands for success, 2 for refused settings and 1 for an
 * output that could not be written. The RoomOptions tests at the end call the option functions
 * directly and start no process.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "host/cli/CurveCommand.h"
#include "host/cli/RoomOptions.h"
#include "shell/CurveDisplay.h"
#include "model/CurveLayout.h"
#include "shell/RoomSettings.h"

using namespace muravel;

namespace {

// The program run as a user runs it: standard output, standard error and
// the exit code.
struct CommandRun {
    // Stays -1 when the program did not end by exiting, for example after a signal; a real exit
    // code is 0 to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    // Within single quotes the shell takes everything literally except the quote itself, so a
    // quote closes the string, adds an escaped one and opens it again: 8' becomes '8'\'''. An
    // empty argument becomes '' and still reaches the program.
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class CurveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // folders. Tests within one process reuse the name, which works because TearDown removes
        // the folder in between.
        dir_ = std::filesystem::temp_directory_path() / ("muravel-curve-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        shell::resetCurveState();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        shell::resetCurveState();
    }

    // Runs the command and waits for it to end. The next run overwrites both stream files, so
    // their text is copied into the result and a test can hold several results at once.
    CommandRun muravel(const std::vector<std::string>& args) {
        std::string command = shellQuoted(MURAVEL_BINARY) + " curve";
        for (const auto& a : args) command += " " + shellQuoted(a);
        const std::string outPath = (dir_ / "stdout").string(), errPath = (dir_ / "stderr").string();
        command += " >" + outPath + " 2>" + errPath + " </dev/null";
        const int status = std::system(command.c_str());
        CommandRun r;
        // std::system returns a wait status, not the exit code itself, so the code has to be taken
        // out with the wait macros.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readAll(outPath);
        r.err = readAll(errPath);
        return r;
    }

    std::filesystem::path dir_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> result;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');) result.push_back(field);
    return result;
}

float floatOf(const std::string& text) {
    float value = 0.0f;
    // from_chars stops at the first character it cannot use, so the end pointer is checked as
    // well; otherwise "21x" would pass as 21.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(r.ec, std::errc{}) << text;
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    return value;
}

int intOf(const std::string& text) { return std::stoi(text); }

// The CSV holds exactly the sweep's points, every real reading back as the
// very float the model computed.
void expectCsvOfSettings(const std::string& csv, const shell::RoomSettings& settings, float stepFactor) {
    const auto rows = lines(csv);
    const auto points = model::sweepPoints(model::computePathTable(shell::roomGeometry(settings)), stepFactor);
    // The extra row is the header. A failed ASSERT leaves this helper but not the calling test,
    // and it keeps the loop from indexing rows that are not there.
    ASSERT_EQ(rows.size(), points.size() + 1);
    EXPECT_EQ(rows[0], "frequency_hz,level_db,log_frequency,layout_x,layout_y");
    for (size_t i = 0; i < points.size(); ++i) {
        const auto f = fields(rows[i + 1]);
        ASSERT_EQ(f.size(), 5u) << rows[i + 1];
        EXPECT_EQ(floatOf(f[0]), points[i].frequency) << i;
        EXPECT_EQ(floatOf(f[1]), points[i].level_db) << i;
        EXPECT_EQ(floatOf(f[2]), points[i].logFrequency) << i;
        EXPECT_EQ(intOf(f[3]), model::curveLayoutX(points[i].logFrequency)) << i;
        EXPECT_EQ(intOf(f[4]), model::curveLayoutRow(points[i].level_db)) << i;
    }
}

TEST_F(CurveCommand, CsvOfTheDefaultsHoldsTheSweepToTheLastBit) {
    const CommandRun r = muravel({"--csv", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectCsvOfSettings(r.out, shell::RoomSettings{}, 1.15f);
    // The first point as the graph places it, the frequency as typed.
    EXPECT_EQ(lines(r.out)[1].substr(0, 3), "21,");
    EXPECT_TRUE(lines(r.out)[1].ends_with(",66,46")) << lines(r.out)[1];
    // MED steps by 1.15, so the second frequency is 21 × 1.15 = 24.15. The comma in the expected
    // text shows that no further digits follow.
    EXPECT_TRUE(lines(r.out)[2].starts_with("24.15,")) << lines(r.out)[2];
}

TEST_F(CurveCommand, SettingsAreReadAsTheMenuReadsThem) {
    const std::string file = (dir_ / "curve.csv").string();
    // Values are given both as the next argument and after an equals sign. 4E2 is 400, 12.5 is cut
    // to 12, the blank inside "1 2" is skipped to give 12, and small letters become capitals.
    const CommandRun r = muravel({"--room-height", "0", "--listen=4E2", "--floor", "12.5d", "--side", "1 2",
                           "--rear=-55C", "--resolution", "shigh", "--csv", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    shell::RoomSettings s;
    s.roomHeight = 0;
    s.listenDistance = 400;
    s.floorDistance = 12;
    // The entry text is set beside the number because the surface is read from the text: this D
    // makes the floor draped, and the C further down makes the rear wall carpeted.
    s.floorEntry = "12.5D ";
    s.sideDistance = 12;
    s.sideEntry = "1 2   ";
    s.rearDistance = -55;
    s.rearEntry = "-55C  ";
    expectCsvOfSettings(readAll(file), s, 1.017f);
}

TEST_F(CurveCommand, ANegativeValueMayAlsoFollowItsOptionAsTheNextArgument) {
    const CommandRun r = muravel({"--rear", "-55C", "--explain"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The difference keeps the sign of the entry, twice -55, but the frequency comes from its
    // size: 110 inches gives 61.36 Hz, as for a rear wall at +55.
    EXPECT_NE(r.out.find("rear wall         -55 in  carpeted     -110.00 in  yes                   61.36 Hz\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CurveCommand, ExplainShowsEachPathAndItsFirstHalfWaveFrequency) {
    const CommandRun r = muravel({"--explain"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Difference times frequency is about 6750 in each row that has a frequency: 30 × 225, or 110
    // × 61.36. The ceiling's 75 is the room height 108 less the floor distance 33. Text after this
    // table is not compared.
    const std::string expected =
        "Paths for room height 108, listening distance 120, floor 33C, side wall 45, rear wall 55D, resolution MED:\n"
        "\n"
        "path            distance  surface      difference  summed                first half a wave late\n"
        "direct sound           -  hard            0.00 in  yes                   -\n"
        "floor              33 in  carpeted       16.95 in  yes                   398.17 Hz\n"
        "side wall          45 in  hard           30.00 in  yes                   225.00 Hz\n"
        "rear wall          55 in  draped        110.00 in  yes                   61.36 Hz\n"
        "ceiling            75 in  hard           72.09 in  yes                   93.63 Hz\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);

    // Three special rows in one run. Floor distance 0 gives no difference and so no frequency; a
    // side wall at 2 gives 2 × sqrt(4 + 3600) - 120, about 0.07 inch, and a frequency far above
    // the sweep; room height 0 leaves the ceiling out of the sum.
    const CommandRun sloped = muravel({"--explain", "--room-height", "0", "--floor", "0", "--side", "2"});
    ASSERT_EQ(sloped.exitCode, 0) << sloped.err;
    EXPECT_NE(sloped.out.find("floor               0 in  hard            0.00 in  yes                   never: arrives "
                              "with the direct sound"),
              std::string::npos)
        << sloped.out;
    EXPECT_NE(sloped.out.find("side wall           2 in  hard            0.07 in  yes                   "
                              "101274.73 Hz (above the plotted range)"),
              std::string::npos)
        << sloped.out;
    EXPECT_NE(sloped.out.find("ceiling             0 in  hard            0.00 in  no (sloped ceiling)"),
              std::string::npos)
        << sloped.out;
}

TEST_F(CurveCommand, WithoutAnOutputOptionThePointsAreListed) {
    const CommandRun r = muravel({"--resolution=LOW"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = lines(r.out);
    // Three heading lines, then 14 points: LOW steps by 1.3, and 21 × 1.3^13 is 636.04 Hz, while
    // one more step would reach about 827 Hz, past the end of the sweep.
    ASSERT_EQ(rows.size(), 3u + 14u);
    EXPECT_EQ(rows[3], "    21.00 Hz  73.21 dB");
    EXPECT_TRUE(rows.back().starts_with("   636.04 Hz")) << rows.back();
}

TEST_F(CurveCommand, BadValuesEndWithAClearMessageAndExitCodeTwo) {
    // Messages are compared whole, so a change of wording has to be made here too. The resolution
    // foo is quoted back as FOO because it is turned to capitals before the check, while the
    // leading blank of " MED" is kept.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--listen", "40000"}, "muravel curve: --listen '40000': the number is outside -32768 to 32767\n"},
        {{"--room-height", "1E9"}, "muravel curve: --room-height '1E9': the number is outside -32768 to 32767\n"},
        {{"--floor", "abc"}, "muravel curve: --floor 'abc': no number in it (inches, such as 33 or 33C)\n"},
        {{"--side", ""}, "muravel curve: --side '': no number in it (inches, such as 33 or 33C)\n"},
        {{"--rear", "1234567"},
         "muravel curve: --rear '1234567': longer than the six characters the menu's field holds\n"},
        {{"--floor", "33\tC"}, "muravel curve: --floor '33\tC': holds a character the PC's keyboard cannot type (code "
                               "page 437 has no such character)\n"},
        {{"--resolution", "foo"},
         "muravel curve: --resolution 'FOO': resolution must be LOW, MED, HIGH, VHIGH or SHIGH\n"},
        {{"--resolution", " MED"},
         "muravel curve: --resolution ' MED': resolution must be LOW, MED, HIGH, VHIGH or SHIGH\n"},
        {{"--explain", "--csv", "-"}, "muravel curve: --explain, --csv -, --png - and --print - would share standard "
                                      "output; give all but one of them a file\n"},
        {{"--png", "-", "--print", "-", "--printer", "laser150"},
         "muravel curve: --explain, --csv -, --png - and --print - would share standard output; give all but one of "
         "them a file\n"},
        {{"--csv", ""}, "muravel curve: --csv needs a file name, or - for standard output\n"},
    };
    for (const auto& c : cases) {
        const CommandRun r = muravel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

// The menu's field reads "2.4m" as 2; on the command line that would hide
// the unit the user meant, so a length with a unit is refused with a hint.
TEST_F(CurveCommand, ALengthWithAUnitIsRefusedWithAHint) {
    // Eight texts times five options make 40 runs. What follows the number decides, not its size:
    // C and D pass in the loop further down because they are surface marks, even together as 33CD,
    // but 33CM is refused.
    for (const char* typed : {"2.4m", "240cm", "8ft", "96in", "8'", "96\"", "33X", "33CM"}) {
        for (const char* option : {"--floor", "--side", "--rear", "--room-height", "--listen"}) {
            const CommandRun r = muravel({option, typed});
            EXPECT_EQ(r.exitCode, 2) << option << " " << typed;
            EXPECT_NE(r.err.find("curve takes whole inches"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("muravel room"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    // The surface marks and the number forms the field reads stay as they were.
    for (const char* typed : {"33C", "55D", "33 c", "4E2", "4D2", "&H1F", "12.5", "33CD"})
        EXPECT_EQ(muravel({"--floor", typed, "--csv", "-"}).exitCode, 0) << typed;
}

TEST_F(CurveCommand, ABadSettingLeavesAnExistingFileAlone) {
    const std::string file = (dir_ / "kept.csv").string();
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the program starts.
    std::ofstream(file) << "what was there\n";
    EXPECT_EQ(muravel({"--listen", "99999", "--csv", file}).exitCode, 2);
    EXPECT_EQ(readAll(file), "what was there\n");
    // An unwritable place is a failure of the output, not of the settings.
    const CommandRun r = muravel({"--csv", (dir_ / "no-such-folder" / "x.csv").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    // A good run replaces the file whole and leaves nothing beside it.
    ASSERT_EQ(muravel({"--csv", file}).exitCode, 0);
    EXPECT_EQ(lines(readAll(file)).size(), 27u);
    // A temporary file left behind by the writing would be a fourth entry. The empty braces make
    // the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);  // kept.csv, stdout, stderr
}

TEST_F(CurveCommand, HelpNamesEveryOption) {
    const CommandRun r = muravel({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--room-height", "--listen", "--floor", "--side", "--rear", "--resolution", "--csv",
                               "--explain", "SHIGH", "--rear=-55C"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(RoomOptions, EntryTextsAreCapitalsPaddedToTheSixCharactersOfTheField) {
    // Trailing blanks beyond the sixth character are dropped, but leading ones are kept. A letter
    // outside ASCII becomes one byte of code page 437: ä is two bytes in UTF-8 and 0x84 in the
    // entry, and it is not turned into a capital.
    const struct {
        const char* typed;
        const char* entry;
    } cases[] = {
        {"33c", "33C   "}, {"low", "LOW   "}, {"SHIGH", "SHIGH "}, {"", "      "}, {"abcdef", "ABCDEF"},
        {"MED      ", "MED   "}, {" MED", " MED  "}, {"12ä", "12\x84   "}, {"é", "\x82     "},
    };
    for (const auto& c : cases) EXPECT_EQ(host::entryTextOf("--x", c.typed), c.entry) << c.typed;
    // Refused are texts of seven characters without blanks to drop, control characters, characters
    // the code page lacks, such as the snowman, and a byte that is not valid UTF-8.
    for (const char* refused : {"1234567", "MEDIUM1", "a\x01", "\xe2\x98\xba", "\xff", "33\n", "☃"})
        EXPECT_THROW(host::entryTextOf("--x", refused), host::SettingError) << refused;
}

TEST(RoomOptions, OptionsLeftOutKeepTheStartingValues) {
    host::RoomOptionTexts texts;
    texts.side = "60D";
    const shell::RoomSettings s = host::roomSettingsFrom(texts);
    EXPECT_EQ(s.sideDistance, 60);
    EXPECT_EQ(s.sideEntry, "60D   ");
    const shell::RoomSettings start;
    EXPECT_EQ(s.roomHeight, start.roomHeight);
    EXPECT_EQ(s.floorEntry, start.floorEntry);
    EXPECT_EQ(s.rearEntry, start.rearEntry);
    EXPECT_EQ(s.resolutionName, start.resolutionName);
}

TEST(RoomOptions, TheCurveOfTheCommandIsTheCurveOfTheMenu) {
    // There is no fixture here, so the curve state is reset by hand before and after to keep it
    // from carrying over between tests.
    shell::resetCurveState();
    host::RoomOptionTexts texts;
    texts.resolution = "vhigh";
    const host::ComputedCurve curve = host::computeCurve(host::roomSettingsFrom(texts));
    EXPECT_EQ(curve.stepFactor, 1.035f);
    // The last of the 102 points is 21 × 1.035^101, about 678 Hz. The five terms checked next are
    // the direct sound and four reflections.
    EXPECT_EQ(curve.points.size(), 102u);
    EXPECT_EQ(curve.table.termCount, 5);
    shell::resetCurveState();
}

} // namespace
