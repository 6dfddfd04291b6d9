// The map of where to sit: its grid and its scores, which are those of the
// room's own response and of the placement search, bit for bit.
#include <gtest/gtest.h>

#include <cmath>

#include "room/PlacementModel.h"
#include "room/RoomResponse.h"
#include "room/SeatMap.h"

using namespace muravel::room;

namespace {

RoomSpec smallRoom() {
    RoomSpec spec;
    spec.size = {4.0, 5.5, 2.5};
    spec.speakers = {{0.7, 0.3, 1.2}, {3.3, 0.3, 1.2}};
    spec.seats = {{2.0, 2.4, 1.0}};
    spec.order = 4;
    spec.absorption[size_t(Boundary::Floor)] = flatAbsorption(0.3);
    spec.frequencies_hz = bandFrequencies(20, 300, 12);
    return spec;
}

} // namespace

TEST(SeatMap, TheGridTakesTheMultiplesOfTheStepClearOfTheWallsAndTheSpeakers) {
    std::string problem;
    const RoomSpec spec = smallRoom();
    const SeatMapGrid g = seatMapGridOf(spec.size, spec.speakers, 1.0, 0.1, 0.2, 1.0, problem);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(g.across.at(0), 0.2);
    EXPECT_EQ(g.across.at(g.across.count() - 1), 3.8);
    EXPECT_EQ(g.across.count(), 37);
    EXPECT_EQ(g.along.at(0), 0.2);
    EXPECT_EQ(g.along.at(g.along.count() - 1), 5.3);
    // The centre line is on the grid, as the placement search's seats are.
    EXPECT_EQ(g.seatAt(18).x_m, 2.0);
    EXPECT_EQ(g.seatAt(18).z_m, 1.0);
    // A position near a speaker is left out; one farther is kept.
    EXPECT_FALSE(g.keeps(5 + 1 * 37));  // (0.7, 0.3): the speaker itself
    EXPECT_TRUE(g.keeps(18 + 10 * 37));

    // In centimetres the same positions.
    const SeatMapGrid cm = seatMapGridOf(spec.size, spec.speakers, 0.01, 10, 20, 100, problem);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(cm.size(), g.size());
    EXPECT_NEAR(cm.seatAt(18).x_m, 2.0, 1e-12);
}

TEST(SeatMap, AGridWithoutASeatSaysWhy) {
    const RoomSpec spec = smallRoom();
    const struct {
        double step, minWall, seatHeight;
        std::string says;
    } cases[] = {
        {0.0, 0.2, 1.0, "--map-step"},
        {-0.1, 0.2, 1.0, "--map-step"},
        {0.1, 2.1, 1.0, "no seat is left"},   // the walls leave nothing across a 4 m room
        {0.1, 0.2, 2.4, "no seat is left"},   // the ears too near the ceiling
        {0.1, 0.2, 0.1, "no seat is left"},
        {0.00001, 0.2, 1.0, "positions"},     // far too many
    };
    for (const auto& c : cases) {
        std::string problem;
        seatMapGridOf(spec.size, spec.speakers, 1.0, c.step, c.minWall, c.seatHeight, problem);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.step << " " << c.minWall << ": " << problem;
    }
    // Speakers everywhere the walls leave room: nothing is left either.
    std::string problem;
    seatMapGridOf({1.0, 1.0, 2.5}, {{0.5, 0.5, 1.0}}, 1.0, 0.1, 0.2, 1.0, problem);
    EXPECT_NE(problem.find("of a speaker"), std::string::npos) << problem;
}

// A pair of the placement search is scored by the search's own levels: on
// the centre line the very score of a one-seat placement, bit for bit, and
// everywhere the score of room's levels at the seat to far below a display's
// resolution; other speakers by room's sum itself, bit for bit. On any
// number of threads alike.
TEST(SeatMap, EachScoreIsThePlacementSearchsOrTheRoomsAtThatSeatOnAnyNumberOfThreads) {
    for (const bool pair : {true, false}) {
        RoomSpec spec = smallRoom();
        if (!pair) spec.speakers.push_back({1.1, 5.0, 0.4});  // a third speaker: no pair of the search
        std::string problem;
        const SeatMapGrid g = seatMapGridOf(spec.size, spec.speakers, 1.0, 0.4, 0.2, 1.0, problem);
        ASSERT_EQ(problem, "");
        EXPECT_EQ(searchPairOf(spec.size, spec.speakers).has_value(), pair);
        const PlacementModel model = makePlacementModel(spec);
        const SeatMapResult one = scoreSeatMap(g, model, PlaceMetric::StdDev, 1);
        const SeatMapResult many = scoreSeatMap(g, model, PlaceMetric::StdDev, 7);
        ASSERT_EQ(one.score_db.size(), size_t(g.size()));
        int64_t kept = 0, onCentre = 0;
        for (int64_t i = 0; i < g.size(); ++i) {
            EXPECT_EQ(std::isnan(one.score_db[size_t(i)]), !g.keeps(i)) << i;
            if (!g.keeps(i)) continue;
            ++kept;
            EXPECT_EQ(many.score_db[size_t(i)], one.score_db[size_t(i)]) << i;
            RoomSpec seat = spec;
            seat.seats = {g.seatAt(i)};
            const RoomResponse r = computeRoomResponse(seat);
            SeatExtremes extremes;
            const size_t nf = r.frequencies_hz.size();
            const double room = placementScore(r.level_db.data(), 1, nf, PlaceMetric::StdDev, &extremes);
            if (!pair) {
                EXPECT_EQ(one.score_db[size_t(i)], room) << i;
                continue;
            }
            EXPECT_NEAR(one.score_db[size_t(i)], room, 1e-9) << i;
            if (g.seatAt(i).x_m != 2.0) continue;
            // The search's placement of that pair with its one seat here.
            ++onCentre;
            PlacementGrid search;
            search.room = spec.size;
            search.seatHeight = 1.0;
            PairPlacement p = *searchPairOf(spec.size, spec.speakers);
            p.seatFront_m = g.seatAt(i).y_m;
            std::vector<double> level(nf);
            roomLevels(search, model)()->levels(p, level.data());
            EXPECT_EQ(one.score_db[size_t(i)], placementScore(level.data(), 1, nf, PlaceMetric::StdDev, &extremes)) << i;
        }
        EXPECT_GT(kept, 20);
        EXPECT_EQ(onCentre > 0, pair);
        ASSERT_GE(one.best, 0);
        EXPECT_EQ(one.best, many.best);
        for (double s : one.score_db) {
            if (!std::isnan(s)) {
                EXPECT_LE(one.score_db[size_t(one.best)], s);
            }
        }
    }
}

TEST(SeatMap, FilteredSourcesAreScoredAsTheRoomFiltersThemEvenForAPairOfTheSearch) {
    RoomSpec spec = smallRoom();
    ASSERT_TRUE(searchPairOf(spec.size, spec.speakers).has_value());
    // The pair crossed to a subwoofer, which is delayed and inverted.
    spec.speakers.push_back({0.4, 0.4, 0.3});
    spec.chains.resize(3);
    for (size_t k = 0; k < 3; ++k) {
        spec.chains[k].half = k < 2 ? CrossoverHalf::High : CrossoverHalf::Low;
        spec.chains[k].crossover_hz = 70.0;
    }
    spec.chains[2].delay_s = 0.004;
    spec.chains[2].invert = true;
    std::string problem;
    SeatMapGrid g = seatMapGridOf(spec.size, spec.speakers, 1.0, 0.5, 0.2, 1.0, problem);
    ASSERT_EQ(problem, "");
    g.chains = spec.chains;
    g.frequencies_hz = spec.frequencies_hz;
    const PlacementModel model = makePlacementModel(spec);
    const SeatMapResult map = scoreSeatMap(g, model, PlaceMetric::StdDev, 3);
    // The subwoofer's settings change the map.
    SeatMapGrid unfiltered = g;
    unfiltered.chains.clear();
    const SeatMapResult plain = scoreSeatMap(unfiltered, model, PlaceMetric::StdDev, 3);
    size_t differ = 0, kept = 0;
    for (int64_t i = 0; i < g.size(); ++i) {
        if (!g.keeps(i)) continue;
        ++kept;
        RoomSpec seat = spec;
        seat.seats = {g.seatAt(i)};
        const RoomResponse r = computeRoomResponse(seat);
        SeatExtremes extremes;
        EXPECT_EQ(map.score_db[size_t(i)],
                  placementScore(r.level_db.data(), 1, r.frequencies_hz.size(), PlaceMetric::StdDev, &extremes))
            << i;
        differ += plain.score_db[size_t(i)] != map.score_db[size_t(i)];
    }
    EXPECT_GT(kept, 10u);
    EXPECT_EQ(differ, kept);
}
