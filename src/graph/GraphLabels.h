#pragma once
#include <cstdint>
#include <string>

namespace muravel::graph {

// What the legend shows of the settings a curve was computed for: three of
// the numbers, and the floor, side and rear as they were typed.
struct LegendValues {
    int16_t roomHeight = 0;
    int16_t listenDistance = 0;
    int16_t floorDistance = 0;
    std::string floorEntry;
    std::string sideEntry;
    std::string rearEntry;
};

// The text of the graph screen, in the groups the graph screen writes
// between its drawing steps. Each writes at fixed rows and columns of the
// 80 by 25 grid in the current text colour.

// An integer as the labels and legend print it: a blank (or the minus sign),
// the digits, and one blank after them: " 108 ", "-25 ".
std::string labelNumber(int value);

// Row 22 under the plot: 20, 50, 100 and 1K under their grid lines.
void writeFrequencyLabels();
// Rows 3 to 19 left of the plot: 15 down to -25 in steps of 5.
void writeLevelLabels();
// The caption in the plot area and the key hint on row 24.
void writeCaptionAndKeyHint();
// The legend's headings in the strip right of the plot.
void writeLegendHeadings();
// The settings the curve was computed for, under their headings.
void writeLegendValues(const LegendValues& settings);

} // namespace muravel::graph
