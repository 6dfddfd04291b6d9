// place --subs end to end: the settings chosen give, drawn by `muravel room`
// with those --sub options, the score printed, to the bit; the same result
// for any --jobs; bad values refused before any work.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/ProgramRun.h"
#include "room/PlacementScore.h"

using namespace muravel;

namespace {

// A small room at a low order, a fixed pair and a sofa of three.
const std::string kPlace = "place --size 4.2,5.4,2.5 --absorption 0.2 --order 6 --points-per-octave 12 "
                           "--front 0.6 --apart 2 --height 0.9 --seat-front 3.2 --seat-offsets=-0.6,0.6 "
                           "--angle 0..180 --subs 2 --crossover 80 --sub-rolloff 24";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) result.push_back(field);
    return result;
}

// The CSV's rows as name -> text, by its header.
std::vector<std::map<std::string, std::string>> rowsOf(const std::string& csv) {
    const std::vector<std::string> lines = linesOf(csv);
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty()) return rows;
    const std::vector<std::string> names = fieldsOf(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = fieldsOf(lines[i]);
        std::map<std::string, std::string> row;
        for (size_t k = 0; k < names.size() && k < cells.size(); ++k) row[names[k]] = cells[k];
        rows.push_back(row);
    }
    return rows;
}

// The seats score of `muravel room ... --csv -`'s levels.
double seatsScoreOfRoom(const std::string& roomWords) {
    const CommandRun r = runProgram(roomWords + " --csv -");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::map<int, std::vector<double>> bySeat;
    for (const auto& row : rowsOf(r.output)) bySeat[std::stoi(row.at("seat"))].push_back(std::stod(row.at("level_db")));
    std::vector<double> level;
    for (const auto& [seat, levels] : bySeat) level.insert(level.end(), levels.begin(), levels.end());
    EXPECT_EQ(bySeat.size(), 3u);
    std::vector<room::SeatExtremes> extremes(bySeat.size());
    return room::placementScore(level.data(), bySeat.size(), level.size() / bySeat.size(), room::PlaceMetric::Seats,
                                extremes.data());
}

// The words of the line that starts with `lead`, after it, less the --plot.
std::string commandAfter(const std::string& text, const std::string& lead) {
    for (const std::string& line : linesOf(text))
        if (line.rfind(lead, 0) == 0) {
            std::string words = line.substr(lead.size());
            EXPECT_EQ(words.rfind("muravel room ", 0), 0u) << words;
            words = words.substr(std::string("muravel ").size());
            return words.substr(0, words.find(" --plot "));
        }
    ADD_FAILURE() << "no line " << lead << " in " << text;
    return "";
}

} // namespace

TEST(PlaceSubs, TheSettingsChosenScoreInTheRoomAsPrinted) {
    const CommandRun csv = runProgram(kPlace + " --top 3 --csv -");
    ASSERT_EQ(csv.exitCode, 0) << csv.output;
    const auto rows = rowsOf(csv.output);
    ASSERT_EQ(rows.size(), 3u);
    const CommandRun table = runProgram(kPlace + " --top 3");
    ASSERT_EQ(table.exitCode, 0) << table.output;
    // The best as set and the same subwoofers plain, each drawn by room: its
    // levels give the score the search printed, to the last bit.
    const double after = seatsScoreOfRoom(commandAfter(table.output, "The best, as set: "));
    EXPECT_EQ(after, std::stod(rows[0].at("score")));
    const double before = seatsScoreOfRoom(commandAfter(table.output, "The same subwoofers at 0 dB, 0 ms, normal polarity: "));
    EXPECT_EQ(before, std::stod(rows[0].at("score_before")));
    EXPECT_LT(after, before);
    // Ranked best first, each setting in its range.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(std::stod(rows[i - 1].at("score")), std::stod(rows[i].at("score")));
        }
        for (const char* sub : {"sub1", "sub2"}) {
            const double gain = std::stod(rows[i].at(std::string(sub) + "_gain_db"));
            const double delay = std::stod(rows[i].at(std::string(sub) + "_delay_ms"));
            EXPECT_GE(gain, -10.0);
            EXPECT_LE(gain, 6.0);
            EXPECT_GE(delay, 0.0);
            EXPECT_LE(delay, 20.0);
        }
        EXPECT_EQ(rows[i].at("sub1_invert"), "0");
        EXPECT_EQ(rows[i].at("front"), "0.6");
    }
}

TEST(PlaceSubs, TheSameResultForAnyNumberOfJobs) {
    const CommandRun one = runProgram(kPlace + " --jobs 1 --csv -");
    const CommandRun many = runProgram(kPlace + " --jobs 7 --csv -");
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(many.exitCode, 0) << many.output;
    // Every combination of 2 of the 8 positions, in their order.
    EXPECT_EQ(rowsOf(one.output).size(), 28u);
    EXPECT_EQ(one.output, many.output);
}

TEST(PlaceSubs, BadValuesEndWithTheirMessageAndCode2) {
    const std::string pair = "place --size 4.2,5.4,2.5 --order 6 --front 0.6 --apart 2 --height 0.9 "
                             "--seat-front 3.2 --angle 0..180 ";
    const struct {
        std::string words, message;
    } cases[] = {
        {"--subs 0", "--subs '0': give a whole number of subwoofers from 1 to 4"},
        {"--subs 5", "--subs '5': give a whole number of subwoofers from 1 to 4"},
        {"--subs two", "--subs 'two'"},
        {"--subs 2 --sub-positions walls", "--sub-positions 'walls': choose corners, midwalls, both or grid"},
        {"--subs 2 --sub-band 20", "--sub-band '20': give LO..HI in hertz"},
        {"--subs 2 --sub-band 120..20", "--sub-band '120..20': the band holds"},
        {"--subs 2 --sub-height 3", "--sub-height '3': the subwoofers' drivers must stand above the floor"},
        {"--subs 4 --sub-positions grid --step 0.05", "combinations of 4 of"},
        {"--subs 2 --sub-positions grid --step 0.05 --seat-offsets=-0.5,0.5 --points-per-octave 48",
         "more than the 2e+11 one search may"},
        {"--crossover 80", "--crossover sets the subwoofers' filters: it goes with --subs N"},
        {"--sub-rolloff 30", "--sub-rolloff sets the subwoofers' filters"},
        {"--subs 2 --crossover 0", "--crossover"},
    };
    for (const auto& c : cases) {
        const CommandRun r = runProgram(pair + c.words);
        EXPECT_EQ(r.exitCode, 2) << c.words << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.words << ": " << r.output;
        EXPECT_EQ(r.output.find("Best "), std::string::npos) << c.words << ": refused after the search";
    }
}
