/*
 * Runs the placement search on cheap invented levels, so that what is tested is the search itself:
 * its order, ties, counts, threads and failures. smallGrid and searchOf build the input, fake
 * supplies the level source, and searchRoom hands back a summary while it calls an optional sink
 * for each placement scored and an optional progress callback. The expected results come from a
 * run with one thread, from walking the grid index by index with leftOutOf, or from sorting the
 * streamed rows. The thread tests rest on the levels being a pure function of the placement, so a
 * level source that kept state between calls would break them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "room/RoomSearch.h"

using namespace muravel::room;

namespace {

// The ranges are wide on purpose: the tests need more than 1000 placements kept, fewer than half
// of the grid kept, and at least one placement refused by each rule. Narrowing a range can fail
// those checks without any change in the search.
PlacementGrid smallGrid() {
    PlacementGrid g;
    g.room = {4.0, 5.5, 2.5};
    g.front = {0.1, 1.2, 0.1};  // the first too near the front wall
    g.apart = {1.4, 2.6, 0.1};
    g.height = {0.6, 1.2, 0.2};
    g.seatFront = {0.5, 5.4, 0.1};  // from before the speakers to the back wall
    g.seatOffsets = {-0.5, 0.5};
    return g;
}

// Shared by the level sources and by searchOf: a source writes 3 * 7 = 21 levels per placement,
// and the search is told the same 7, so the two must change together.
constexpr size_t kFrequencies = 7;

// Levels that depend on every length of the placement and on the seat, with
// many equal scores (the rounding to whole dB): enough to show the order of
// the grid and of ties, cheap enough for large grids.
class FakeLevels : public PlacementLevels {
public:
    // Seat by seat, the frequencies of one seat together: seat 2 at k = 3 lands in level_db[17].
    // The sum before rounding lies within -5 to 5, so only eleven different levels can occur.
    void levels(const PairPlacement& p, double* level_db) override {
        for (size_t seat = 0; seat < 3; ++seat)
            for (size_t k = 0; k < kFrequencies; ++k)
                level_db[seat * kFrequencies + k] =
                    std::round(4.0 * std::sin(double(k + 1) * (p.front_m * 3.0 + p.apart_m) + double(seat)) +
                               std::cos(p.height_m * double(k) + p.seatFront_m));
    }
};

RoomSearch searchOf(const PlacementGrid& g, size_t top) {
    RoomSearch s;
    s.grid = g;
    s.frequencies = kFrequencies;
    s.top = top;
    return s;
}

// Each call makes a new object, and as FakeLevels holds no state, it does not matter which of them
// scores a placement.
PlacementLevelsFactory fake() {
    return [] { return std::make_unique<FakeLevels>(); };
}

// Stricter than ==: 0.0 and -0.0 differ here, while a NaN equals a NaN of the same bits. The
// thread test wants identical results, not merely close ones.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// The run with one thread is the reference. Both the ranked list and the streamed rows must match
// it for 2, 5 and 16 threads, though threads finish their work in no fixed order.
TEST(RoomSearch, AnyNumberOfThreadsGivesTheSameBestAndTheSameStream) {
    const RoomSearch search = searchOf(smallGrid(), 25);
    std::vector<ScoredPlacement> streamOne;
    const SearchSummary one = searchRoom(search, fake(), 1, [&](const ScoredPlacement& p) { streamOne.push_back(p); });
    // With only a handful of placements the threads would hardly overlap and the comparison would
    // show little.
    ASSERT_GT(one.scored, 1000);
    for (unsigned jobs : {2u, 5u, 16u}) {
        std::vector<ScoredPlacement> stream;
        const SearchSummary many =
            searchRoom(search, fake(), jobs, [&](const ScoredPlacement& p) { stream.push_back(p); });
        EXPECT_EQ(many.scored, one.scored);
        EXPECT_EQ(many.leftOut, one.leftOut);
        ASSERT_EQ(many.best.size(), one.best.size());
        for (size_t i = 0; i < one.best.size(); ++i) {
            EXPECT_EQ(many.best[i].index, one.best[i].index) << jobs << " threads, rank " << i;
            EXPECT_TRUE(sameBits(many.best[i].score_db, one.best[i].score_db));
        }
        // An ASSERT, since the loop below indexes both streams by the same i.
        ASSERT_EQ(stream.size(), streamOne.size());
        for (size_t i = 0; i < stream.size(); ++i) {
            ASSERT_EQ(stream[i].index, streamOne[i].index) << jobs << " threads, row " << i;
            ASSERT_TRUE(sameBits(stream[i].score_db, streamOne[i].score_db));
        }
    }
}

TEST(RoomSearch, StreamsEveryPlacementTheRulesKeepInGridOrder) {
    const RoomSearch search = searchOf(smallGrid(), 3);
    std::vector<int64_t> streamed;
    const SearchSummary summary =
        searchRoom(search, fake(), 7, [&](const ScoredPlacement& p) { streamed.push_back(p.index); });
    std::vector<int64_t> expected;
    // Indexed by LeftOut: entry 0 is LeftOut::None, the placements kept, and the entries from 1 on
    // count those each rule refused. That is why the loops over the reasons start at 1.
    const std::array<int64_t, kLeftOutKinds> counted = countLeftOut(search.grid);
    for (int64_t i = 0; i < placementCount(search.grid); ++i)
        if (leftOutOf(search.grid, placementAt(search.grid, i)) == LeftOut::None) expected.push_back(i);
    EXPECT_EQ(streamed, expected);
    EXPECT_EQ(summary.scored, int64_t(expected.size()));
    EXPECT_EQ(counted[0], int64_t(expected.size()));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(firstKept(search.grid), expected.front());
    PlacementGrid none = search.grid;
    // An angle range of 179 to 179 degrees keeps nothing in this grid, and firstKept says so with
    // -1, which cannot be a grid index.
    none.angleLow_deg = none.angleHigh_deg = 179.0;
    EXPECT_EQ(firstKept(none), -1);
    for (size_t why = 1; why < kLeftOutKinds; ++why) EXPECT_EQ(summary.leftOut[why], counted[why]) << why;
    EXPECT_EQ(summary.gridSize, placementCount(search.grid));
    // Each rule leaves some out of this grid.
    for (size_t why = 1; why < kLeftOutKinds; ++why) EXPECT_GT(summary.leftOut[why], 0) << why;
}

TEST(RoomSearch, TheBestAreTheLowestScoresTiesToTheEarlierPlacement) {
    const RoomSearch search = searchOf(smallGrid(), 40);
    std::vector<ScoredPlacement> all;
    const SearchSummary summary = searchRoom(search, fake(), 4, [&](const ScoredPlacement& p) { all.push_back(p); });
    // The rows arrive in grid order and a stable sort keeps equal scores in that order, so
    // comparing the score alone gives the tie rule without calling the search's own ranksBefore.
    std::stable_sort(all.begin(), all.end(),
                     [](const ScoredPlacement& a, const ScoredPlacement& b) { return a.score_db < b.score_db; });
    ASSERT_EQ(summary.best.size(), 40u);
    for (size_t i = 0; i < 40; ++i) EXPECT_EQ(summary.best[i].index, all[i].index) << i;
    // The whole-dB levels make ties among the best: they go by grid position.
    bool tie = false;
    // Guards the test itself: without two equal neighbours among the 40 the tie rule would go
    // unchecked.
    for (size_t i = 1; i < 40; ++i) tie |= summary.best[i].score_db == summary.best[i - 1].score_db;
    EXPECT_TRUE(tie);
}

// A NaN compares false with everything, so a plain < on the scores would not be a valid order for
// sorting. Here index 9 with a score beats index 5 without one, two NaN scores fall back to the
// index, and nothing ranks before itself.
TEST(RoomSearch, ScoresThatAreNoNumberRankLast) {
    ScoredPlacement a, b;
    a.index = 5, a.score_db = std::nan("");
    b.index = 9, b.score_db = 30.0;
    EXPECT_TRUE(ranksBefore(b, a));
    EXPECT_FALSE(ranksBefore(a, b));
    ScoredPlacement c = a;
    c.index = 6;
    EXPECT_TRUE(ranksBefore(a, c));
    EXPECT_FALSE(ranksBefore(a, a));
}

TEST(RoomSearch, AFailureInAThreadEndsTheSearchWithIt) {
    class Failing : public PlacementLevels {
    public:
        explicit Failing(std::atomic<int>& calls) : calls_(calls) {}
        void levels(const PairPlacement&, double* level_db) override {
            // The count is shared by all the objects of a run, so exactly one call, the fiftieth,
            // throws, whichever thread makes it; the others go on returning levels.
            if (++calls_ == 50) throw std::runtime_error("out of memory, say");
            std::fill(level_db, level_db + 3 * kFrequencies, 1.0);
        }

    private:
        std::atomic<int>& calls_;
    };
    std::atomic<int> calls{0};
    const RoomSearch search = searchOf(smallGrid(), 5);
    for (unsigned jobs : {1u, 6u}) {
        calls = 0;
        EXPECT_THROW(searchRoom(search, [&] { return std::make_unique<Failing>(calls); }, jobs,
                                [](const ScoredPlacement&) {}),
                     std::runtime_error);
        // Has to be set back: the run before left the count at 50 or more, and counting on from
        // there would never hit 50 again. This second run has no sink, so the failure must come
        // through on that path too.
        calls = 0;
        EXPECT_THROW(searchRoom(search, [&] { return std::make_unique<Failing>(calls); }, jobs), std::runtime_error);
    }
}

TEST(RoomSearch, AFailingSinkStopsTheSearch) {
    const RoomSearch search = searchOf(smallGrid(), 5);
    int rows = 0;
    EXPECT_THROW(searchRoom(search, fake(), 8,
                            [&](const ScoredPlacement&) {
                                if (++rows == 10) throw std::runtime_error("disk full");
                            }),
                 std::runtime_error);
    // Exactly 10: the sink is not called again once it has thrown. The counter is a plain int, so
    // the test also relies on the sink being called by one thread at a time.
    EXPECT_EQ(rows, 10);
}

// The progress counts the placements scored of all those the rules keep: a
// run of placements left out, nothing to work out, does not move it.
TEST(RoomSearch, ProgressCountsThePlacementsScoredOfThoseKept) {
    const RoomSearch search = searchOf(smallGrid(), 5);
    const int64_t kept = countLeftOut(search.grid)[size_t(LeftOut::None)];
    // With most of the grid left out, progress that counted the refused placements as well would
    // end far from kept.
    ASSERT_LT(kept, placementCount(search.grid) / 2);
    for (unsigned jobs : {1u, 3u}) {
        // Starts below zero, so a first report of 0 done passes the check that the count never
        // falls.
        int64_t lastDone = -1, lastTotal = -1;
        searchRoom(search, fake(), jobs, {}, [&](int64_t done, int64_t total, auto) {
            EXPECT_GE(done, lastDone);
            EXPECT_LE(done, total);
            lastDone = done, lastTotal = total;
        });
        EXPECT_EQ(lastDone, kept) << jobs;
        EXPECT_EQ(lastTotal, kept) << jobs;
    }
}
