#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace muravel::room {

// How evenly a placement plays the band at its seats; lower is better.
enum class PlaceMetric : uint8_t {
    StdDev,  // the mean over the seats of each seat's standard deviation of the level
    Spread,  // the mean over the frequencies of the standard deviation across the seats
    Range,   // the mean over the seats of each seat's highest level minus its lowest
    Notch,   // the mean over the seats of each seat's deepest dip below its mean level
    // Spread plus StdDev: every seat alike and each one flat, the score the
    // subwoofers' settings are chosen by.
    Seats,
};
// "stddev", "spread", "range", "notch", "seats".
std::string_view placeMetricName(PlaceMetric metric);
// The metric of a name as placeMetricName gives it; false for any other text.
bool placeMetricOf(std::string_view name, PlaceMetric& metric);
// "stddev, spread, range, notch or seats".
std::string_view placeMetricNames();

// A seat's lowest and highest level over the band and where they are: indices
// into the band's frequencies, the first one where a level occurs twice.
struct SeatExtremes {
    double lowest_db = 0.0;
    double highest_db = 0.0;
    uint32_t lowestPoint = 0;
    uint32_t highestPoint = 0;
};

// The score of the levels of seats seats at frequencies frequencies (both at
// least 1), seat by seat: level_db[seat * frequencies + k]. Every standard
// deviation is of the population (divided by the count), worked out about the
// mean in two passes. Writes each seat's extremes to extremes[seat].
double placementScore(const double* level_db, size_t seats, size_t frequencies, PlaceMetric metric,
                      SeatExtremes* extremes);

} // namespace muravel::room
