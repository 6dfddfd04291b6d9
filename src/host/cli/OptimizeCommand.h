#pragma once
#include <chrono>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/ProgressBar.h"
#include "model/PlacementSearch.h"

namespace muravel::host {

// A surface as the --floor-surface, --side-surface and --rear-surface
// options write it: none, C or D.
std::string surfaceOptionText(model::SurfaceTreatment surface);

// What `muravel optimize` was asked for, as typed: every value is read and
// checked by the command itself, so that any bad value ends with its own
// message and exit code 2.
struct OptimizeCommandOptions {
    // The room of a search left as it is: the starting room.
    std::string roomHeight = std::to_string(model::PlacementSearch{}.roomHeight);
    std::string listenDistance = std::to_string(model::PlacementSearch{}.listenDistance);
    std::string floorSurface = surfaceOptionText(model::PlacementSearch{}.floorSurface);
    std::string sideSurface = surfaceOptionText(model::PlacementSearch{}.sideSurface);
    std::string rearSurface = surfaceOptionText(model::PlacementSearch{}.rearSurface);
    std::string floor = "20..48";
    std::string side = "12..120";
    std::string rear = "6..120";
    std::string step = "1";
    std::string resolution = "SHIGH";
    std::string band = "21..300";
    std::string metric = "stddev";
    std::optional<std::string> top;      // given: the table's length, and the CSV holds only those
    std::optional<std::string> csvPath;  // "-" is standard output
    std::optional<std::string> jobs;     // none: one thread per hardware thread
};

// A value the command cannot use; the message names the option.
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The search the options ask for, or OptionError.
model::PlacementSearch placementSearchOf(const OptimizeCommandOptions& options);
// "20..48" or a single "30": whole inches from 0 to 32767, with the step.
model::DistanceRange distanceRangeOf(std::string_view option, std::string_view text, int16_t step);
// "21..300": frequencies in Hz.
model::FrequencyBand frequencyBandOf(std::string_view option, std::string_view text);

// The best placements as an aligned table: rank, the three distances, the
// score, the lowest and highest level and their frequencies.
void writeBestTable(std::ostream& out, const model::PlacementSearch& search, const model::SearchResult& result);
// The CSV's first line: floor_in, side_in, rear_in, the score named after
// the metric (stddev_db, range_db or notch_db), lowest_db, lowest_hz,
// highest_db, highest_hz.
std::string placementCsvHeader(const model::PlacementSearch& search);
// Appends the CSV line of the placement at grid position index. Reals in the
// shortest text that reads back as the same single-precision value.
void appendPlacementCsv(std::string& text, const model::PlacementSearch& search, const model::SweepGrid& band,
                        int64_t index, const model::BandSpread& spread);

// Runs the command: 0 on success, 2 for a bad option, 1 when an output
// cannot be written. Messages go to err; with progressOnErr (standard error
// is a terminal) a search that lasts beyond a second shows a progress bar.
int runOptimizeCommand(const OptimizeCommandOptions& options, std::ostream& out, std::ostream& err,
                       bool progressOnErr);

} // namespace muravel::host
