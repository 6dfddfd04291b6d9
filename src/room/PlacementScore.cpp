/*
 * Reduces a table of levels, one row of frequencies per seat, to one number that ranks a
 * placement. One pass along the rows records each seat's extremes and sums its share of the
 * metric; a second pass down the columns runs only for metrics that compare seats.
 */
#include "room/PlacementScore.h"

#include <cmath>
#include <iterator>

namespace muravel::room {

namespace {

// Indexed by the enum's value in both directions, so the order here must stay that of PlaceMetric.
constexpr std::string_view kNames[] = {"stddev", "spread", "range", "notch", "seats"};

// The mean and the population standard deviation of count values stride apart.
void meanAndDeviation(const double* value, size_t count, size_t stride, double& mean, double& deviation) {
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) sum += value[i * stride];
    mean = sum / double(count);
    double squares = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double d = value[i * stride] - mean;
        squares += d * d;
    }
    deviation = std::sqrt(squares / double(count));
}

} // namespace

std::string_view placeMetricName(PlaceMetric metric) { return kNames[size_t(metric)]; }

bool placeMetricOf(std::string_view name, PlaceMetric& metric) {
    for (size_t i = 0; i < std::size(kNames); ++i) {
        if (kNames[i] == name) {
            metric = PlaceMetric(i);
            return true;
        }
    }
    return false;
}

std::string_view placeMetricNames() { return "stddev, spread, range, notch or seats"; }

double placementScore(const double* level_db, size_t seats, size_t frequencies, PlaceMetric metric,
                      SeatExtremes* extremes) {
    double total = 0.0;
    for (size_t seat = 0; seat < seats; ++seat) {
        const double* level = level_db + seat * frequencies;
        SeatExtremes& e = extremes[seat];
        e = {level[0], level[0], 0, 0};
        for (size_t k = 1; k < frequencies; ++k) {
            // Strict comparisons keep the first index when a level recurs.
            if (level[k] < e.lowest_db) e.lowest_db = level[k], e.lowestPoint = uint32_t(k);
            if (level[k] > e.highest_db) e.highest_db = level[k], e.highestPoint = uint32_t(k);
        }
        double mean = 0.0, deviation = 0.0;
        meanAndDeviation(level, frequencies, 1, mean, deviation);
        switch (metric) {
        case PlaceMetric::StdDev:
        case PlaceMetric::Seats: total += deviation; break;
        case PlaceMetric::Range: total += e.highest_db - e.lowest_db; break;
        // Levels 80, 80 and 74 have mean 78, so this seat adds 4.
        case PlaceMetric::Notch: total += mean - e.lowest_db; break;
        case PlaceMetric::Spread: break;
        }
    }
    // Only Spread and Seats need the column pass; for the others the mean over the seats is
    // already the score.
    if (metric != PlaceMetric::Spread && metric != PlaceMetric::Seats) return total / double(seats);
    double across = 0.0;
    for (size_t k = 0; k < frequencies; ++k) {
        double mean = 0.0, deviation = 0.0;
        // Starting at k with a stride of one row walks a column: with 3 frequencies, k = 1 reads
        // entries 1, 4, 7.
        meanAndDeviation(level_db + k, seats, frequencies, mean, deviation);
        across += deviation;
    }
    across /= double(frequencies);
    return metric == PlaceMetric::Spread ? across : across + total / double(seats);
}

} // namespace muravel::room
