#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// Where the left and right walls absorb alike the right speaker's sums come
// from the left one's at the mirrored seats: the same images added in another
// order, so the levels agree with the room's to rounding, not bit for bit.
// Where they absorb differently each speaker is summed as the room sums it.
constexpr double kMirrorTolerance_db = 1e-9;

TEST(PlacementModel, EveryLevelIsTheRoomResponseOfThatPlacement) {
    const PlacementGrid grid = gridOf();
    for (const bool alike : {true, false}) {
        RoomSpec spec = roomOf(grid);
        if (!alike) spec.absorption[size_t(Boundary::Right)] = findMaterial("plywood")->absorption;
        const PlacementModel model = makePlacementModel(spec);
        EXPECT_EQ(model.mirrored, alike);
        const std::unique_ptr<PlacementLevels> levels = roomLevels(grid, model)();
        const size_t nf = spec.frequencies_hz.size(), seats = 3;
        std::vector<double> level(seats * nf);
        double worst = 0.0;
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
            for (size_t k = 0; k < level.size(); ++k) {
                if (alike)
                    ASSERT_NEAR(level[k], response.level_db[k], kMirrorTolerance_db) << "placement " << i << ", value " << k;
                else
                    ASSERT_TRUE(sameBits(level[k], response.level_db[k])) << "placement " << i << ", value " << k;
                worst = std::max(worst, std::fabs(level[k] - response.level_db[k]));
            }
        }
        if (alike) std::printf("mirrored seats: at most %.2g dB from the room's levels\n", worst);
    }
}

// A sofa whose seats are not mirror images of each other: the mirrored
// seats the right speaker needs are summed for the left one too.
TEST(PlacementModel, SeatsWithoutAMirrorAmongThemAreSummedAtTheMirror) {
    PlacementGrid grid = gridOf();
    grid.seatOffsets = {-0.6, 0.45};
    RoomSpec spec = roomOf(grid);
    const PlacementModel model = makePlacementModel(spec);
    ASSERT_TRUE(model.mirrored);
    const std::unique_ptr<PlacementLevels> levels = roomLevels(grid, model)();
    std::vector<double> level(3 * spec.frequencies_hz.size());
    for (int64_t i = 0; i < placementCount(grid); i += 5) {
        const PairPlacement p = placementAt(grid, i);
        levels->levels(p, level.data());
        const auto speakers = speakersOf(grid, p);
        spec.speakers.assign(speakers.begin(), speakers.end());
        spec.seats = seatsOf(grid, p);
        const RoomResponse response = computeRoomResponse(spec);
        for (size_t k = 0; k < level.size(); ++k)
            ASSERT_NEAR(level[k], response.level_db[k], kMirrorTolerance_db) << "placement " << i << ", value " << k;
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
            EXPECT_NEAR(p.score_db, score, kMirrorTolerance_db) << placeMetricName(metric) << " placement " << p.index;
            EXPECT_NEAR(p.seats[2].lowest_db, extremes[2].lowest_db, kMirrorTolerance_db);
        }
    }
}

// The main seat off the centre line, the sofa's seats beside it: the
// right speaker's sums still come from the left one's at the mirrored
// seats, none of which is a seat now, and agree with the room's.
TEST(PlacementModel, ASeatAcrossTheRoomIsScoredAsTheRoomSumsIt) {
    PlacementGrid grid = gridOf();
    grid.seatAcross = LengthRange{1.3, 2.3, 0.25};
    grid.seatFront = {2.6, 2.6, 1.0};
    for (const bool alike : {true, false}) {
        RoomSpec spec = roomOf(grid);
        if (!alike) spec.absorption[size_t(Boundary::Right)] = findMaterial("plywood")->absorption;
        const PlacementModel model = makePlacementModel(spec);
        const std::unique_ptr<PlacementLevels> levels = roomLevels(grid, model)();
        std::vector<double> level(3 * spec.frequencies_hz.size());
        ASSERT_EQ(placementCount(grid), 2 * 3 * 2 * 1 * 5);
        std::vector<double> across;
        for (int64_t i = 0; i < placementCount(grid); ++i) {
            const PairPlacement p = placementAt(grid, i);
            ASSERT_TRUE(p.seatAcross_m.has_value());
            if (i < 5) across.push_back(*p.seatAcross_m);  // the seat across runs fastest
            const std::vector<Point> seats = seatsOf(grid, p);
            EXPECT_EQ(seats[0].x_m, *p.seatAcross_m);
            EXPECT_NEAR(seats[1].x_m, *p.seatAcross_m - 0.6, 1e-15);
            levels->levels(p, level.data());
            const auto speakers = speakersOf(grid, p);
            spec.speakers.assign(speakers.begin(), speakers.end());
            spec.seats = seats;
            const RoomResponse response = computeRoomResponse(spec);
            for (size_t k = 0; k < level.size(); ++k)
                if (alike) ASSERT_NEAR(level[k], response.level_db[k], kMirrorTolerance_db) << i << " " << k;
                else ASSERT_TRUE(sameBits(level[k], response.level_db[k])) << i << " " << k;
        }
        EXPECT_EQ(across, (std::vector<double>{1.3, 1.55, 1.8, 2.05, 2.3}));
    }
}

TEST(PlacementModel, ThePairsAngleAtASeatAcrossTheRoomIsTheAngleBetweenItsSightLines) {
    PlacementGrid grid = gridOf();
    grid.seatAcross = LengthRange{0.5, 3.5, 0.5};
    for (int64_t i = 0; i < placementCount(grid); i += 7) {
        const PairPlacement p = placementAt(grid, i);
        const auto speakers = speakersOf(grid, p);
        const Point seat = seatsOf(grid, p)[0];
        // acos of the sight lines' dot product, seen from above.
        const double ax = speakers[0].x_m - seat.x_m, ay = speakers[0].y_m - seat.y_m;
        const double bx = speakers[1].x_m - seat.x_m, by = speakers[1].y_m - seat.y_m;
        const double expected =
            std::acos((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by))) * 180.0 / 3.14159265358979323846;
        EXPECT_NEAR(pairAngle_deg(grid, p), expected, 1e-9) << i;
        // On the centre line it is the symmetric triangle's.
        PairPlacement centred = p;
        centred.seatAcross_m = 0.5 * grid.room.x_m;
        EXPECT_NEAR(pairAngle_deg(grid, centred), pairAngle_deg(p), 1e-12);
    }
}

// A pair off the centre line, each speaker its own distance from its side
// wall: summed speaker by speaker where the pair is no mirror image of
// itself, mirrored where the two distances are the same, and the seat on
// the pair's own centre line.
TEST(PlacementModel, APairByItsSideDistancesIsScoredAsTheRoomSumsIt) {
    PlacementGrid grid = gridOf();
    grid.sideLeft = LengthRange{0.5, 1.0, 0.25};
    grid.sideRight = LengthRange{0.5, 1.5, 0.5};
    grid.seatFront = {2.6, 2.6, 1.0};
    ASSERT_EQ(gridProblem(grid), "");
    for (const bool alike : {true, false}) {
        RoomSpec spec = roomOf(grid);
        if (!alike) spec.absorption[size_t(Boundary::Right)] = findMaterial("plywood")->absorption;
        const PlacementModel model = makePlacementModel(spec);
        const std::unique_ptr<PlacementLevels> levels = roomLevels(grid, model)();
        std::vector<double> level(3 * spec.frequencies_hz.size());
        ASSERT_EQ(placementCount(grid), 2 * 9 * 2);
        size_t symmetric = 0;
        for (int64_t i = 0; i < placementCount(grid); ++i) {
            const PairPlacement p = placementAt(grid, i);
            const auto side = sideIndicesOf(grid, rangeIndicesAt(grid, i)[1]);
            const double left = grid.sideLeft->at(side[0]), right = grid.sideRight->at(side[1]);
            const auto speakers = speakersOf(grid, p);
            EXPECT_NEAR(speakers[0].x_m, left, 1e-15) << i;
            EXPECT_NEAR(grid.room.x_m - speakers[1].x_m, right, 1e-15) << i;
            const std::vector<Point> seats = seatsOf(grid, p);
            EXPECT_NEAR(seats[0].x_m, 0.5 * (speakers[0].x_m + speakers[1].x_m), 1e-15) << i;
            symmetric += p.shift_m == 0.0;
            levels->levels(p, level.data());
            spec.speakers.assign(speakers.begin(), speakers.end());
            spec.seats = seats;
            const RoomResponse response = computeRoomResponse(spec);
            for (size_t k = 0; k < level.size(); ++k)
                if (alike && p.shift_m == 0.0) ASSERT_NEAR(level[k], response.level_db[k], kMirrorTolerance_db) << i;
                else ASSERT_TRUE(sameBits(level[k], response.level_db[k])) << i << " " << k;
        }
        EXPECT_EQ(symmetric, 2u * 2u * 2u);  // 0.5 and 1.0 on both sides, at each front and height
    }
    grid.sideRight.reset();
    EXPECT_NE(gridProblem(grid).find("go together"), std::string::npos);
}

// Above the early orders the search shares each half of the late
// reflections between the placements whose speaker and seat differ along the
// run axis by the same amount (or add up to it): the levels are the room's
// to the rounding of the halves' buffers, and each half is worked out from
// its key alone, so the placements in another order (as threads take them)
// give the same bits.
TEST(PlacementModel, TheLateReflectionsSharedBetweenPlacementsAreTheRoomsOwn) {
    PlacementGrid grid = gridOf();  // fronts 0.4 and 0.6, seats 2.2 to 3.0: differences repeat
#ifndef NDEBUG
    // The sanitizers' build is many times slower: fewer pairs and seats,
    // their differences still repeating.
    grid.apart = {1.8, 2.0, 0.2};
    grid.seatFront = {2.2, 2.6, 0.2};
#endif
    struct Case {
        const char* name;
        bool drapes, sidesAlike;
    };
    for (const Case& c : {Case{"carpet", false, true}, Case{"carpet, sides unlike", false, false},
                          Case{"carpet and drapes", true, true}}) {
        RoomSpec spec = roomOf(grid);
        if (!c.drapes) spec.absorption[size_t(Boundary::Back)] = flatAbsorption(0.1);
        if (!c.sidesAlike) spec.absorption[size_t(Boundary::Right)] = flatAbsorption(0.15);
#ifdef NDEBUG
        spec.order = 30;
#else
        spec.order = 22;
#endif
        const PlacementModel model = makePlacementModel(spec);
        ASSERT_TRUE(model.pair.late) << c.name;
        const size_t nf = spec.frequencies_hz.size(), seats = 3, count = size_t(placementCount(grid));
        std::vector<double> forward(count * seats * nf), backward(count * seats * nf);
        const std::unique_ptr<PlacementLevels> first = roomLevels(grid, model)();
        for (size_t i = 0; i < count; ++i) first->levels(placementAt(grid, int64_t(i)), forward.data() + i * seats * nf);
        const std::unique_ptr<PlacementLevels> second = roomLevels(grid, model)();
        for (size_t i = count; i-- > 0;) second->levels(placementAt(grid, int64_t(i)), backward.data() + i * seats * nf);
        EXPECT_EQ(std::memcmp(forward.data(), backward.data(), forward.size() * sizeof(double)), 0) << c.name;
        double worst = 0.0;
#ifdef NDEBUG
        const size_t every = 1;
#else
        const size_t every = 3;  // a few placements against the room
#endif
        for (size_t i = 0; i < count; i += every) {
            const PairPlacement p = placementAt(grid, int64_t(i));
            const auto speakers = speakersOf(grid, p);
            spec.speakers.assign(speakers.begin(), speakers.end());
            spec.seats = seatsOf(grid, p);
            const RoomResponse response = computeRoomResponse(spec);
            for (size_t k = 0; k < seats * nf; ++k)
                worst = std::max(worst, std::fabs(forward[i * seats * nf + k] - response.level_db[k]));
        }
        std::printf("%s: at most %.2g dB from the room's levels\n", c.name, worst);
        EXPECT_LT(worst, 1e-4) << c.name;
    }
}
