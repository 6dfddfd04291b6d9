#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "room/PlacementScore.h"

using namespace muravel::room;

namespace {

double scoreOf(const std::vector<std::vector<double>>& seats, PlaceMetric metric,
               std::vector<SeatExtremes>* extremes = nullptr) {
    std::vector<double> level;
    for (const auto& seat : seats) level.insert(level.end(), seat.begin(), seat.end());
    std::vector<SeatExtremes> e(seats.size());
    const double score = placementScore(level.data(), seats.size(), seats.front().size(), metric, e.data());
    if (extremes) *extremes = e;
    return score;
}

} // namespace

TEST(PlacementScore, WorkedValues) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> seats;
        PlaceMetric metric;
        double score;
    };
    const Case cases[] = {
        // One seat: the population deviation of 1 and 3 is 1, not sqrt(2).
        {"stddev, one seat", {{1.0, 3.0}}, PlaceMetric::StdDev, 1.0},
        {"stddev, mean of seats", {{1.0, 3.0}, {5.0, 5.0}}, PlaceMetric::StdDev, 0.5},
        // The same shape 10 dB apart: even at each seat, far apart across them.
        {"stddev of shifted seats", {{0.0, 2.0}, {10.0, 12.0}}, PlaceMetric::StdDev, 1.0},
        {"spread of shifted seats", {{0.0, 2.0}, {10.0, 12.0}}, PlaceMetric::Spread, 5.0},
        {"spread of identical seats", {{0.0, 7.0, -3.0}, {0.0, 7.0, -3.0}}, PlaceMetric::Spread, 0.0},
        {"spread, one frequency apart", {{0.0, 0.0}, {0.0, 4.0}}, PlaceMetric::Spread, 1.0},
        {"range", {{0.0, 4.0, 2.0}, {1.0, 1.0, 1.0}}, PlaceMetric::Range, 2.0},
        {"notch", {{0.0, 4.0, 2.0}, {3.0, 0.0, 3.0}}, PlaceMetric::Notch, 2.0},
        // Seats adds the two: spread 5 plus each seat's deviation 1.
        {"seats of shifted seats", {{0.0, 2.0}, {10.0, 12.0}}, PlaceMetric::Seats, 6.0},
        {"seats of identical flat seats", {{3.0, 3.0, 3.0}, {3.0, 3.0, 3.0}}, PlaceMetric::Seats, 0.0},
        // Seat 1 deviates by 1, seat 2 by 0: 0.5; across: 0.5 at both frequencies.
        {"seats, one seat flat", {{1.0, 3.0}, {2.0, 2.0}}, PlaceMetric::Seats, 1.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(scoreOf(c.seats, c.metric), c.score) << c.what;
}

TEST(PlacementScore, EachSeatsExtremesAtTheirFirstFrequency) {
    std::vector<SeatExtremes> e;
    scoreOf({{3.0, -1.0, 5.0, -1.0, 5.0}, {2.0, 2.0, 2.0, 2.0, 2.0}}, PlaceMetric::StdDev, &e);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].lowest_db, -1.0);
    EXPECT_EQ(e[0].lowestPoint, 1u);
    EXPECT_EQ(e[0].highest_db, 5.0);
    EXPECT_EQ(e[0].highestPoint, 2u);
    EXPECT_EQ(e[1].lowestPoint, 0u);
    EXPECT_EQ(e[1].highestPoint, 0u);
}

TEST(PlacementScore, AFullCancellationGivesNoNumber) {
    // A seat where the pressure vanishes has a level of minus infinity; the
    // search ranks such a score after every number.
    EXPECT_TRUE(std::isnan(scoreOf({{-INFINITY, 0.0}}, PlaceMetric::StdDev)));
}

TEST(PlacementScore, NamesReadBack) {
    for (PlaceMetric m : {PlaceMetric::StdDev, PlaceMetric::Spread, PlaceMetric::Range, PlaceMetric::Notch}) {
        PlaceMetric read = PlaceMetric::StdDev;
        ASSERT_TRUE(placeMetricOf(placeMetricName(m), read));
        EXPECT_EQ(read, m);
    }
    PlaceMetric read;
    EXPECT_FALSE(placeMetricOf("Stddev", read));
    EXPECT_FALSE(placeMetricOf("", read));
}
