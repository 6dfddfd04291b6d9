#pragma once
#include <string>
#include <vector>

namespace muravel::plot {

// The numbers along the axes, as plain values.

// The 1-2-5 values of a log axis from lo to hi, both included: 1, 2 and 5
// times each power of ten that lie in the range (20, 50, 100, 200, ...).
std::vector<double> logTicks125(double lo, double hi);

// The minor marks of a log axis: every whole multiple 1 to 9 of a power of
// ten in the range that is not a 1-2-5 value.
std::vector<double> logMinorTicks(double lo, double hi);

// A level axis that holds every value from lowest to highest: the ends
// rounded out to the step (5 dB, or 10 and 20 dB for wide ranges so that
// about a dozen lines or fewer are drawn), at least one step apart.
struct LinearAxis {
    double lo = 0.0, hi = 0.0, step = 5.0;
    std::vector<double> ticks() const;
};
LinearAxis levelAxis(double lowest, double highest);

// A frequency as its tick label: whole hertz where it is one (20, 300,
// 1000), else up to four significant figures (31.5, 293.4).
std::string frequencyLabel(double hz);
// A level as its tick label: "-10", "0", "+5".
std::string levelLabel(double db);

} // namespace muravel::plot
