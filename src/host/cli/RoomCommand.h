#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/PlotOptions.h"
#include "host/cli/PrintOptions.h"
#include "room/RoomSetupReader.h"
#include "room/ImageOrder.h"
#include "room/RoomResponse.h"

namespace CLI {
class App;
}

namespace muravel::host {

// What `muravel room` was asked for.
struct RoomCommandOptions {
    room::RoomSetupTexts room;
    std::optional<std::string> roomFile;  // read first; the command line wins
    std::optional<std::string> savePath;  // every setting, as a room file
    std::optional<std::string> csvPath;   // "-" is standard output
    std::optional<std::string> pngPath;
    PrintOptionTexts print;
    std::string adapterName = "vga";
    bool show = false;
    bool explain = false;
    std::optional<std::string> jobs;  // none: one thread per hardware thread
    // A second room to draw over the first: NAME=VALUE, NAME pair, speaker or
    // seat, each as its option takes it; the speakers or the seats given
    // replace the first room's, the rest stays.
    std::vector<std::string> compare;
    PlotOptionTexts plot;                    // --plot, --plot-size, --smooth, --modes
    std::optional<std::string> planPath;     // the room from above and from behind
    std::optional<std::string> seatMapPath;  // every seat position scored: a picture or .csv
    std::optional<std::string> mapStep;      // between the map's positions, default 0.1 m
    std::optional<std::string> minWall;      // the map's positions this far from the walls, default 0.2 m
    std::string metric = "stddev";           // the map's score
};

// --csv: frequency_hz,seat,level_db, one row per frequency and seat (seats
// numbered from 1 in the order given), reals in the shortest text that reads
// back as the same double.
// With smoothing the level column says so: level_db_smoothed_1/6_octave.
void writeRoomCsv(std::ostream& out, const room::RoomResponse& response, int smoothing = 0);
// Without an output option: the levels as a table, a column per seat.
void writeRoomTable(std::ostream& out, const room::RoomSpec& spec, const room::RoomResponse& response,
                    int smoothing = 0, const std::optional<room::OrderChoice>& choice = std::nullopt);
// --explain: the room's modes in the band, axial, tangential and oblique, the
// sources and their settings, and
// for each seat the strongest reflections of order 1 and 2 from each speaker,
// with their path difference and first cancellation; lengths in the unit.
void writeRoomExplanation(std::ostream& out, const room::RoomSpec& spec,
                          room::LengthUnit unit = room::LengthUnit::Metre,
                          const std::optional<room::OrderChoice>& choice = std::nullopt);

// "2 speakers and 1 subwoofer": the sources of a heading.
std::string sourcesText(const room::RoomSpec& spec);
// The sources' settings in a short line, for a picture: "2 speakers and 1
// subwoofer crossed at 80 Hz, sub 1 -3 dB 2 ms inverted" (the roll-offs are
// left to --explain).
std::string sourceSettingsText(const room::RoomSetup& setup, const room::RoomSpec& spec);
// The sources of --explain: each speaker and subwoofer, where it stands and
// its gain, delay, polarity, crossover and roll-off.
void writeSourceList(std::ostream& out, const room::RoomSpec& spec, room::LengthUnit unit);

// "image order 120 (automatic)", "image order 40", "image order 300 (the
// limit, not converged)": the order of a heading.
std::string orderHeading(const room::RoomSpec& spec, const std::optional<room::OrderChoice>& choice);

// The command's options on `command`, read into `options` when it parses:
// the command line's and the page engine's pictures read the same.
void addRoomOptions(CLI::App& command, RoomCommandOptions& options);

// Runs the command: 0 on success, 2 for a setting refused, 1 when an output
// cannot be written. Messages go to err.
int runRoomCommand(const RoomCommandOptions& options, std::ostream& out, std::ostream& err);

} // namespace muravel::host
