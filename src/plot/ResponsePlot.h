#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "plot/Drawing.h"

namespace muravel::plot {

// A plot of levels over frequency: what it shows, as plain values.
struct PlotCurve {
    std::string label;  // the legend's text
    std::vector<double> frequency_hz;
    std::vector<double> level_db;  // one per frequency; a value that is not finite breaks the line
    size_t colour = 0;             // of seriesColour
    bool dashed = false;
};

// A room mode's faint mark, with its label ("L1 26.8").
struct ModeMark {
    double frequency_hz = 0.0;
    std::string label;
};

struct ResponsePlot {
    std::string title;     // the room's size and order
    std::string subtitle;  // the smoothing, or empty
    double bandLow_hz = 20.0, bandHigh_hz = 300.0;
    std::string levelTitle = "Level (dB; 0 dB is one speaker's free field at 1 m)";
    std::vector<PlotCurve> curves;
    std::vector<ModeMark> modes;
};

// Where a plot's parts go on a canvas width x height: the frame, its axes
// and what maps data to the canvas. The frequency axis is logarithmic and
// spans exactly the band; the level axis holds every finite level plotted.
struct PlotFrame {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;  // canvas units
    double lowHz = 0.0, highHz = 0.0;
    double lowDb = 0.0, highDb = 0.0, stepDb = 5.0;

    double xOf(double hz) const;
    double yOf(double db) const;
};

// The plot's frame for a canvas of that size; measure gives text widths.
PlotFrame responseFrame(const ResponsePlot& plot, double width, double height, TextWidth measure);

// The whole picture: title, frame, 1-2-5 ticks labelled in hertz, 5 dB lines
// labelled in dB, the modes, the curves, and the legend right of the frame
// (under it on a canvas narrower than a phone's screen in landscape, where the
// title also breaks into lines to fit).
Drawing layoutResponsePlot(const ResponsePlot& plot, double width, double height,
                           TextWidth measure = textWidthEstimate);

} // namespace muravel::plot
