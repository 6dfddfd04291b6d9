// The subwoofer search: the table of the positions' pressures against the
// room's own sum, the optimiser on cases built so that the best settings are
// known, and the search the same for any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "room/RoomResponse.h"
#include "room/SubOptimiser.h"
#include "room/SubPositions.h"
#include "room/SubPressures.h"
#include "room/SubSearch.h"

using namespace muravel::room;

namespace {

RoomSpec smallRoom(int order) {
    RoomSpec spec;
    spec.size = {4.0, 5.0, 2.5};
    for (OctaveCoefficients& a : spec.absorption) a = flatAbsorption(0.2);
    spec.order = order;
    spec.speakers = {{1.0, 0.6, 0.9}, {3.0, 0.6, 0.9}};
    spec.seats = {{1.5, 3.2, 1.0}, {2.0, 3.2, 1.0}, {2.5, 3.2, 1.0}};
    spec.frequencies_hz = bandFrequencies(20.0, 120.0, 12);
    return spec;
}

// A table made by hand: pressure(position, seat, f) and mains(seat, f).
template <class Mains, class Sub>
SubPressureTable handTable(size_t positions, size_t seats, Mains mains, Sub sub) {
    SubPressureTable t;
    t.frequencies_hz = bandFrequencies(20.0, 120.0, 24);
    t.seats = seats;
    t.positions.assign(positions, Point{1.0, 1.0, 0.3});
    const size_t nf = t.frequencies();
    for (size_t s = 0; s < seats; ++s)
        for (size_t k = 0; k < nf; ++k) {
            const std::complex<double> m = mains(s, t.frequencies_hz[k]);
            t.mainsRe.push_back(m.real());
            t.mainsIm.push_back(m.imag());
        }
    for (size_t p = 0; p < positions; ++p)
        for (size_t s = 0; s < seats; ++s)
            for (size_t k = 0; k < nf; ++k) {
                const std::complex<double> v = sub(p, s, t.frequencies_hz[k]);
                t.re.push_back(v.real());
                t.im.push_back(v.imag());
            }
    return t;
}

std::complex<double> delayed(double f, double t_ms) { return std::polar(1.0, -2.0 * std::numbers::pi * f * t_ms / 1000.0); }

} // namespace

TEST(SubSearch, TrialLevelsAreTheRoomsToTheBit) {
    // Mains high-passed and sealed, subwoofers low-passed and ported, each
    // with a gain, a delay and a polarity of its own: the table's trial adds
    // what room adds, in its order, so every level is the same double.
    const RoomSpec mains = [] {
        RoomSpec spec = smallRoom(6);
        SourceChain high;
        high.half = CrossoverHalf::High;
        high.crossover_hz = 80.0;
        high.rollOff = RollOff{RollOff::Kind::Sealed, 45.0, 0.8};
        spec.chains = {high, high};
        return spec;
    }();
    SourceChain low;
    low.half = CrossoverHalf::Low;
    low.crossover_hz = 80.0;
    low.rollOff = RollOff{RollOff::Kind::Ported, 22.0, kButterworthQ};
    const std::vector<Point> positions = subPositions(mains.size, SubLayout::Both, 0.2, 0.3, 0.0);
    ASSERT_EQ(positions.size(), 8u);
    const SubPressureTable table = makeSubPressureTable(mains, positions, low, 3);

    const size_t chosen[] = {6, 1, 4};
    const SubTuning tuning[] = {{-3.5, 4.25, false}, {0.0, 0.0, true}, {2.0, 17.0, false}};
    RoomSpec all = mains;
    for (size_t j = 0; j < 3; ++j) {
        all.speakers.push_back(positions[chosen[j]]);
        all.chains.push_back(subChainOf(tuning[j], low));
    }
    all.subwoofers = 3;
    const RoomResponse room = computeRoomResponse(all);
    SubTrial trial(table);
    std::vector<double> level(room.level_db.size());
    trial.levels(chosen, tuning, 3, level.data());
    for (size_t i = 0; i < level.size(); ++i) EXPECT_EQ(level[i], room.level_db[i]) << i;

    // A plain subwoofer (no filters, 0 dB, 0 ms, normal) too: room adds its
    // sum untouched.
    RoomSpec plainMains = smallRoom(6);
    const SubPressureTable plainTable = makeSubPressureTable(plainMains, positions, SourceChain{}, 1);
    plainMains.speakers.push_back(positions[chosen[0]]);
    plainMains.subwoofers = 1;
    const RoomResponse plainRoom = computeRoomResponse(plainMains);
    SubTrial plainTrial(plainTable);
    const SubTuning none{};
    plainTrial.levels(chosen, &none, 1, level.data());
    for (size_t i = 0; i < level.size(); ++i) EXPECT_EQ(level[i], plainRoom.level_db[i]) << i;
}

TEST(SubSearch, TheTableIsTheSameForAnyNumberOfThreads) {
    const RoomSpec spec = smallRoom(6);
    const std::vector<Point> positions = subPositions(spec.size, SubLayout::Grid, 0.2, 0.3, 1.0);
    const SubPressureTable one = makeSubPressureTable(spec, positions, SourceChain{}, 1);
    const SubPressureTable many = makeSubPressureTable(spec, positions, SourceChain{}, 5);
    EXPECT_EQ(one.re, many.re);
    EXPECT_EQ(one.im, many.im);
    EXPECT_EQ(one.mainsRe, many.mainsRe);
}

TEST(SubSearch, APositionOutsideTheRoomOrAtASeatIsRefused) {
    const RoomSpec spec = smallRoom(4);
    EXPECT_THROW(makeSubPressureTable(spec, {{4.5, 1.0, 0.3}}, SourceChain{}, 1), std::invalid_argument);
    EXPECT_THROW(makeSubPressureTable(spec, {spec.seats[1]}, SourceChain{}, 1), std::invalid_argument);
}

TEST(SubSearch, PositionsOfEachLayout) {
    const RoomSize room{4.0, 5.0, 2.5};
    const std::vector<Point> corners = subPositions(room, SubLayout::Corners, 0.25, 0.3, 0.0);
    const std::vector<Point> expected{{0.25, 0.25, 0.3}, {3.75, 0.25, 0.3}, {0.25, 4.75, 0.3}, {3.75, 4.75, 0.3}};
    EXPECT_EQ(corners, expected);
    const std::vector<Point> mid = subPositions(room, SubLayout::Midwalls, 0.25, 0.3, 0.0);
    const std::vector<Point> midExpected{{2.0, 0.25, 0.3}, {2.0, 4.75, 0.3}, {0.25, 2.5, 0.3}, {3.75, 2.5, 0.3}};
    EXPECT_EQ(mid, midExpected);
    EXPECT_EQ(subPositions(room, SubLayout::Both, 0.25, 0.3, 0.0).size(), 8u);
    // The grid: 3.5 m along the front and back walls at 0.5 m (8 each,
    // corners included), 4.5 m up the sides less the two corners (8 each).
    const std::vector<Point> grid = subPositions(room, SubLayout::Grid, 0.25, 0.3, 0.5);
    EXPECT_EQ(grid.size(), 32u);
    for (const Point& p : grid) {
        const bool onWall = p.x_m == 0.25 || p.x_m == 3.75 || p.y_m == 0.25 || p.y_m == 4.75;
        EXPECT_TRUE(onWall) << p.x_m << "," << p.y_m;
        EXPECT_EQ(p.z_m, 0.3);
    }
    // A step that does not divide the wall stops short of its far end.
    EXPECT_EQ(subPositions(room, SubLayout::Grid, 0.25, 0.3, 3.0).size(), 6u);
    // A room twice `wall` across: both sides' lines are one.
    EXPECT_EQ(subPositions({0.5, 5.0, 2.5}, SubLayout::Corners, 0.25, 0.3, 0.0).size(), 2u);
}

TEST(SubSearch, CombinationCountsAndLimits) {
    EXPECT_EQ(subCombinationCount(8, 2), 28);
    EXPECT_EQ(subCombinationCount(8, 4), 70);
    EXPECT_EQ(subCombinationCount(3, 4), 0);
    EXPECT_EQ(subCombinationCount(100, 1), 100);
    EXPECT_EQ(subCombinationCount(1000000, 4), INT64_MAX);
    EXPECT_FALSE(subSearchProblem(8, 4, 3, 40));
    const auto tooFew = subSearchProblem(2, 3, 3, 40);
    ASSERT_TRUE(tooFew);
    EXPECT_NE(tooFew->find("only 2 positions"), std::string::npos) << *tooFew;
    const auto tooMany = subSearchProblem(200, 4, 3, 40);
    ASSERT_TRUE(tooMany);
    EXPECT_NE(tooMany->find("64684950 combinations"), std::string::npos) << *tooMany;
    const auto tooMuch = subSearchProblem(60, 4, 3, 40);
    ASSERT_TRUE(tooMuch);
    EXPECT_NE(tooMuch->find("terms"), std::string::npos) << *tooMuch;
    EXPECT_TRUE(subSearchProblem(8, 0, 3, 40));
    EXPECT_TRUE(subSearchProblem(8, 5, 3, 40));
}

// Cases built so that the best settings are known.
TEST(SubSearch, TheOptimiserFindsTheKnownBest) {
    // A delay equal to the path difference: the second subwoofer's sound
    // arrives 4 ms before the first's and the mains', so delaying it by 4 ms
    // (and the first not at all) makes every source add in phase: flat,
    // score 0; at 0 ms it comb-filters. The sources' strengths (the mains
    // 0.2, the subwoofers 1 and 8) are beyond what the gains' 16 dB can
    // equalise, so no two can cancel each other for another flat answer; the
    // polarity then does not matter (in phase, any sum of the three is flat).
    {
        const double ahead_ms = 4.0;
        const SubPressureTable t = handTable(
            2, 1, [](size_t, double f) { return 0.2 * delayed(f, 10.0); },
            [&](size_t p, size_t, double f) { return p == 0 ? delayed(f, 10.0) : 8.0 * delayed(f, 10.0 - ahead_ms); });
        SubTrial trial(t);
        const size_t both[] = {0, 1};
        const SubTuning plain[2] = {};
        const double before = trial.score(both, plain, 2, PlaceMetric::StdDev);
        EXPECT_GT(before, 0.5);
        const SubChoice c = optimiseSubs(trial, both, 2, PlaceMetric::StdDev);
        EXPECT_LT(c.score_db, 1e-4);
        EXPECT_NEAR(c.settings[0].delay_ms, 0.0, 0.005);
        EXPECT_NEAR(c.settings[1].delay_ms, ahead_ms, 0.005);
    }
    // Inverting one subwoofer: the second's pressure is the negative of a
    // shape that, added to the first's, is flat (1 + h and -(1 - h)); at
    // normal polarity the two leave 2h, which is not. One of them inverted
    // (with no mains, either) at equal gains and delays they give 2, flat at
    // every frequency.
    {
        const auto h = [](double f) { return 0.5 * delayed(f, 3.0) * (1.0 + 0.6 * delayed(f, 7.0)); };
        const SubPressureTable t = handTable(
            2, 2, [](size_t, double) { return std::complex<double>(0.0); },
            [&](size_t p, size_t, double f) { return p == 0 ? 1.0 + h(f) : -(1.0 - h(f)); });
        SubTrial trial(t);
        const size_t both[] = {0, 1};
        const SubChoice c = optimiseSubs(trial, both, 2, PlaceMetric::Seats);
        EXPECT_NE(c.settings[0].invert, c.settings[1].invert);
        EXPECT_LT(c.score_db, 0.005);
        EXPECT_NEAR(c.settings[0].gain_db, c.settings[1].gain_db, 0.015);
        EXPECT_NEAR(c.settings[0].delay_ms, c.settings[1].delay_ms, 0.005);
        SubTuning normal[2] = {c.settings[0], c.settings[1]};
        normal[1].invert = normal[0].invert;
        EXPECT_GT(trial.score(both, normal, 2, PlaceMetric::Seats), 1.0);
    }
    // A gain: the mains alone comb-filter (a 5 ms echo at half strength) and
    // the subwoofer's pressure is the echo, inverted: at 0 dB and 0 ms it
    // cancels the echo exactly and leaves the mains flat; any other gain or
    // delay leaves a ripple.
    {
        const SubPressureTable t = handTable(
            1, 1, [](size_t, double f) { return 1.0 + 0.5 * delayed(f, 5.0); },
            [](size_t, size_t, double f) { return -0.5 * delayed(f, 5.0); });
        SubTrial trial(t);
        const size_t one[] = {0};
        const SubChoice c = optimiseSubs(trial, one, 1, PlaceMetric::StdDev);
        EXPECT_LT(c.score_db, 1e-4);
        EXPECT_NEAR(c.settings[0].gain_db, 0.0, 0.005);
        EXPECT_NEAR(c.settings[0].delay_ms, 0.0, 0.005);
    }
    // The polarity against the mains: the same echo with the subwoofer's
    // pressure not inverted; only the subwoofer inverted cancels it, so even a
    // lone subwoofer's polarity is chosen.
    {
        const SubPressureTable t = handTable(
            1, 1, [](size_t, double f) { return 1.0 + 0.5 * delayed(f, 5.0); },
            [](size_t, size_t, double f) { return 0.5 * delayed(f, 5.0); });
        SubTrial trial(t);
        const size_t one[] = {0};
        const SubChoice c = optimiseSubs(trial, one, 1, PlaceMetric::StdDev);
        EXPECT_TRUE(c.settings[0].invert);
        EXPECT_LT(c.score_db, 1e-4);
        EXPECT_NEAR(c.settings[0].gain_db, 0.0, 0.005);
    }
}

TEST(SubSearch, TwoSeatsSymmetricAboutAPositionPreferIt) {
    // A room, a pair and two seats symmetric about the centre line: a
    // subwoofer in the middle of the front or the back wall plays the two
    // seats alike (a spread of 0 up to rounding), one by a side wall does not.
    RoomSpec spec = smallRoom(8);
    spec.seats = {{1.5, 3.2, 1.0}, {2.5, 3.2, 1.0}};
    const std::vector<Point> positions = subPositions(spec.size, SubLayout::Midwalls, 0.2, 0.3, 0.0);
    const SubPressureTable table = makeSubPressureTable(spec, positions, SourceChain{}, 2);
    const SubSearchSummary s = searchSubs(table, 1, PlaceMetric::Spread, 2);
    ASSERT_EQ(s.scored.size(), 4u);
    const ScoredSubs& best = s.scored[s.ranking[0]];
    EXPECT_EQ(positions[best.positions[0]].x_m, 2.0);
    EXPECT_LT(best.score_db, 1e-9);
    for (size_t side : {2, 3}) EXPECT_GT(s.scored[side].score_db, 0.1) << side;
}

TEST(SubSearch, TheSameResultForAnyNumberOfThreads) {
    const RoomSpec spec = smallRoom(4);
    const std::vector<Point> positions = subPositions(spec.size, SubLayout::Corners, 0.2, 0.3, 0.0);
    const SubPressureTable table = makeSubPressureTable(spec, positions, SourceChain{}, 2);
    const SubSearchSummary one = searchSubs(table, 2, PlaceMetric::Seats, 1);
    const SubSearchSummary many = searchSubs(table, 2, PlaceMetric::Seats, 4);
    ASSERT_EQ(one.scored.size(), 6u);
    ASSERT_EQ(many.scored.size(), 6u);
    EXPECT_EQ(one.ranking, many.ranking);
    for (size_t i = 0; i < one.scored.size(); ++i) {
        EXPECT_EQ(one.scored[i].score_db, many.scored[i].score_db) << i;
        EXPECT_EQ(one.scored[i].before_db, many.scored[i].before_db) << i;
        for (size_t j = 0; j < 2; ++j) {
            EXPECT_EQ(one.scored[i].settings[j].gain_db, many.scored[i].settings[j].gain_db);
            EXPECT_EQ(one.scored[i].settings[j].delay_ms, many.scored[i].settings[j].delay_ms);
            EXPECT_EQ(one.scored[i].settings[j].invert, many.scored[i].settings[j].invert);
        }
        // The settings chosen never score worse than the plain ones.
        EXPECT_LE(one.scored[i].score_db, one.scored[i].before_db) << i;
    }
}
