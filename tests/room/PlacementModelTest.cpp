#include <gtest/gtest.h>

#include <cstring>

#include "room/Materials.h"
#include "room/PlacementModel.h"

using namespace muravel::room;

namespace {

// A 4.0 x 5.5 x 2.5 m room with a carpeted floor and a draped back wall (so
// the gains differ by frequency), at a low order to keep the test quick.
RoomSpec roomOf(const PlacementGrid& grid) {
    RoomSpec spec;
    spec.size = grid.room;
    spec.absorption[size_t(Boundary::Floor)] = findMaterial("carpet")->absorption;
    spec.absorption[size_t(Boundary::Back)] = findMaterial("heavy-velour")->absorption;
    spec.order = 5;
    spec.frequencies_hz = bandFrequencies(20.0, 300.0, 12);
    return spec;
}

PlacementGrid gridOf() {
    PlacementGrid g;
    g.room = {4.0, 5.5, 2.5};
    g.front = {0.4, 0.6, 0.2};
    g.apart = {1.8, 2.2, 0.2};
    g.height = {0.9, 1.0, 0.1};
    g.seatFront = {2.2, 3.0, 0.2};
    g.seatOffsets = {-0.6, 0.6};
    g.angleLow_deg = 0.0;
    g.angleHigh_deg = 180.0;
    return g;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(PlacementModel, EveryLevelIsTheRoomResponseOfThatPlacement) {
    const PlacementGrid grid = gridOf();
    RoomSpec spec = roomOf(grid);
    const PlacementModel model = makePlacementModel(spec);
    const std::unique_ptr<PlacementLevels> levels = roomLevels(grid, model)();
    const size_t nf = spec.frequencies_hz.size(), seats = 3;
    std::vector<double> level(seats * nf);
    // In grid order, so the speakers' images are kept between placements and
    // made anew when the speakers move.
    for (int64_t i = 0; i < placementCount(grid); ++i) {
        const PairPlacement p = placementAt(grid, i);
        levels->levels(p, level.data());
        const auto speakers = speakersOf(grid, p);
        spec.speakers.assign(speakers.begin(), speakers.end());
        spec.seats = seatsOf(grid, p);
        const RoomResponse response = computeRoomResponse(spec);
        ASSERT_EQ(response.level_db.size(), level.size());
        for (size_t k = 0; k < level.size(); ++k)
            ASSERT_TRUE(sameBits(level[k], response.level_db[k])) << "placement " << i << ", value " << k;
    }
}

TEST(PlacementModel, TheSearchScoresTheRoomResponse) {
    const PlacementGrid grid = gridOf();
    RoomSpec spec = roomOf(grid);
    const PlacementModel model = makePlacementModel(spec);
    for (PlaceMetric metric : {PlaceMetric::StdDev, PlaceMetric::Spread, PlaceMetric::Range, PlaceMetric::Notch}) {
        RoomSearch search;
        search.grid = grid;
        search.metric = metric;
        search.frequencies = model.frequencies();
        search.top = 3;
        std::vector<ScoredPlacement> all;
        searchRoom(search, roomLevels(grid, model), 4, [&](const ScoredPlacement& p) { all.push_back(p); });
        ASSERT_EQ(int64_t(all.size()), placementCount(grid));
        for (const ScoredPlacement& p : all) {
            const auto speakers = speakersOf(grid, p.placement);
            spec.speakers.assign(speakers.begin(), speakers.end());
            spec.seats = seatsOf(grid, p.placement);
            const RoomResponse response = computeRoomResponse(spec);
            std::vector<SeatExtremes> extremes(3);
            const double score =
                placementScore(response.level_db.data(), 3, response.frequencies_hz.size(), metric, extremes.data());
            EXPECT_TRUE(sameBits(p.score_db, score)) << placeMetricName(metric) << " placement " << p.index;
            EXPECT_EQ(p.seats[2].lowest_db, extremes[2].lowest_db);
        }
    }
}
