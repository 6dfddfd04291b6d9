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
    std::string metric = "stddev";
    std::optional<std::string> top;      // given: the table's length, and the CSV holds only those
    std::optional<std::string> csvPath;  // "-" is standard output
    std::optional<std::string> jobs;     // none: one thread per hardware thread
    PlotOptionTexts plot;                // --plot of the best, --plot-size, --smooth, --modes
    std::optional<std::string> start;    // FRONT,APART,HEIGHT,SEAT_FRONT drawn beside the best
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
};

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
// front,apart,height,seat_front in the user's unit, score, then for each seat
// N seatN_lowest_db,seatN_lowest_hz,seatN_highest_db,seatN_highest_hz.
void writePlaceCsvHeader(std::ostream& out, const PlaceSetup& setup);
void writePlaceCsvRow(std::ostream& out, const PlaceSetup& setup, const room::ScoredPlacement& placement);

// Runs the command: 0 on success, 2 for a bad option, 1 when an output cannot
// be written. Messages go to err; with progressOnErr (standard error is a
// terminal) a search that lasts beyond a second shows a progress bar.
int runPlaceCommand(const PlaceCommandOptions& options, std::ostream& out, std::ostream& err, bool progressOnErr);

} // namespace muravel::host
