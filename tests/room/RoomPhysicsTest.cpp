// The whole-room model held to physics, not to its own code: the free-field
// law, reciprocity, the rigid room's axial modes, the four-boundary model's
// path differences and convergence with the order.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "model/PathTable.h"
#include "model/Response.h"
#include "room/EarlyReflections.h"
#include "room/RoomResponse.h"
#include "shell/RoomSettings.h"

using namespace muravel;
using namespace muravel::room;

namespace {

RoomSpec specWithAbsorption(double a) {
    RoomSpec spec;
    for (OctaveCoefficients& bands : spec.absorption) bands = flatAbsorption(a);
    return spec;
}

double distance(const Point& p, const Point& q) {
    return std::hypot(p.x_m - q.x_m, p.y_m - q.y_m, p.z_m - q.z_m);
}

TEST(RoomPhysics, WallsThatAbsorbEverythingLeaveTheFreeField) {
    RoomSpec spec = specWithAbsorption(1.0);
    spec.size = {5.1, 6.3, 2.7};
    spec.speakers = {{1.2, 0.6, 0.9}};
    spec.seats = {{2.55, 4.0, 1.1}, {1.2, 0.9, 0.9}, {4.9, 6.2, 2.6}};
    spec.frequencies_hz = bandFrequencies(20.0, 300.0, 12);
    for (int order : {0, 1, 7, 20}) {
        spec.order = order;
        const RoomResponse r = computeRoomResponse(spec);
        for (size_t s = 0; s < spec.seats.size(); ++s) {
            const double expected = -20.0 * std::log10(distance(spec.speakers[0], spec.seats[s]));
            for (size_t f = 0; f < r.frequencies_hz.size(); ++f)
                EXPECT_NEAR(r.level(s, f), expected, 1e-12) << "order " << order << " seat " << s;
        }
    }
}

TEST(RoomPhysics, SwappingSpeakerAndSeatGivesTheSameResponse) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.02, 0.98);
    RoomSpec spec;
    spec.size = {4.3, 5.9, 2.6};
    // Each boundary its own material and number, so a swap that mixed up the
    // walls would show.
    spec.absorption = {flatAbsorption(0.05), findMaterial("gypsum-board")->absorption, flatAbsorption(0.4),
                       findMaterial("heavy-velour")->absorption, findMaterial("carpet")->absorption,
                       flatAbsorption(0.2)};
    spec.order = 12;
    spec.frequencies_hz = bandFrequencies(20.0, 300.0, 24);
    for (int trial = 0; trial < 5; ++trial) {
        const Point a{unit(random) * spec.size.x_m, unit(random) * spec.size.y_m, unit(random) * spec.size.z_m};
        const Point b{unit(random) * spec.size.x_m, unit(random) * spec.size.y_m, unit(random) * spec.size.z_m};
        spec.speakers = {a};
        spec.seats = {b};
        const RoomResponse forward = computeRoomResponse(spec);
        spec.speakers = {b};
        spec.seats = {a};
        const RoomResponse backward = computeRoomResponse(spec);
        for (size_t f = 0; f < forward.frequencies_hz.size(); ++f)
            EXPECT_NEAR(forward.level(0, f), backward.level(0, f), 1e-9) << "trial " << trial << " at "
                                                                         << forward.frequencies_hz[f] << " Hz";
    }
}

// A long room with the speaker and the seat on the centre line of its
// cross-section, a node of every odd cross mode: below the first even one
// (c / Y = 114 Hz) only the modes along the length are excited.
TEST(RoomPhysics, RigidWallsPeakAtTheAxialModesAsTheOrderGrows) {
    RoomSpec spec = specWithAbsorption(0.0);
    spec.size = {8.0, 3.0, 2.5};
    spec.speakers = {{0.5, 1.5, 1.25}};
    spec.seats = {{7.3, 1.5, 1.25}};
    for (int n = 1; n <= 4; ++n) {
        const double mode_hz = spec.speedOfSound_mps * n / (2.0 * spec.size.x_m);
        spec.frequencies_hz.clear();
        for (int i = 0; i <= 200; ++i) spec.frequencies_hz.push_back(mode_hz * (0.92 + 0.16 * i / 200.0));
        double previousError = 1.0;
        double previousPeak = -1e9;
        for (int order : {10, 20, 40}) {
            spec.order = order;
            const RoomResponse r = computeRoomResponse(spec);
            size_t best = 0;
            for (size_t f = 1; f < r.frequencies_hz.size(); ++f)
                if (r.level(0, f) > r.level(0, best)) best = f;
            const double error = std::fabs(r.frequencies_hz[best] - mode_hz) / mode_hz;
            EXPECT_LT(error, previousError) << "mode " << n << " order " << order;
            EXPECT_GT(r.level(0, best), previousPeak) << "mode " << n << " order " << order;
            previousError = error;
            previousPeak = r.level(0, best);
        }
        EXPECT_LT(previousError, 0.015) << "mode " << n << " at order 40";
    }
}

// The program's own model: the listener on the speaker's axis at the same
// height and side-wall distance, one reflection from the floor, the side
// wall, the wall behind the speaker and the ceiling, none weakened by its
// length. The same geometry as a room: the side wall on the left, the wall
// behind the speaker in front, the right and back walls absorbing everything.
struct FaithfulRoom {
    shell::RoomSettings settings;
    RoomSpec spec;
};

FaithfulRoom faithfulRoom(int16_t height, int16_t listen, int16_t floor, int16_t side, int16_t rear) {
    FaithfulRoom room;
    room.settings.roomHeight = height;
    room.settings.listenDistance = listen;
    room.settings.floorDistance = floor;
    room.settings.sideDistance = side;
    room.settings.rearDistance = rear;
    room.settings.floorEntry = std::to_string(floor);
    room.settings.sideEntry = std::to_string(side);
    room.settings.rearEntry = std::to_string(rear);
    constexpr double in = 0.0254;
    RoomSpec& spec = room.spec;
    spec.size = {(2.0 * side + 50.0) * in, (rear + listen + 50.0) * in, height * in};
    spec.speakers = {{side * in, rear * in, floor * in}};
    spec.seats = {{side * in, (rear + listen) * in, floor * in}};
    for (OctaveCoefficients& bands : spec.absorption) bands = flatAbsorption(0.0);
    spec.absorption[size_t(Boundary::Right)] = flatAbsorption(1.0);
    spec.absorption[size_t(Boundary::Back)] = flatAbsorption(1.0);
    spec.order = 1;
    spec.spreadingLoss = false;
    return room;
}

TEST(RoomPhysics, FourBoundariesAtOrderOneHaveTheFaithfulPathDifferences) {
    const FaithfulRoom rooms[] = {faithfulRoom(108, 120, 33, 45, 55), faithfulRoom(96, 80, 20, 17, 6),
                                  faithfulRoom(120, 144, 40, 70, 83)};
    for (const FaithfulRoom& room : rooms) {
        const model::PathTable table = model::computePathTable(shell::roomGeometry(room.settings));
        const PerBoundary rigid = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
        const std::vector<EarlyReflection> paths =
            earlyReflections(room.spec.size, room.spec.speakers[0], room.spec.seats[0], rigid, 1, 343.0);
        const std::pair<Boundary, model::PathSlot> pairs[] = {{Boundary::Floor, model::PathSlot::Floor},
                                                              {Boundary::Left, model::PathSlot::SideWall},
                                                              {Boundary::Front, model::PathSlot::RearWall},
                                                              {Boundary::Ceiling, model::PathSlot::Ceiling}};
        for (const auto& [boundary, slot] : pairs) {
            bool found = false;
            for (const EarlyReflection& p : paths) {
                if (p.count[size_t(boundary)] != 1) continue;
                found = true;
                EXPECT_NEAR(p.pathDifference_m / 0.0254, table[slot].pathDifference, 1e-4)
                    << boundaryName(boundary) << " in room of height " << room.settings.roomHeight;
            }
            EXPECT_TRUE(found) << boundaryName(boundary);
        }

        // The pressure without spreading loss is the sum of the five waves at
        // those path differences, as the four-boundary model adds them.
        RoomSpec spec = room.spec;
        spec.frequencies_hz = bandFrequencies(21.0, 690.0, 48);
        const RoomResponse r = computeRoomResponse(spec);
        const double direct_m = room.settings.listenDistance * 0.0254;
        for (size_t f = 0; f < spec.frequencies_hz.size(); ++f) {
            const double k = 2.0 * std::numbers::pi * spec.frequencies_hz[f] / spec.speedOfSound_mps;
            std::complex<double> sum = 0.0;
            for (int i = 0; i < table.termCount; ++i)
                sum += std::polar(1.0, -k * (direct_m + table.slots[size_t(i)].pathDifference * 0.0254));
            EXPECT_NEAR(std::pow(10.0, r.level(0, f) / 20.0), std::abs(sum), 2e-4)
                << spec.frequencies_hz[f] << " Hz";
        }
    }
}

TEST(RoomPhysics, ADampedRoomConvergesAsTheOrderGrows) {
    RoomSpec spec = specWithAbsorption(0.5);
    spec.size = {5.0, 4.0, 3.0};
    spec.speakers = {{1.0, 0.7, 1.0}, {4.0, 0.7, 1.0}};
    spec.seats = {{2.5, 3.0, 1.1}, {1.9, 2.7, 1.2}};
    spec.frequencies_hz = bandFrequencies(20.0, 300.0, 6);
    spec.order = 40;
    const RoomResponse reference = computeRoomResponse(spec);
    double previous = 1e9;
    for (int order : {4, 8, 16, 30}) {
        spec.order = order;
        const RoomResponse r = computeRoomResponse(spec);
        double worst = 0.0;
        for (size_t i = 0; i < r.level_db.size(); ++i)
            worst = std::max(worst, std::fabs(r.level_db[i] - reference.level_db[i]));
        EXPECT_LT(worst, previous) << "order " << order;
        previous = worst;
    }
    EXPECT_LT(previous, 0.05);
}

TEST(RoomPhysics, AbsorptionOnlyLowersTheEarlyReflections) {
    const RoomSize size{5.0, 4.0, 3.0};
    const Point speaker{1.0, 0.7, 1.0}, seat{2.5, 3.0, 1.1};
    const PerBoundary hard = {1, 1, 1, 1, 1, 1};
    PerBoundary soft = hard;
    soft[size_t(Boundary::Floor)] = reflectionFactorOf(0.6);
    const auto a = earlyReflections(size, speaker, seat, hard, 2, 343.0);
    const auto b = earlyReflections(size, speaker, seat, soft, 2, 343.0);
    ASSERT_EQ(a.size(), b.size());
    // Two images may meet the same boundaries in another order; the path
    // length tells them apart.
    for (const EarlyReflection& p : b) {
        int matches = 0;
        for (const EarlyReflection& q : a) {
            if (q.count != p.count || q.pathLength_m != p.pathLength_m) continue;
            ++matches;
            if (p.count[size_t(Boundary::Floor)] > 0) EXPECT_LT(p.relativeGain, q.relativeGain);
            else EXPECT_EQ(p.relativeGain, q.relativeGain);
        }
        EXPECT_EQ(matches, 1);
    }
}

} // namespace
