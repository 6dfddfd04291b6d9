#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/PrintOptions.h"
#include "host/cli/RoomOptions.h"
#include "model/PathTable.h"
#include "model/Sweep.h"

namespace muravel::host {

// One curve as key 7 computes it: the path table of the settings and the
// sweep at the step factor the menu would use.
struct ComputedCurve {
    shell::RoomSettings settings;
    model::PathTable table;
    float stepFactor = 0.0f;
    std::vector<model::SweepPoint> points;
};

// Refuses (SettingError) a resolution name that is none of the five: a
// command draws no curve before it, so there is no step factor to keep.
ComputedCurve computeCurve(const shell::RoomSettings& settings);

// The rows of --csv: header frequency_hz,level_db,log_frequency,layout_x,
// layout_y, then one row per point, each real in the shortest text that
// reads back as the same single-precision value.
void writeCurveCsv(std::ostream& out, const ComputedCurve& curve);
// --explain: for each path its boundary, distance, surface, path
// difference, whether it is summed, and where it first arrives half a wave
// late.
void writePathExplanation(std::ostream& out, const ComputedCurve& curve);
// Without an output option: the points as a readable table.
void writeCurveTable(std::ostream& out, const ComputedCurve& curve);

// What the curve command was asked for.
struct CurveCommandOptions {
    RoomOptionTexts room;
    std::optional<std::string> csvPath;  // "-" is standard output
    bool explain = false;
    std::optional<std::string> pngPath;  // the graph screen key 7 draws
    std::string adapterName = "vga";     // the display adapter the graph is drawn for
    PrintOptionTexts print;              // what P sends for the graph, and to which printer kind
    std::optional<std::string> compare;  // a second curve's settings: floor=39C,side=70,...
};

// Runs the command: the exit code, 0 on success, 2 for a bad setting or
// option, 1 when an output cannot be written. Messages go to err.
int runCurveCommand(const CurveCommandOptions& options, std::ostream& out, std::ostream& err);

} // namespace muravel::host
