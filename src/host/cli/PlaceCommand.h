#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/PlotOptions.h"
#include "room/RoomSetupReader.h"
#include "room/ImageOrder.h"
#include "room/PlacementGrid.h"
#include "room/RoomSearch.h"
#include "room/RoomSetup.h"
#include "room/SubPositions.h"

namespace muravel::host {

// What `muravel place` was asked for, as typed: the command reads and checks
// every value itself, so that a bad one ends with its own message and exit
// code 2.
struct PlaceCommandOptions {
    // The room as `muravel room` takes it; its speakers and seats are the
    // search's to place, so none are given here.
    room::RoomSetupTexts room;
    std::optional<std::string> roomFile;
    std::optional<std::string> front, apart, height, seatFront;  // LO..HI or one length
    std::optional<std::string> seatHeight;                       // default 1 m
    std::optional<std::string> seatOffsets;                      // D1,D2,...
    std::optional<std::string> sideLeft, sideRight;  // each speaker to its side wall, in place of apart
    std::optional<std::string> seatAcross;  // the main seat from the left wall, LO..HI; none: the centre line
    std::optional<std::string> step;                             // default 0.05 m
    std::optional<std::string> minWall;                          // default 0.2 m
    std::string angle = "50..70";
    std::optional<std::string> metric;  // none: stddev, or seats with --subs
    std::optional<std::string> top;      // given: the table's length, and the CSV holds only those
    std::optional<std::string> csvPath;  // "-" is standard output
    std::optional<std::string> jobs;     // none: one thread per hardware thread
    PlotOptionTexts plot;                // --plot of the best, --plot-size, --smooth, --modes
    std::optional<std::string> start;    // FRONT,APART,HEIGHT,SEAT_FRONT drawn beside the best
    // The subwoofers placed and set for the best placement: how many (1 to
    // 4), where they may go, their drivers' height and the band they are
    // scored over. The room's --crossover, --mains-rolloff and --sub-rolloff
    // are in `room` and are used with them only.
    std::optional<std::string> subs;
    std::string subPositions = "both";
    std::optional<std::string> subHeight;  // default 0.3 m
    std::string subBand = "20..120";
};

// What the subwoofer search was asked for, checked: everything but the pair.
struct PlaceSubs {
    size_t count = 0;
    room::SubLayout layout = room::SubLayout::Both;
    double height = 0.0;  // in the search's unit
    std::vector<room::Point> positions;  // the candidates, metres
    double bandLow_hz = 0.0, bandHigh_hz = 0.0;
    std::vector<double> frequencies_hz;
    // The room as given with its filters (crossover, roll-offs), no speaker,
    // subwoofer or seat: the pair and the seats of the best placement are
    // added to it.
    room::RoomSetup room;
};

// A search ready to run: the grid in the user's unit, the room it is in.
struct PlaceSetup {
    room::PlacementGrid grid;
    room::LengthUnit unit = room::LengthUnit::Metre;
    room::RoomSpec spec;  // speakers and seats of the grid's first placement
    room::PlaceMetric metric = room::PlaceMetric::StdDev;
    double bandLow_hz = room::kDefaultBandLow_hz, bandHigh_hz = room::kDefaultBandHigh_hz;  // as asked
    bool automaticOrder = false;  // spec.order is settled by settlePlaceOrder
    int64_t kept = 0;             // the placements the rules keep
    std::optional<room::OrderChoice> choice;
    double step = 0.0;               // --step, in the search's unit
    std::optional<PlaceSubs> subs;   // with --subs
    // Without --subs, the room file held subwoofers or their filters, which
    // the search leaves out: the command lines it prints leave them out too.
    bool fileSubsLeftOut = false;
};

// `muravel room`'s options for the room as the search was given them, the
// automatic order as the number it came to (so the room drawn is the one
// scored): " --size ... --order N ...", each word as the shell reads it back.
std::string placeRoomOptionsOf(const PlaceCommandOptions& options, const PlaceSetup& setup);
// The placement's pair (or its two speakers) and seats as NAME VALUE words,
// exact: " --pair F,A,H --seat x,y,z ..." with the prefix "--" and the
// separator " ".
std::string placementWordsOf(const PlaceSetup& setup, const room::PairPlacement& placement, std::string_view prefix,
                             std::string_view separator);
// A word of a command line as the shell reads it back.
std::string shellWord(std::string_view text);

// The automatic order of the search's room, when it asks for one: the
// highest chosen for the first, the middle and the last placement the rules
// keep (each one's pair and seats), into setup.spec.order and setup.choice.
// Refuses (RoomSettingError) a search beyond room::kMostTerms at the order.
void settlePlaceOrder(PlaceSetup& setup, unsigned jobs);

// Refuses (RoomSettingError) a search of the kept placements at spec.order
// that would take more than room::kMostTerms terms.
void checkSearchTerms(const PlaceSetup& setup);

// The search the options ask for; room::RoomSettingError with a message naming the
// option for anything it cannot search.
PlaceSetup placeSetupOf(const PlaceCommandOptions& options);

// The best placements as a table (rank, the four lengths, the angle, the
// score, each seat's lowest and highest level and their frequencies), what was
// left out, the ranges the best lies at the end of, and the command lines
// that draw it.
void writePlaceTable(std::ostream& out, const PlaceCommandOptions& options, const PlaceSetup& setup,
                     const room::SearchSummary& summary);
// The placement's columns of a CSV: front,apart,height,seat_front (or
// front,side_left,side_right,...), then seat_across with --seat-across; and
// the cells of the placement at the grid's index, in the user's unit.
std::string placementCsvHeading(const PlaceSetup& setup);
std::string placementCsvCells(const PlaceSetup& setup, int64_t index);
// front,apart,height,seat_front in the user's unit, score, then for each seat
// N seatN_lowest_db,seatN_lowest_hz,seatN_highest_db,seatN_highest_hz.
void writePlaceCsvHeader(std::ostream& out, const PlaceSetup& setup);
void writePlaceCsvRow(std::ostream& out, const PlaceSetup& setup, const room::ScoredPlacement& placement);

// Runs the command: 0 on success, 2 for a bad option, 1 when an output cannot
// be written. Messages go to err; with progressOnErr (standard error is a
// terminal) a search that lasts beyond a second shows a progress bar.
int runPlaceCommand(const PlaceCommandOptions& options, std::ostream& out, std::ostream& err, bool progressOnErr);

} // namespace muravel::host
