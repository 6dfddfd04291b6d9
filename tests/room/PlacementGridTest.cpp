/*
 * Checks how a grid of lengths becomes numbered pair placements, and which of them are kept. An
 * index is split into one step per range, the steps become lengths in metres, and those give the
 * speaker and seat positions that the wall and angle rules judge. Most cases start from one
 * example grid and change only what they test. Results that should come out as typed are compared
 * exactly, and only those that pass through further arithmetic get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "room/PlacementGrid.h"

using namespace muravel::room;

namespace {

// The listening room of the examples: 4.0 x 5.5 x 2.5 m.
PlacementGrid exampleGrid() {
    PlacementGrid g;
    g.room = {4.0, 5.5, 2.5};
    // Nine values here, then 3 apart, 2 heights and 4 seat distances. The index tests below have
    // these counts written in, so a changed range means changing them too.
    g.front = {0.2, 1.0, 0.1};
    g.apart = {1.6, 2.4, 0.4};
    g.height = {0.8, 1.0, 0.2};
    g.seatFront = {2.0, 3.5, 0.5};
    return g;
}

} // namespace

TEST(LengthRange, EndsOnTheLastLengthAndGivesDecimalsAsTyped) {
    const LengthRange range{0.2, 1.0, 0.05};
    // 0.8 m in steps of 0.05 is 16 steps, and both ends count, giving 17.
    ASSERT_EQ(range.count(), 17);
    EXPECT_EQ(range.at(16), 1.0);
    EXPECT_EQ(range.at(0), 0.2);
    // 0.2 + 3 x 0.05 in binary is 0.35000000000000003; the grid gives 0.35.
    EXPECT_EQ(range.at(3), std::strtod("0.35", nullptr));
    // Printing to two decimals drops the binary rounding error, and reading the text back gives
    // the double nearest to the typed decimal. Two decimals are enough because neither the start
    // nor the step has more.
    for (int64_t i = 0; i < range.count(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", 0.2 + 0.05 * double(i));
        EXPECT_EQ(range.at(i), std::strtod(text, nullptr)) << i;
    }
}

TEST(LengthRange, CountsOfTypicalRanges) {
    struct Case {
        LengthRange range;
        int64_t count;
    };
    const Case cases[] = {
        {{1.0, 1.0, 0.05}, 1},   // one value fixes it
        {{1.0, 1.0, 0.0}, 0},    // no step: nothing to count (refused before a search)
        {{0.5, 0.74, 0.05}, 5},  // a last length between two steps is not reached
        {{2.0, 1.0, 0.05}, 0},   // backwards
        {{0.0, 3.0, 0.1}, 31},
        {{12.0, 48.0, 6.0}, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(c.range.count(), c.count) << c.range.first << ".." << c.range.last;
}

TEST(PlacementGrid, TheSeatDistanceRunsFastestThenHeightApartFront) {
    const PlacementGrid g = exampleGrid();
    ASSERT_EQ(placementCount(g), 9 * 3 * 2 * 4);
    // There are four seat distances, so index 4 is the first where the seat starts over and the
    // height moves on.
    const PairPlacement first = placementAt(g, 0), second = placementAt(g, 1), fifth = placementAt(g, 4);
    EXPECT_EQ(first.seatFront_m, 2.0);
    EXPECT_EQ(second.seatFront_m, 2.5);
    EXPECT_EQ(second.height_m, first.height_m);
    EXPECT_EQ(fifth.height_m, 1.0);
    EXPECT_EQ(fifth.seatFront_m, 2.0);
    const PairPlacement last = placementAt(g, placementCount(g) - 1);
    EXPECT_EQ(last.front_m, 1.0);
    EXPECT_EQ(last.apart_m, 2.4);
    EXPECT_EQ(last.height_m, 1.0);
    EXPECT_EQ(last.seatFront_m, 3.5);
    for (int64_t i = 0; i < placementCount(g); ++i) {
        const auto at = rangeIndicesAt(g, i);
        // Rebuilds the index from its steps, multiplying by the counts of apart, height and seat
        // distance. The last one is ((8 x 3 + 2) x 2 + 1) x 4 + 3 = 215.
        EXPECT_EQ(((at[0] * 3 + at[1]) * 2 + at[2]) * 4 + at[3], i);
    }
}

TEST(PlacementGrid, LengthsInTheUnitOfTheGridBecomeMetres) {
    PlacementGrid g = exampleGrid();
    // The unit scales the ranges, the seat height and the seat offsets but not the room, which
    // stays in metres: the main seat is still at 2.0, half of the 4.0 m width.
    g.metresPerUnit = 0.3048;  // feet
    g.front = {2.0, 2.0, 0.5};
    g.apart = {6.0, 6.0, 0.5};
    g.height = {3.0, 3.0, 0.5};
    g.seatFront = {10.0, 10.0, 0.5};
    g.seatHeight = 3.5;
    g.seatOffsets = {-2.0};
    const PairPlacement p = placementAt(g, 0);
    EXPECT_EQ(p.front_m, 2.0 * 0.3048);
    EXPECT_EQ(p.seatFront_m, 10.0 * 0.3048);
    const auto speakers = speakersOf(g, p);
    EXPECT_DOUBLE_EQ(speakers[1].x_m - speakers[0].x_m, 6.0 * 0.3048);
    EXPECT_EQ(speakers[0].z_m, 3.0 * 0.3048);
    const auto seats = seatsOf(g, p);
    ASSERT_EQ(seats.size(), 2u);
    EXPECT_EQ(seats[0].x_m, 2.0);
    EXPECT_EQ(seats[1].x_m, 2.0 - 2.0 * 0.3048);
    EXPECT_EQ(seats[1].z_m, 3.5 * 0.3048);
}

TEST(PlacementGrid, TheAngleOfThePairAtTheSeat) {
    EXPECT_NEAR(pairAngle_deg({0.5, 2.0, 1.0, 0.5 + std::sqrt(3.0)}), 60.0, 1e-12);  // the equilateral triangle
    EXPECT_NEAR(pairAngle_deg({0.5, 2.0, 1.0, 1.5}), 90.0, 1e-12);
    // Here the seat is in line with the speakers, so its depth is zero and the angle must still
    // come out as exactly 180.
    EXPECT_EQ(pairAngle_deg({1.0, 2.0, 1.0, 1.0}), 180.0);
}

TEST(PlacementGrid, WhichPlacementsTheRulesLeaveOut) {
    PlacementGrid g = exampleGrid();
    g.seatOffsets = {0.6};
    struct Case {
        PairPlacement placement;
        LeftOut why;
    };
    // Two metres apart and this far back gives 60 degrees, so these rows pass the angle rule and
    // fail only on the length they change. A seat level with the speakers would also be too wide
    // at 180 degrees, so SeatNotBehind has to be decided before Angle.
    const double equilateral = std::sqrt(3.0);
    const Case cases[] = {
        {{0.5, 2.0, 1.0, 0.5 + equilateral}, LeftOut::None},
        {{0.2, 2.0, 1.0, 0.2 + equilateral}, LeftOut::None},             // exactly the minimum from the front wall
        {{0.19, 2.0, 1.0, 0.19 + equilateral}, LeftOut::SpeakerNearBoundary},
        {{0.5, 3.7, 1.0, 3.7}, LeftOut::SpeakerNearBoundary},             // 0.15 m from the side walls
        {{0.5, 2.0, 2.35, 0.5 + equilateral}, LeftOut::SpeakerNearBoundary},  // under the ceiling
        {{0.5, 2.0, 0.1, 0.5 + equilateral}, LeftOut::SpeakerNearBoundary},   // on the floor
        {{3.0, 2.0, 1.0, 5.4}, LeftOut::SeatNearBoundary},                // against the back wall
        {{1.0, 2.0, 1.0, 1.0}, LeftOut::SeatNotBehind},
        {{1.0, 2.0, 1.0, 0.8}, LeftOut::SeatNotBehind},
        {{0.5, 2.0, 1.0, 1.5}, LeftOut::Angle},   // 90 degrees: too wide
        {{0.5, 1.0, 1.0, 3.5}, LeftOut::Angle},   // 19 degrees: too narrow
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftOutOf(g, c.placement), c.why) << c.placement.front_m << " " << c.placement.apart_m << " "
                                                    << c.placement.height_m << " " << c.placement.seatFront_m;
    // A seat beside the main one counts as well: 1.9 m beside it is 0.1 m from a wall.
    g.seatOffsets = {1.9};
    EXPECT_EQ(leftOutOf(g, {0.5, 2.0, 1.0, 0.5 + equilateral}), LeftOut::SeatNearBoundary);
    // The same seat 0.1 m from the wall now passes, so the limit is read from the grid.
    g.minWall = 0.05;
    EXPECT_EQ(leftOutOf(g, {0.5, 2.0, 1.0, 0.5 + equilateral}), LeftOut::None);
}

TEST(PlacementGrid, ProblemsThatStopASearch) {
    struct Case {
        const char* what;
        void (*change)(PlacementGrid&);
        const char* says;
    };
    // Each change goes to a fresh example grid. The huge case has 5,000,001 seat distances times
    // 54 other combinations, about 270 million placements.
    const Case cases[] = {
        {"backwards", [](PlacementGrid& g) { g.front = {1.0, 0.2, 0.05}; }, "--front: the range from 1 m to 0.2 m runs backwards"},
        {"step 0", [](PlacementGrid& g) { g.apart.step = 0.0; }, "--step"},
        {"huge", [](PlacementGrid& g) { g.seatFront = {0.0, 5.0, 1e-6}; }, "placements, more than the 20000000"},
        {"seat on the floor", [](PlacementGrid& g) { g.seatHeight = 0.1; }, "--seat-height: 0.1 m is closer than 0.2 m"},
        {"seat in the wall", [](PlacementGrid& g) { g.seatOffsets = {0.5, -1.9}; }, "--seat-offsets: a seat -1.9 m"},
        {"angle", [](PlacementGrid& g) { g.angleLow_deg = 70, g.angleHigh_deg = 50; }, "--angle"},
        {"room", [](PlacementGrid& g) { g.room.z_m = 0.0; }, "--size"},
        {"min-wall", [](PlacementGrid& g) { g.minWall = -0.1; }, "--min-wall"},
    };
    // An empty text means no problem. With the unchanged grid accepted, each message below can
    // only come from its own change.
    EXPECT_EQ(gridProblem(exampleGrid()), "");
    for (const Case& c : cases) {
        PlacementGrid g = exampleGrid();
        c.change(g);
        EXPECT_NE(gridProblem(g).find(c.says), std::string::npos) << c.what << ": " << gridProblem(g);
    }
}
