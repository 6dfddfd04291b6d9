/*
 * Tests drawing and exporting a second curve beside the first, at three levels: the functions that
 * turn NAME=VALUE text into settings and a caption, the graph screen read back pixel by pixel, and
 * the built program run through a shell. The pairs are laid over the first curve's option texts,
 * so a setting they leave out stays equal on both sides. The CSV test takes its expected rows from
 * the single-curve writer. The graph tests capture the screen with and without the second curve
 * and treat the difference as what that curve drew. The command tests work in a scratch folder
 * made and removed around each test.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/cli/CurveCompare.h"
#include "host/script/GraphCapture.h"
#include "shell/CurveDisplay.h"
#include "model/CurveLayout.h"
#include "numbers/Rounding.h"

using namespace muravel;

namespace {

// Splits at line feeds and drops them. A closing line feed gives no empty last line, so a CSV's
// line count is its header plus its points.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

host::ComputedCurve curveOf(const host::RoomOptionTexts& texts) {
    return host::computeCurve(host::roomSettingsFrom(texts));
}

TEST(CurveCompare, ThePairsChangeTheirSettingsAndTheRestAreTheFirstCurves) {
    host::RoomOptionTexts first;
    first.roomHeight = "96";
    first.floor = "30C";
    first.resolution = "HIGH";
    // The pairs name the settings in another order than the options hold them, and room-height=0
    // must replace the 96: a zero is a value here, not a sign that nothing was given.
    const host::RoomOptionTexts second =
        host::comparedRoomOptions(first, "floor=39C,side=70,rear=83D,listen=100,room-height=0,resolution=SHIGH");
    EXPECT_EQ(second.floor, "39C");
    EXPECT_EQ(second.side, "70");
    EXPECT_EQ(second.rear, "83D");
    EXPECT_EQ(second.listenDistance, "100");
    EXPECT_EQ(second.roomHeight, "0");
    EXPECT_EQ(second.resolution, "SHIGH");

    const host::RoomOptionTexts some = host::comparedRoomOptions(first, "rear=20");
    EXPECT_EQ(some.roomHeight, "96");
    EXPECT_EQ(some.floor, "30C");
    EXPECT_EQ(some.resolution, "HIGH");
    // The option stays empty rather than taking a number, so the starting value is filled in
    // later, by the same step for both curves.
    EXPECT_FALSE(some.side) << "left out on both: the program's starting value";
    EXPECT_EQ(some.rear, "20");
}

TEST(CurveCompare, ATextThatIsNoListOfPairsIsRefusedWithItsReason) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "--compare '': give NAME=VALUE pairs separated by commas"},
        {"floor39C", "--compare 'floor39C': 'floor39C' has no '='"},
        {"floor=39C,,side=70", "'' has no '='"},
        {"floor=39C,", "'' has no '='"},
        {"height=90", "no setting is named 'height'; give NAME=VALUE pairs"},
        {"Floor=39", "no setting is named 'Floor'"},
        {"side=50,side=60", "'side' is given twice"},
    };
    // Each message is looked for as a part of the whole text, so a case may give just the piece
    // that matters. An empty item between two commas or after the last one counts as a pair
    // without '='. A failure here does not end the loop, so one run reports every wrong case.
    for (const auto& c : cases) {
        try {
            host::comparedRoomOptions({}, c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const host::SettingError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // A value the menu's entry would refuse is refused in the same words,
    // behind the --compare text.
    try {
        // This goes through the full computation, not the splitting alone, and the whole message
        // is compared: first the --compare text, then the words for the option --floor, as if
        // 99999 had been given there.
        host::computeComparedCurve({}, "floor=99999");
        ADD_FAILURE() << "99999 was taken";
    } catch (const host::SettingError& error) {
        EXPECT_STREQ(error.what(),
                     "--compare 'floor=99999': --floor '99999': the number is outside -32768 to 32767");
    }
}

TEST(CurveCompare, TheCsvHoldsBothCurvesEachNamedInItsFirstColumn) {
    // The state reset here lives outside this test, so without the call an earlier test in the
    // same process could influence the curves.
    shell::resetCurveState();
    host::RoomOptionTexts first;
    first.resolution = "LOW";
    const host::ComputedCurve main = curveOf(first);
    const host::ComputedCurve compared = host::computeComparedCurve(first, "floor=39C,resolution=MED");
    // The entry 39C must have become the number 39 before the rows are worth comparing; otherwise
    // the two curves might differ in resolution alone.
    ASSERT_EQ(compared.settings.floorDistance, 39);
    std::ostringstream both, mainCsv, comparedCsv;
    host::writeComparedCsv(both, main, compared);
    host::writeCurveCsv(mainCsv, main);
    host::writeCurveCsv(comparedCsv, compared);

    const auto rows = lines(both.str()), mainRows = lines(mainCsv.str()), comparedRows = lines(comparedCsv.str());
    ASSERT_EQ(rows.size(), 1 + 14 + 26u);
    EXPECT_EQ(rows[0], "curve,frequency_hz,level_db,log_frequency,layout_x,layout_y");
    for (size_t i = 1; i < mainRows.size(); ++i) EXPECT_EQ(rows[i], "main," + mainRows[i]);
    // The joint file has one header, then 14 rows for LOW and 26 for MED, 41 in all. Row i of the
    // second curve's own CSV is therefore row 14 + i here: its first point, i = 1, is row 15.
    for (size_t i = 1; i < comparedRows.size(); ++i) EXPECT_EQ(rows[14 + i], "compare," + comparedRows[i]);
}

TEST(CurveCompare, TheCaptionNamesWhatDiffers) {
    shell::RoomSettings main, other;
    EXPECT_EQ(host::comparedCurveCaption(other, main, true), "yellow: the same settings");
    // Entries are padded with blanks to six characters, and the caption must show them without the
    // padding.
    other.floorEntry = "39C   ";
    other.sideEntry = "70    ";
    other.rearEntry = "83D   ";
    EXPECT_EQ(host::comparedCurveCaption(other, main, true), "yellow: floor 39C, side 70, rear 83D");
    EXPECT_EQ(host::comparedCurveCaption(other, main, false), "dashed: floor 39C, side 70, rear 83D");
    other.roomHeight = -32768;
    other.listenDistance = -32768;
    other.floorEntry = "-32768";
    other.sideEntry = "-32768";
    other.rearEntry = "-32768";
    // The resolution differs too, yet the caption leaves it out: the five settings already take 78
    // characters, and a comma and a blank alone would bring it to 80.
    other.resolutionName = "SHIGH ";
    // Short of column 80, which would move the cursor on to the next row.
    EXPECT_EQ(host::comparedCurveCaption(other, main, true),
              "yellow: height -32768, listener -32768, floor -32768, side -32768, rear -32768");
}

// The graph of the first curve alone, and with the second drawn over it.
struct Graphs {
    platform::PixelScreen alone, both;
};
// The adapter must be a name findAdapterProfile knows, as its result is used unchecked. Both
// captures use the same settings and profile, so a pixel that differs between them comes from the
// second curve or its caption.
Graphs graphsOf(const char* adapter, const host::ComputedCurve& main, const host::ComputedCurve& compared) {
    const platform::AdapterProfile profile = *platform::findAdapterProfile(adapter);
    Graphs g;
    g.alone = host::captureGraphScreen(main.settings, profile);
    // The callback draws while the graph screen is up, before the capture is returned. It also
    // gets the first curve's settings, which the caption needs to tell what differs.
    g.both = host::captureGraphScreen(main.settings, profile, [&] { host::drawComparedCurve(compared, main.settings); });
    return g;
}

std::string rowText(const platform::PixelScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
        const platform::GraphTextCell& cell = screen.cell(row, column);
        text += cell.printed ? char(cell.character) : ' ';
    }
    // On a blank row the search gives npos, and adding 1 wraps it to 0, so the result is an empty
    // text.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(CurveCompare, TheSecondCurveIsYellowOverTheFirstWithItsPointsWhereKey7WouldPutThem) {
    host::RoomOptionTexts first;
    first.resolution = "SHIGH";
    const host::ComputedCurve main = curveOf(first);
    const host::ComputedCurve compared = host::computeComparedCurve(first, "floor=39C,side=70,rear=83D");
    const Graphs g = graphsOf("vga", main, compared);
    ASSERT_EQ(g.both.mode, platform::GraphMode::Ega640x350);

    // Above text row 23 every change is a yellow pixel of the curve, inside
    // the curve's clip.
    const int captionTop = 22 * g.both.cellHeight;
    size_t yellow = 0;
    for (int y = 0; y < captionTop; ++y) {
        for (int x = 0; x < g.both.width; ++x) {
            if (g.both.at(x, y) == g.alone.at(x, y)) continue;
            // A fatal check, so a wrongly coloured curve stops at its first pixel instead of
            // reporting hundreds.
            ASSERT_EQ(g.both.at(x, y), 14) << x << "," << y;
            EXPECT_LE(x, 551);
            EXPECT_GE(y, 7);
            ++yellow;
        }
    }
    EXPECT_GT(yellow, 300u);
    // Each point inside the clip, at the pixel plotCurvePoint gives it.
    for (const model::SweepPoint& p : compared.points) {
        const int x = model::curveLayoutX(p.logFrequency), y = model::curveLayoutRow(p.level_db);
        // Points above or below the clip leave no pixel to look for. The check that follows reads
        // the finished screen, not the difference, and expects yellow even where the first curve
        // was white, because the second is drawn last.
        if (y < 7 || y > 284) continue;
        EXPECT_EQ(g.both.at(x, y), 14) << p.frequency;
    }
    // The first curve's white stays wherever the second does not cross it.
    size_t white = 0;
    // Counts pixels white in both captures, so a second curve that erased or recoloured the first
    // would bring the number down.
    for (size_t i = 0; i < g.alone.pixels.size(); ++i)
        if (g.alone.pixels[i] == 15 && g.both.pixels[i] == 15) ++white;
    EXPECT_GT(white, 300u);
    EXPECT_EQ(rowText(g.both, 23), "yellow: floor 39C, side 70, rear 83D");
    EXPECT_EQ(g.both.cell(23, 1).colour, 14);
    // Nothing else of the screen's text changed.
    for (int row = 1; row <= 25; ++row)
        if (row != 23) {
            EXPECT_EQ(rowText(g.both, row), rowText(g.alone, row)) << row;
        }
}

TEST(CurveCompare, InTheTwoColourModesTheSecondCurveIsDashed) {
    host::RoomOptionTexts first;
    first.resolution = "SHIGH";
    const host::ComputedCurve main = curveOf(first);
    const host::ComputedCurve compared = host::computeComparedCurve(first, "floor=39C,side=70,rear=83D");
    for (const char* adapter : {"cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        const Graphs g = graphsOf(adapter, main, compared);
        const int captionTop = 22 * g.both.cellHeight;
        // Every pixel the second curve adds is the foreground.
        std::set<std::pair<int, int>> added;
        for (int y = 0; y < captionTop; ++y)
            for (int x = 0; x < g.both.width; ++x)
                if (g.both.at(x, y) != g.alone.at(x, y)) {
                    // With two colours the second curve can add lit pixels but has no colour of
                    // its own. Where it runs over pixels already lit, nothing differs and nothing
                    // is recorded.
                    EXPECT_EQ(g.both.at(x, y), 1) << x << "," << y;
                    added.insert({x, y});
                }
        EXPECT_GT(added.size(), 100u);
        // Solid, the curve would touch every column between its first and
        // last point; dashed, a good share of the columns has none of it.
        const int firstX = numbers::roundHalfEven(66.0f * (g.both.width == 720 ? 1.125f : 1.0f));
        const int lastX = numbers::roundHalfEven(486.0f * (g.both.width == 720 ? 1.125f : 1.0f));
        std::set<int> columns;
        for (const auto& [x, y] : added) columns.insert(x);
        size_t empty = 0;
        for (int x = firstX; x <= lastX; ++x) empty += columns.count(x) == 0 ? 1 : 0;
        // At least a fifth of the span must be empty: more than 84 columns at 640 pixels (420 /
        // 5), more than 94 at 720 (473 / 5, rounded down).
        EXPECT_GT(empty, size_t(lastX - firstX) / 5) << "no gaps in the second curve";
        EXPECT_EQ(rowText(g.both, 23), "dashed: floor 39C, side 70, rear 83D");
    }
}

// The program itself: the option, its refusal and its outputs.
class CurveCompareCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("muravel-compare-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    struct Run {
        int code;
        std::string out, err;
    };
    // The arguments go into a shell command as they stand, so a caller quotes a path itself. Every
    // call overwrites the same two output files, which is why the result holds their contents and
    // not their names.
    Run muravel(const std::string& args) {
        const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
        const int status =
            std::system(("'" + std::string(MURAVEL_BINARY) + "' curve " + args + " >" + out + " 2>" + err).c_str());
        auto read = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        };
        // A program ended by a signal has no exit code and gives -1, which no test expects.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
    }
    std::filesystem::path dir_;
};

TEST_F(CurveCompareCommand, ABadCompareTextEndsWithCode2) {
    const Run r = muravel("--compare floor39C --csv -");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("muravel curve: --compare 'floor39C': 'floor39C' has no '='"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// An unknown resolution is refused in the second curve as in the first,
// though the first curve has a step factor the menu would keep.
TEST_F(CurveCompareCommand, AnUnknownResolutionIsRefusedAsForTheFirstCurve) {
    const Run first = muravel("--resolution BOGUS --csv -");
    EXPECT_EQ(first.code, 2);
    const Run second = muravel("--compare resolution=BOGUS --csv -");
    EXPECT_EQ(second.code, 2);
    // The first run's message from "--resolution" to its end, line feed included, must follow the
    // --compare text unchanged.
    EXPECT_EQ(second.err, "muravel curve: --compare 'resolution=BOGUS': " + first.err.substr(first.err.find("--resolution")));
    EXPECT_EQ(second.out, "");
}

TEST_F(CurveCompareCommand, BothCurvesGoToTheCsvAndThePng) {
    const Run csv = muravel("--resolution LOW --compare rear=20D --csv -");
    ASSERT_EQ(csv.code, 0) << csv.err;
    const auto rows = lines(csv.out);
    // The second curve keeps the first's LOW, so there are 1 + 14 + 14 = 29 rows, and its first
    // point is row 15.
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(rows[1].rfind("main,21,", 0), 0u);
    EXPECT_EQ(rows[15].rfind("compare,21,", 0), 0u);

    const std::string png = (dir_ / "both.png").string();
    const Run picture = muravel("--resolution LOW --compare rear=20D --png '" + png + "'");
    ASSERT_EQ(picture.code, 0) << picture.err;
    EXPECT_GT(std::filesystem::file_size(png), 0u);

    // The table lists the second curve after the first.
    const Run table = muravel("--resolution LOW --compare rear=20D");
    ASSERT_EQ(table.code, 0);
    EXPECT_NE(table.out.find("\nCompared with:\nCurve for room height 108, listening distance 120, floor 33C, side "
                             "wall 45, rear wall 20D, resolution LOW (14 points)"),
              std::string::npos)
        << table.out;
}

} // namespace
