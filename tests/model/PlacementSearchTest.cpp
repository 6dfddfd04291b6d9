/*
 * Checks the search that scores the speaker placements of a grid by how uneven the level is over a
 * band of frequencies and ranks the best. Its results are held against slower ways to the same
 * numbers: a brute-force loop over the curve display's sweep, and placementSpread on one placement
 * at a time. The number of threads must not change scores, ranking or the order of written rows,
 * so some tests repeat a search with several counts. everySpread collects a search's rows into one
 * vector indexed by grid position, which makes such comparisons possible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <limits>

#include "model/PlacementSearch.h"
#include "shell/RoomSettings.h"

using namespace muravel;
using model::SpreadMetric;
using model::SurfaceTreatment;

namespace {

// A grid small enough to sweep placement by placement here.
model::PlacementSearch smallSearch() {
    // 3 × 4 × 3 = 36 placements. A row of the search is one floor and one side distance with all
    // rear distances, so there are 12 rows of 3.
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
// Needs at least one point inside the band, since it starts from level[0] and divides by the
// count. Both ends of the band belong to it.
HandScore scoreOfCurve(const std::vector<model::SweepPoint>& points, model::FrequencyBand band, SpreadMetric metric) {
    std::vector<float> level;
    for (const auto& p : points)
        if (p.frequency >= band.low_hz && p.frequency <= band.high_hz) level.push_back(p.level_db);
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
    // The squares are divided by the number of points, not by one less, because the band is the
    // whole set being described and not a sample.
    case SpreadMetric::StdDev: return {std::sqrt(squares / double(level.size())), lowest, highest};
    case SpreadMetric::Range: return {double(highest - lowest), lowest, highest};
    case SpreadMetric::Notch: return {mean - lowest, lowest, highest};
    }
    return {};
}

// The entry is not padded: 33 and "C" give "33C", 45 and an empty letter give "45".
std::string entry(int distance, const char* letter) { return std::to_string(distance) + letter; }

// Every placement's spread in grid order, as the search hands its rows on.
std::vector<model::BandSpread> everySpread(const model::PlacementSearch& search, unsigned jobs,
                                           model::SearchResult* result = nullptr, size_t top = 0) {
    // Sized in full before the search starts, so that a row can be copied straight to the range
    // beginning at its own grid position. Rows do not overlap, so neither their order nor the
    // thread they arrive on matters.
    std::vector<model::BandSpread> spreads(size_t(model::placementCount(search)));
    model::SearchRows rows;
    // The text argument is left alone and write stays unset, because the copy is all that is
    // wanted here.
    rows.take = [&](int64_t first, const model::BandSpread* row, size_t count, std::string&) {
        std::copy(row, row + count, spreads.begin() + first);
    };
    model::SearchResult found = model::searchPlacements(search, jobs, top, {}, &rows);
    if (result) *result = std::move(found);
    return spreads;
}

// Gives a stricter comparison than ==, which calls 0.0 and -0.0 equal and a NaN different from
// itself. Copying the bytes is a defined way to read a float's bits, unlike a pointer cast.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(PlacementSearch, TheBestOfASmallGridIsTheOneABruteForceSweepFinds) {
    struct Case {
        const char* what;
        int16_t roomHeight;
        SurfaceTreatment floor, side, rear;
        // The surfaces are held twice, as the enum the search takes and as the letter the settings
        // need. The two must agree, or the search and the brute-force loop would work on different
        // rooms.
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

            // Infinity lets the first placement win. The loops below run in grid order and replace
            // the best on a strictly lower score, so the first of equal scores stays, which is
            // also how the search ranks ties.
            double bestScore = std::numeric_limits<double>::infinity();
            model::Placement best;
            for (int floor = 24; floor <= 40; floor += 8) {
                for (int side = 30; side <= 60; side += 10) {
                    for (int rear = 10; rear <= 50; rear += 20) {
                        // The long way round: distances and lettered entries go into the settings,
                        // from there into the path table and then through the full sweep, whose
                        // points are cut down to the band afterwards.
                        shell::RoomSettings s;
                        s.roomHeight = c.roomHeight;
                        s.floorDistance = int16_t(floor);
                        s.floorEntry = entry(floor, c.floorLetter);
                        s.sideDistance = int16_t(side);
                        s.sideEntry = entry(side, c.sideLetter);
                        s.rearDistance = int16_t(rear);
                        s.rearEntry = entry(rear, c.rearLetter);
                        const HandScore score =
                            scoreOfCurve(model::sweepPoints(model::computePathTable(shell::roomGeometry(s)), 1.07f), search.band, metric);
                        if (score.score < bestScore) {
                            bestScore = score.score;
                            best = {int16_t(floor), int16_t(side), int16_t(rear)};
                        }
                    }
                }
            }

            const model::SearchResult result = model::searchPlacements(search, 2, 1);
            EXPECT_EQ(result.placements, 36);
            ASSERT_EQ(result.best.size(), 1u);
            const model::Placement found = model::placementAt(search, result.best[0].index);
            EXPECT_EQ(found.floor_in, best.floor_in);
            EXPECT_EQ(found.side_in, best.side_in);
            EXPECT_EQ(found.rear_in, best.rear_in);
            // The hand score is a double and the search's a float, so they are compared within a
            // tolerance, while the placement found has to be the very same.
            EXPECT_NEAR(result.best[0].spread.score_db, bestScore, 1e-5);
        }
    }
}

TEST(PlacementSearch, EveryPlacementHasTheLevelsOfTheCurveDisplaysSweep) {
    // The range metric is the difference of two of the levels, so equal
    // extremes show the search computed exactly the displayed levels.
    model::PlacementSearch search = smallSearch();
    search.metric = SpreadMetric::Range;
    const std::vector<model::BandSpread> spreads = everySpread(search, 3);
    // One settings object serves the whole loop, so placementSettings has to replace what the
    // placement before left in it.
    shell::RoomSettings s;
    for (int64_t i = 0; i < model::placementCount(search); ++i) {
        shell::placementSettings(search, model::placementAt(search, i), s);
        const HandScore hand = scoreOfCurve(model::sweepPoints(model::computePathTable(shell::roomGeometry(s)), 1.07f), search.band,
                                            SpreadMetric::Range);
        const model::BandSpread& spread = spreads[size_t(i)];
        EXPECT_EQ(spread.lowest_db, hand.lowest) << i;
        EXPECT_EQ(spread.highest_db, hand.highest) << i;
        // Exact equality works because the hand score is a float difference, highest - lowest,
        // merely widened to double and turned back.
        EXPECT_EQ(spread.score_db, float(hand.score)) << i;
    }
}

TEST(PlacementSearch, ThePlacementsSettingsAreTheMenusWithTheSurfaceLetters) {
    model::PlacementSearch search;  // the starting room and surfaces
    // Equal start and end give one distance, so the grid holds a single placement with index 0, at
    // the default distances.
    search.floor = {33, 33, 1};
    search.side = {45, 45, 1};
    search.rear = {55, 55, 1};
    shell::RoomSettings s;
    // A longer text left from before has to be replaced whole, with nothing of it remaining behind
    // the new entry.
    s.floorEntry = "something longer than the field";
    shell::placementSettings(search, model::placementAt(search, 0), s);
    EXPECT_EQ(s.floorEntry, "33C");
    EXPECT_EQ(s.sideEntry, "45");
    EXPECT_EQ(s.rearEntry, "55D");
    const shell::RoomSettings starting;
    EXPECT_EQ(s.roomHeight, starting.roomHeight);
    EXPECT_EQ(s.listenDistance, starting.listenDistance);
    EXPECT_EQ(s.floorDistance, starting.floorDistance);
    EXPECT_EQ(s.sideDistance, starting.sideDistance);
    EXPECT_EQ(s.rearDistance, starting.rearDistance);
    EXPECT_EQ(shell::placementEntryText(7, SurfaceTreatment::Draped), "7D");
    EXPECT_EQ(shell::placementEntryText(0, SurfaceTreatment::Hard), "0");
}

TEST(PlacementSearch, TheGridRunsRearFastestThenSideThenFloor) {
    model::PlacementSearch s;
    s.floor = {20, 22, 2};  // 20, 22
    s.side = {10, 12, 1};   // 10, 11, 12
    s.rear = {5, 9, 4};     // 5, 9
    ASSERT_EQ(model::placementCount(s), 12);
    // Counting positions from 0, the index is (floor × 3 + side) × 2 + rear. Index 7 is floor 1,
    // side 0, rear 1, which gives 22, 10, 9.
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
    // A range counts both its ends: the length divided by the step, rounded down, plus 1. From 20
    // to 48 by 5 that is 5 + 1 = 6, ending at 45, and with equal ends it is 0 + 1.
    EXPECT_EQ((model::DistanceRange{30, 30, 1}.count()), 1);
}

TEST(PlacementSearch, EveryMetricOnAHandMadeCurve) {
    // Mean 60; deviations 0, 2, -2, 4, -4: variance 8.
    const float curve[] = {60.0f, 62.0f, 58.0f, 64.0f, 56.0f};
    // The range is 64 - 56 = 8 and the notch 60 - 56 = 4. The lowest and highest points are
    // indexes into the array, so 56 is at 4 and 64 at 3, whatever the metric.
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
    // Three deviations of 5 and one of 15: (3 × 25 + 225) / 4 = 75.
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
    // Names have to match to the letter, including case and without a trailing blank. A refused
    // name returns false and leaves the caller's value as it was.
    SpreadMetric unchanged = SpreadMetric::Range;
    for (const char* other : {"", "StdDev", "mean", "notch "}) EXPECT_FALSE(model::metricOf(other, unchanged)) << other;
    EXPECT_EQ(unchanged, SpreadMetric::Range);
}

TEST(PlacementSearch, TheScoresAreTheSameForAnyNumberOfThreads) {
    model::PlacementSearch search = smallSearch();
    search.rear = {6, 60, 3};  // 19 distances: 228 placements in 12 rows
    search.metric = SpreadMetric::StdDev;
    model::SearchResult one;
    const std::vector<model::BandSpread> alone = everySpread(search, 1, &one, 10);
    // The run with one thread is the reference. 1000 threads are far more than the 12 rows there
    // are to share out, so the search has to cope with threads that find no work.
    for (unsigned jobs : {2u, 5u, 16u, 1000u}) {
        model::SearchResult many;
        const std::vector<model::BandSpread> shared = everySpread(search, jobs, &many, 10);
        for (size_t i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(shared[i].score_db, alone[i].score_db) << jobs << " threads, placement " << i;
            EXPECT_EQ(shared[i].lowest_db, alone[i].lowest_db);
            EXPECT_EQ(shared[i].lowestPoint, alone[i].lowestPoint);
            EXPECT_EQ(shared[i].highestPoint, alone[i].highestPoint);
        }
        ASSERT_EQ(many.best.size(), one.best.size());
        // Comparing indexes is enough even where scores are equal, because ties are ranked by grid
        // position and so have one right order.
        for (size_t i = 0; i < one.best.size(); ++i) EXPECT_EQ(many.best[i].index, one.best[i].index) << jobs;
    }
}

// The search shares the floor's and the side wall's terms along the grid and
// works its arctangents and tangents in vector code; each placement worked
// out alone, the way the curve display sweeps it, must give the same bits,
// and the best the same order. Over the default grid, and grids of extreme
// rooms and distances where the phases wrap and cancel in every way.
TEST(PlacementSearch, SharedTermsGiveEveryScoreOfThePlacementAloneBitForBit) {
    struct Case {
        const char* what;
        model::PlacementSearch search;
    };
    std::vector<Case> cases;
    cases.push_back({"the default grid", model::PlacementSearch{}});
    {
        // With no listening distance a reflection's extra path is twice its distance, here up to
        // 65534 inches. The wide steps keep the grid to 2 × 15 × 27 = 810 placements.
        model::PlacementSearch s;
        s.roomHeight = 0;
        s.listenDistance = 0;
        s.floorSurface = SurfaceTreatment::Hard;
        s.sideSurface = SurfaceTreatment::Draped;
        s.rearSurface = SurfaceTreatment::Carpeted;
        s.floor = {0, 32767, 32767};
        s.side = {0, 32767, 2340};
        s.rear = {0, 32760, 1260};
        s.band = {21.0f, 700.0f};
        s.metric = SpreadMetric::Range;
        cases.push_back({"sloped ceiling, no listening distance, 0 to 32767 inches", s});
    }
    {
        model::PlacementSearch s;
        s.roomHeight = 32767;
        s.listenDistance = 32767;
        // The highest floor distance equals the room height, which puts the ceiling at distance 0.
        // The grid has 8 × 9 × 31 = 2232 placements.
        s.floor = {0, 32767, 4681};
        s.side = {1, 32767, 3641};
        s.rear = {0, 30000, 1000};
        s.stepFactor = 1.3f;
        s.band = {21.0f, 700.0f};
        s.metric = SpreadMetric::Notch;
        cases.push_back({"the highest room and farthest listener, LOW", s});
    }
    {
        model::PlacementSearch s;
        s.roomHeight = 1;
        // 363 is the first listening distance whose half, squared, no longer fits 16 bits. With
        // walls this near, the side wall's path is at most about 2 inches longer than the direct
        // one.
        s.listenDistance = 363;
        s.floor = {0, 1, 1};
        s.side = {0, 20, 1};
        s.rear = {0, 20, 1};
        s.floorSurface = SurfaceTreatment::Draped;
        s.sideSurface = SurfaceTreatment::Carpeted;
        s.rearSurface = SurfaceTreatment::Hard;
        s.stepFactor = 1.035f;
        cases.push_back({"a room 1 inch high, distances 0 to 20", s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(model::searchProblem(c.search), "");
        const size_t top = 25;
        model::SearchResult result;
        const std::vector<model::BandSpread> shared = everySpread(c.search, 4, &result, top);

        // The plain way, spread over the processors: it is slow.
        const model::SweepGrid band = model::bandGrid(c.search.stepFactor, c.search.band);
        std::vector<model::BandSpread> alone(shared.size());
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        // hardware_concurrency may return 0 when the number is not known, so at least two threads
        // are started.
        for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t)
            threads.emplace_back([&] {
                // fetch_add hands an index to one thread alone, and a thread stops at the first
                // index past the end. The threads thus write different elements of alone, which is
                // read only after all of them have joined.
                for (size_t i; (i = next.fetch_add(1)) < alone.size();)
                    alone[i] = model::placementSpread(c.search, band, model::placementAt(c.search, int64_t(i)));
            });
        for (std::thread& t : threads) t.join();

        size_t differing = 0;
        for (size_t i = 0; i < alone.size(); ++i) {
            const bool same = bitsOf(shared[i].score_db) == bitsOf(alone[i].score_db) &&
                              bitsOf(shared[i].lowest_db) == bitsOf(alone[i].lowest_db) &&
                              bitsOf(shared[i].highest_db) == bitsOf(alone[i].highest_db) &&
                              shared[i].lowestPoint == alone[i].lowestPoint &&
                              shared[i].highestPoint == alone[i].highestPoint;
            // All differences are counted but at most five are described, so that a fault
            // affecting the whole grid does not flood the report.
            if (!same && ++differing <= 5)
                ADD_FAILURE() << "placement " << i << ": shared " << shared[i].score_db << ", alone "
                              << alone[i].score_db;
        }
        EXPECT_EQ(differing, 0u) << "of " << alone.size();

        // The indexes start in ascending order and the sort is stable, so equal scores stay in
        // grid order. Sorting by score alone therefore gives the full ranking, ties included.
        std::vector<int64_t> order(alone.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
            return alone[size_t(a)].score_db < alone[size_t(b)].score_db;
        });
        // The list is as long as asked for unless the grid has fewer placements; the size is
        // asserted because the loop below indexes order by rank.
        ASSERT_EQ(result.best.size(), std::min(top, alone.size()));
        for (size_t rank = 0; rank < result.best.size(); ++rank) EXPECT_EQ(result.best[rank].index, order[rank]) << rank;
    }
}

TEST(PlacementSearch, RowsAreWrittenInGridOrderWhateverTheThreads) {
    model::PlacementSearch search = smallSearch();
    search.side = {30, 90, 2};  // 31 rows of 3
    for (unsigned jobs : {1u, 3u, 16u}) {
        // Three floor distances times 31 side distances make 93 rows, so the starts expected are
        // 0, 3, 6 and so on up to 276.
        std::vector<int64_t> written;
        model::SearchRows rows;
        // Turns a row into text such as 6+3 for the row starting at 6. The search hands that same
        // text to write, which must see the rows in grid order even when they were worked out in
        // another.
        rows.take = [](int64_t first, const model::BandSpread*, size_t count, std::string& text) {
            text = std::to_string(first) + "+" + std::to_string(count);
        };
        rows.write = [&](const std::string& text) {
            // stoll stops at the plus sign, which leaves the start of the row. The vector has no
            // lock, so this relies on calls of write not overlapping.
            written.push_back(std::stoll(text));
            EXPECT_EQ(text.substr(text.find('+')), "+3");
        };
        const model::SearchResult result = model::searchPlacements(search, jobs, 5, {}, &rows);
        std::vector<int64_t> expected;
        for (int64_t first = 0; first < result.placements; first += 3) expected.push_back(first);
        EXPECT_EQ(written, expected) << jobs << " threads";
        EXPECT_EQ(result.best.size(), 5u);
    }
}

TEST(PlacementSearch, AWriteThatFailsEndsTheSearchAndIsThrownOn) {
    model::PlacementSearch search = smallSearch();
    search.side = {30, 90, 1};  // 61 rows
    int writes = 0;
    model::SearchRows rows;
    rows.take = [](int64_t, const model::BandSpread*, size_t, std::string& text) { text = "row"; };
    rows.write = [&](const std::string&) {
        // The count of exactly 3 at the end shows that no row is written after the failure, even
        // with four threads working and many rows still to come.
        if (++writes == 3) throw std::runtime_error("disk full");
    };
    // The exception has to come out of searchPlacements in the calling thread, with its type kept,
    // whichever thread met it first.
    EXPECT_THROW(model::searchPlacements(search, 4, 1, {}, &rows), std::runtime_error);
    EXPECT_EQ(writes, 3);
}

TEST(PlacementSearch, TheProgressReachesTheWholeGrid) {
    const model::PlacementSearch search = smallSearch();
    // Starting below 0 lets a first report of 0 count as rising. Without any report the -1 would
    // remain and fail the check against 36.
    int64_t lastDone = -1, lastTotal = 0;
    bool rising = true;
    model::searchPlacements(search, 2, 1, [&](int64_t done, int64_t total, auto) {
        // Equal reports in a row are allowed; only a step backwards clears the flag, and it stays
        // cleared.
        rising = rising && done >= lastDone;
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_TRUE(rising);
    EXPECT_EQ(lastDone, 36);
    EXPECT_EQ(lastTotal, 36);
}

TEST(PlacementSearch, TheBestAreRankedByScoreThenByGridPosition) {
    const float scores[] = {3.0f, 1.0f, 2.0f, 1.0f, 0.5f, 2.0f};
    // Offers the six scores to one collection, or splits them by odd and even index over two, and
    // merges in both cases. With one collection in use, merging the empty second must change
    // nothing.
    auto ranked = [&](size_t count, bool inTwoHeaps) {
        model::BestPlacements first(count), second(count);
        for (int64_t i = 0; i < int64_t(std::size(scores)); ++i) {
            model::BandSpread spread;
            spread.score_db = scores[i];
            (inTwoHeaps && i % 2 == 1 ? second : first).offer(i, spread);
        }
        first.merge(second);
        std::vector<int64_t> order;
        for (const model::RankedPlacement& p : first.ranked()) order.push_back(p.index);
        return order;
    };
    for (bool inTwoHeaps : {false, true}) {
        // The scores 0.5, 1, 1, 2 belong to indexes 4, 1, 3, 2. Index 5 also scores 2 but lies
        // later in the grid, so it is the one left out. A count above six returns all six, and a
        // count of 0 returns none.
        EXPECT_EQ(ranked(4, inTwoHeaps), (std::vector<int64_t>{4, 1, 3, 2}));
        EXPECT_EQ(ranked(100, inTwoHeaps), (std::vector<int64_t>{4, 1, 3, 2, 5, 0}));
        EXPECT_TRUE(ranked(0, inTwoHeaps).empty());
    }
}

TEST(PlacementSearch, TheBandHoldsTheSweepsOwnFrequenciesWithBothEnds) {
    const model::SweepGrid sweep = model::makeSweepGrid(1.3f);  // 21, 27.3, 35.49, ...
    // The ends are taken from the sweep itself, so they equal two of its points to the bit, and
    // both must be kept: indexes 1 to 4 make 4 points. The band's first point is index 1 of the
    // sweep, hence the shift by one in the loop.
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
    // A band wider than the sweep gives the whole sweep. At a step of 1.017 that is 209 points,
    // the last being 21 × 1.017^208, just under 700 Hz.
    EXPECT_EQ(model::bandGrid(1.017f, {0.0f, 700.0f}).size(), 209u);
}

TEST(PlacementSearch, ASearchThatCannotRunSaysWhy) {
    const struct {
        const char* what;
        // Changes a default search so that it can no longer run. The lambdas capture nothing,
        // which is what lets them turn into plain function pointers.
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
        // A fresh default search keeps one case's change out of the next. The case with too many
        // placements has 30001 × 30001, about 900 million, for each floor distance. A band with
        // one frequency is refused here although bandGrid itself accepts it.
        model::PlacementSearch search;
        c.change(search);
        EXPECT_NE(model::searchProblem(search).find(c.message), std::string::npos)
            << c.what << ": " << model::searchProblem(search);
    }
    model::PlacementSearch sloped;
    // Height 0 stands for a sloped ceiling, so floor distances up to 200 pass, while 110 is
    // refused under the default height of 108.
    sloped.roomHeight = 0;  // no ceiling to reach
    sloped.floor = {20, 200, 10};
    EXPECT_EQ(model::searchProblem(sloped), "");
    EXPECT_EQ(model::searchProblem(model::PlacementSearch{}), "");
}

} // namespace
