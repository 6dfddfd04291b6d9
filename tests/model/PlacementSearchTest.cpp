#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/PlacementSearch.h"

using namespace muravel;
using model::SpreadMetric;
using model::SurfaceTreatment;

namespace {

// A grid small enough to sweep placement by placement here.
model::PlacementSearch smallSearch() {
    model::PlacementSearch s;
    s.floor = {24, 40, 8};   // 24, 32, 40
    s.side = {30, 60, 10};   // 30, 40, 50, 60
    s.rear = {10, 50, 20};   // 10, 30, 50
    s.stepFactor = 1.07f;    // HIGH
    s.band = {21.0f, 300.0f};
    return s;
}

// The score written out the plain way, from the whole sweep the curve
// display draws, keeping only the points inside the band.
struct HandScore {
    double score;
    float lowest, highest;
};
HandScore scoreOfCurve(const std::vector<model::SweepPoint>& points, model::FrequencyBand band, SpreadMetric metric) {
    std::vector<float> level;
    for (const auto& p : points)
        if (p.frequency >= band.low_hz && p.frequency <= band.high_hz) level.push_back(p.levelDb);
    double mean = 0.0;
    for (float l : level) mean += l;
    mean /= double(level.size());
    float lowest = level[0], highest = level[0];
    double squares = 0.0;
    for (float l : level) {
        lowest = std::min(lowest, l);
        highest = std::max(highest, l);
        squares += (l - mean) * (l - mean);
    }
    switch (metric) {
    case SpreadMetric::StdDev: return {std::sqrt(squares / double(level.size())), lowest, highest};
    case SpreadMetric::Range: return {double(highest - lowest), lowest, highest};
    case SpreadMetric::Notch: return {mean - lowest, lowest, highest};
    }
    return {};
}

std::string entry(int distance, const char* letter) { return std::to_string(distance) + letter; }

TEST(PlacementSearch, TheBestOfASmallGridIsTheOneABruteForceSweepFinds) {
    struct Case {
        const char* what;
        int16_t roomHeight;
        SurfaceTreatment floor, side, rear;
        const char *floorLetter, *sideLetter, *rearLetter;
    } cases[] = {
        {"starting surfaces", 108, SurfaceTreatment::Carpeted, SurfaceTreatment::Hard, SurfaceTreatment::Draped, "C", "",
         "D"},
        {"sloped ceiling, all hard", 0, SurfaceTreatment::Hard, SurfaceTreatment::Hard, SurfaceTreatment::Hard, "", "",
         ""},
        {"draped floor, carpeted walls", 96, SurfaceTreatment::Draped, SurfaceTreatment::Carpeted,
         SurfaceTreatment::Carpeted, "D", "C", "C"},
    };
    for (const Case& c : cases) {
        for (SpreadMetric metric : {SpreadMetric::StdDev, SpreadMetric::Range, SpreadMetric::Notch}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::string(model::metricName(metric)));
            model::PlacementSearch search = smallSearch();
            search.roomHeight = c.roomHeight;
            search.floorSurface = c.floor;
            search.sideSurface = c.side;
            search.rearSurface = c.rear;
            search.metric = metric;
            ASSERT_EQ(model::searchProblem(search), "");

            double bestScore = std::numeric_limits<double>::infinity();
            model::Placement best;
            for (int floor = 24; floor <= 40; floor += 8) {
                for (int side = 30; side <= 60; side += 10) {
                    for (int rear = 10; rear <= 50; rear += 20) {
                        shell::RoomSettings s;
                        s.roomHeight = c.roomHeight;
                        s.floorDistance = int16_t(floor);
                        s.floorEntry = entry(floor, c.floorLetter);
                        s.sideDistance = int16_t(side);
                        s.sideEntry = entry(side, c.sideLetter);
                        s.rearDistance = int16_t(rear);
                        s.rearEntry = entry(rear, c.rearLetter);
                        const HandScore score =
                            scoreOfCurve(model::sweepPoints(model::computePathTable(s), 1.07f), search.band, metric);
                        if (score.score < bestScore) {
                            bestScore = score.score;
                            best = {int16_t(floor), int16_t(side), int16_t(rear)};
                        }
                    }
                }
            }

            const model::SearchResult result = model::searchPlacements(search, 2);
            ASSERT_EQ(result.spreads.size(), 36u);
            const std::vector<int64_t> top = model::bestPlacements(result, 1);
            ASSERT_EQ(top.size(), 1u);
            const model::Placement found = model::placementAt(search, top[0]);
            EXPECT_EQ(found.floor_in, best.floor_in);
            EXPECT_EQ(found.side_in, best.side_in);
            EXPECT_EQ(found.rear_in, best.rear_in);
            EXPECT_NEAR(result.spreads[size_t(top[0])].score_db, bestScore, 1e-5);
        }
    }
}

TEST(PlacementSearch, EveryPlacementHasTheLevelsOfTheCurveDisplaysSweep) {
    // The range metric is the difference of two of the levels, so equal
    // extremes show the search computed exactly the displayed levels.
    model::PlacementSearch search = smallSearch();
    search.metric = SpreadMetric::Range;
    const model::SearchResult result = model::searchPlacements(search, 3);
    shell::RoomSettings s;
    for (int64_t i = 0; i < model::placementCount(search); ++i) {
        model::placementSettings(search, model::placementAt(search, i), s);
        const HandScore hand = scoreOfCurve(model::sweepPoints(model::computePathTable(s), 1.07f), search.band,
                                            SpreadMetric::Range);
        const model::BandSpread& spread = result.spreads[size_t(i)];
        EXPECT_EQ(spread.lowest_db, hand.lowest) << i;
        EXPECT_EQ(spread.highest_db, hand.highest) << i;
        EXPECT_EQ(spread.score_db, float(hand.score)) << i;
    }
}

TEST(PlacementSearch, ThePlacementsSettingsAreTheMenusWithTheSurfaceLetters) {
    model::PlacementSearch search;  // the starting room and surfaces
    search.floor = {33, 33, 1};
    search.side = {45, 45, 1};
    search.rear = {55, 55, 1};
    shell::RoomSettings s;
    s.floorEntry = "something longer than the field";
    model::placementSettings(search, model::placementAt(search, 0), s);
    EXPECT_EQ(s.floorEntry, "33C");
    EXPECT_EQ(s.sideEntry, "45");
    EXPECT_EQ(s.rearEntry, "55D");
    const shell::RoomSettings starting;
    EXPECT_EQ(s.roomHeight, starting.roomHeight);
    EXPECT_EQ(s.listenDistance, starting.listenDistance);
    EXPECT_EQ(s.floorDistance, starting.floorDistance);
    EXPECT_EQ(s.sideDistance, starting.sideDistance);
    EXPECT_EQ(s.rearDistance, starting.rearDistance);
    EXPECT_EQ(model::placementEntryText(7, SurfaceTreatment::Draped), "7D");
    EXPECT_EQ(model::placementEntryText(0, SurfaceTreatment::Hard), "0");
}

TEST(PlacementSearch, TheGridRunsRearFastestThenSideThenFloor) {
    model::PlacementSearch s;
    s.floor = {20, 22, 2};  // 20, 22
    s.side = {10, 12, 1};   // 10, 11, 12
    s.rear = {5, 9, 4};     // 5, 9
    ASSERT_EQ(model::placementCount(s), 12);
    const int expected[][3] = {{20, 10, 5}, {20, 10, 9}, {20, 11, 5}, {20, 11, 9}, {20, 12, 5}, {20, 12, 9},
                               {22, 10, 5}, {22, 10, 9}, {22, 11, 5}, {22, 11, 9}, {22, 12, 5}, {22, 12, 9}};
    for (int64_t i = 0; i < 12; ++i) {
        const model::Placement p = model::placementAt(s, i);
        EXPECT_EQ(p.floor_in, expected[i][0]) << i;
        EXPECT_EQ(p.side_in, expected[i][1]) << i;
        EXPECT_EQ(p.rear_in, expected[i][2]) << i;
    }
    // A step that overshoots the end stops before it.
    EXPECT_EQ((model::DistanceRange{20, 48, 5}.count()), 6);
    EXPECT_EQ((model::DistanceRange{30, 30, 1}.count()), 1);
}

TEST(PlacementSearch, EveryMetricOnAHandMadeCurve) {
    // Mean 60; deviations 0, 2, -2, 4, -4: variance 8.
    const float curve[] = {60.0f, 62.0f, 58.0f, 64.0f, 56.0f};
    const struct {
        SpreadMetric metric;
        float score;
    } cases[] = {
        {SpreadMetric::StdDev, float(std::sqrt(8.0))},
        {SpreadMetric::Range, 8.0f},
        {SpreadMetric::Notch, 4.0f},
    };
    for (const auto& c : cases) {
        const model::BandSpread spread = model::bandSpread(curve, std::size(curve), c.metric);
        EXPECT_EQ(spread.score_db, c.score) << model::metricName(c.metric);
        EXPECT_EQ(spread.lowest_db, 56.0f);
        EXPECT_EQ(spread.lowestPoint, 4);
        EXPECT_EQ(spread.highest_db, 64.0f);
        EXPECT_EQ(spread.highestPoint, 3);
    }

    // A dip that is not the lowest end of a one-sided curve: the notch is
    // measured from the mean, the range from the top.
    const float dip[] = {70.0f, 70.0f, 70.0f, 50.0f};  // mean 65
    EXPECT_EQ(model::bandSpread(dip, 4, SpreadMetric::Notch).score_db, 15.0f);
    EXPECT_EQ(model::bandSpread(dip, 4, SpreadMetric::Range).score_db, 20.0f);
    EXPECT_FLOAT_EQ(model::bandSpread(dip, 4, SpreadMetric::StdDev).score_db, float(std::sqrt(75.0)));

    // A flat curve scores 0 every way; repeated extremes give the first.
    const float flat[] = {61.5f, 61.5f, 61.5f};
    for (SpreadMetric metric : {SpreadMetric::StdDev, SpreadMetric::Range, SpreadMetric::Notch}) {
        const model::BandSpread spread = model::bandSpread(flat, 3, metric);
        EXPECT_EQ(spread.score_db, 0.0f);
        EXPECT_EQ(spread.lowestPoint, 0);
        EXPECT_EQ(spread.highestPoint, 0);
    }
}

TEST(PlacementSearch, MetricNamesReadBack) {
    for (SpreadMetric metric : {SpreadMetric::StdDev, SpreadMetric::Range, SpreadMetric::Notch}) {
        SpreadMetric read = SpreadMetric::StdDev;
        ASSERT_TRUE(model::metricOf(model::metricName(metric), read));
        EXPECT_EQ(read, metric);
    }
    SpreadMetric unchanged = SpreadMetric::Range;
    for (const char* other : {"", "StdDev", "mean", "notch "}) EXPECT_FALSE(model::metricOf(other, unchanged)) << other;
    EXPECT_EQ(unchanged, SpreadMetric::Range);
}

TEST(PlacementSearch, TheScoresAreTheSameForAnyNumberOfThreads) {
    model::PlacementSearch search = smallSearch();
    search.rear = {6, 60, 3};  // 19 distances: 228 placements, several chunks
    search.metric = SpreadMetric::StdDev;
    const model::SearchResult one = model::searchPlacements(search, 1);
    for (unsigned jobs : {2u, 5u, 16u, 1000u}) {
        const model::SearchResult many = model::searchPlacements(search, jobs);
        ASSERT_EQ(many.spreads.size(), one.spreads.size());
        for (size_t i = 0; i < one.spreads.size(); ++i) {
            EXPECT_EQ(many.spreads[i].score_db, one.spreads[i].score_db) << jobs << " threads, placement " << i;
            EXPECT_EQ(many.spreads[i].lowest_db, one.spreads[i].lowest_db);
            EXPECT_EQ(many.spreads[i].lowestPoint, one.spreads[i].lowestPoint);
            EXPECT_EQ(many.spreads[i].highestPoint, one.spreads[i].highestPoint);
        }
        EXPECT_EQ(model::bestPlacements(many, 10), model::bestPlacements(one, 10));
    }
}

TEST(PlacementSearch, TheProgressReachesTheWholeGrid) {
    const model::PlacementSearch search = smallSearch();
    int64_t lastDone = -1, lastTotal = 0;
    bool rising = true;
    model::searchPlacements(search, 2, [&](int64_t done, int64_t total, auto) {
        rising = rising && done >= lastDone;
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_TRUE(rising);
    EXPECT_EQ(lastDone, 36);
    EXPECT_EQ(lastTotal, 36);
}

TEST(PlacementSearch, TheBestAreRankedByScoreThenByGridPosition) {
    model::SearchResult result;
    for (float score : {3.0f, 1.0f, 2.0f, 1.0f, 0.5f, 2.0f}) {
        model::BandSpread spread;
        spread.score_db = score;
        result.spreads.push_back(spread);
    }
    EXPECT_EQ(model::bestPlacements(result, 4), (std::vector<int64_t>{4, 1, 3, 2}));
    EXPECT_EQ(model::bestPlacements(result, 100), (std::vector<int64_t>{4, 1, 3, 2, 5, 0}));
    EXPECT_TRUE(model::bestPlacements(result, 0).empty());
}

TEST(PlacementSearch, TheBandHoldsTheSweepsOwnFrequenciesWithBothEnds) {
    const model::SweepGrid sweep = model::makeSweepGrid(1.3f);  // 21, 27.3, 35.49, ...
    const model::SweepGrid band = model::bandGrid(1.3f, {sweep.frequency[1], sweep.frequency[4]});
    ASSERT_EQ(band.size(), 4u);
    for (size_t i = 0; i < band.size(); ++i) {
        EXPECT_EQ(band.frequency[i], sweep.frequency[i + 1]);
        EXPECT_EQ(band.logFrequency[i], sweep.logFrequency[i + 1]);
        EXPECT_EQ(band.gains[i].carpeted, sweep.gains[i + 1].carpeted);
    }
    // Just inside the ends: the end points are left out.
    EXPECT_EQ(model::bandGrid(1.3f, {std::nextafter(sweep.frequency[1], 1e9f), std::nextafter(sweep.frequency[4], 0.0f)})
                  .size(),
              2u);
    EXPECT_EQ(model::bandGrid(1.017f, {21.0f, 21.0f}).size(), 1u);
    EXPECT_EQ(model::bandGrid(1.017f, {0.0f, 700.0f}).size(), 209u);
}

TEST(PlacementSearch, ASearchThatCannotRunSaysWhy) {
    const struct {
        const char* what;
        void (*change)(model::PlacementSearch&);
        const char* message;  // a part of it
    } cases[] = {
        {"backwards", [](model::PlacementSearch& s) { s.floor = {48, 20, 1}; },
         "the floor distances 48..20 run backwards; give the smaller one first (20..48)"},
        {"step 0", [](model::PlacementSearch& s) { s.side.step_in = 0; }, "step between distances must be 1 inch or more"},
        {"below 0", [](model::PlacementSearch& s) { s.rear = {-4, 10, 1}; }, "the rear distances -4..10 start below 0"},
        {"above the ceiling", [](model::PlacementSearch& s) { s.floor = {20, 110, 1}; },
         "reach above the ceiling of a room 108 inches high"},
        {"too many", [](model::PlacementSearch& s) { s.side = {0, 30000, 1}, s.rear = {0, 30000, 1}; },
         "more than the 20000000 a search takes"},
        {"band backwards", [](model::PlacementSearch& s) { s.band = {300.0f, 21.0f}; }, "runs backwards"},
        {"band of one frequency", [](model::PlacementSearch& s) { s.band = {21.0f, 21.2f}; },
         "holds 1 frequency of the sweep"},
        {"band beyond the sweep", [](model::PlacementSearch& s) { s.band = {700.0f, 900.0f}; },
         "holds 0 frequencies"},
        {"negative room height", [](model::PlacementSearch& s) { s.roomHeight = -1; }, "room height must be 0"},
    };
    for (const auto& c : cases) {
        model::PlacementSearch search;
        c.change(search);
        EXPECT_NE(model::searchProblem(search).find(c.message), std::string::npos)
            << c.what << ": " << model::searchProblem(search);
    }
    model::PlacementSearch sloped;
    sloped.roomHeight = 0;  // no ceiling to reach
    sloped.floor = {20, 200, 10};
    EXPECT_EQ(model::searchProblem(sloped), "");
    EXPECT_EQ(model::searchProblem(model::PlacementSearch{}), "");
}

} // namespace
