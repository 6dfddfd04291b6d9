// The late reflections' impulse response held to the exact sum of the same
// images: flat absorption (one band response), materials whose coefficients
// bend at the octave centres (the band responses interpolated), and the
// windowed sinc itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "room/LateReflections.h"
#include "room/RoomResponse.h"

using namespace muravel::room;

namespace {

struct LateCase {
    const char* name;
    RoomSize size;
    std::array<OctaveCoefficients, kBoundaryCount> absorption;
    Point speaker, seat;
    double lo_hz, hi_hz;
    int order;
};

std::array<OctaveCoefficients, kBoundaryCount> flat(double a) {
    std::array<OctaveCoefficients, kBoundaryCount> bands;
    bands.fill(flatAbsorption(a));
    return bands;
}

std::array<OctaveCoefficients, kBoundaryCount> furnished() {
    auto bands = flat(0.1);
    bands[size_t(Boundary::Floor)] = findMaterial("carpet-on-pad")->absorption;
    bands[size_t(Boundary::Back)] = findMaterial("heavy-velour")->absorption;
    bands[size_t(Boundary::Ceiling)] = findMaterial("gypsum-board")->absorption;
    bands[size_t(Boundary::Left)] = findMaterial("window-glass")->absorption;
    return bands;
}

// The largest difference in dB between the two sums of every image of the
// order, over the band.
double worstDifference_db(const LateCase& c, bool print = false) {
    RoomSpec spec;
    spec.size = c.size;
    spec.absorption = c.absorption;
    spec.speakers = {c.speaker};
    spec.seats = {c.seat};
    spec.frequencies_hz = bandFrequencies(c.lo_hz, c.hi_hz, 24);
    spec.order = c.order;
    spec.exact = true;
    const RoomResponse exact = computeRoomResponse(spec);
    spec.exact = false;
    const RoomResponse late = computeRoomResponse(spec);
    double worst = 0.0;
    for (size_t f = 0; f < exact.level_db.size(); ++f) {
        worst = std::max(worst, std::fabs(exact.level_db[f] - late.level_db[f]));
        if (print) std::printf("%8.2f %10.5f %10.5f\n", exact.frequencies_hz[f], exact.level_db[f], late.level_db[f]);
    }
    return worst;
}

} // namespace

TEST(LateReflections, TheImpulseResponseGivesTheExactSumOfTheSameImages) {
    const LateCase cases[] = {
        {"default room", {5.2, 6.8, 2.6}, flat(0.1), {1.4, 0.7, 0.9}, {2.6, 3.9, 1.1}, 20, 300, 40},
        {"dead room", {4.0, 5.5, 2.5}, flat(0.4), {0.8, 0.5, 1.0}, {2.0, 3.2, 1.1}, 20, 300, 30},
        {"furnished", {5.2, 6.4, 2.7}, furnished(), {1.4, 0.9, 0.95}, {2.6, 3.9, 1.1}, 20, 300, 40},
        {"furnished, wide band", {4.3, 5.9, 2.6}, furnished(), {0.7, 0.4, 1.2}, {3.1, 4.4, 1.0}, 30, 1000, 26},
    };
    for (const LateCase& c : cases) {
        const double worst = worstDifference_db(c, std::getenv("LATE_PRINT") != nullptr);
        std::printf("%s: %.3g dB\n", c.name, worst);
        EXPECT_LT(worst, 0.01) << c.name;
    }
}

// The speaker and seat pairs share out over the threads: the same bits for
// any number of them, the late reflections included.
TEST(LateReflections, AnyNumberOfThreadsGivesTheSameBits) {
    RoomSpec spec;
    spec.size = {4.3, 5.9, 2.6};
    spec.absorption = furnished();
    spec.speakers = {{1.1, 0.6, 0.9}, {3.2, 0.6, 0.9}, {2.15, 0.4, 0.5}};
    spec.seats = {{2.15, 3.5, 1.1}, {1.5, 3.5, 1.1}, {2.8, 4.0, 1.1}, {2.15, 5.0, 1.2}, {0.9, 2.2, 1.0}};
    spec.frequencies_hz = bandFrequencies(20.0, 300.0, 6);
    spec.order = 30;
    const RoomResponse one = computeRoomResponse(spec, {}, 1);
    for (unsigned jobs : {2u, 3u, 16u}) {
        const RoomResponse many = computeRoomResponse(spec, {}, jobs);
        ASSERT_EQ(many.level_db.size(), one.level_db.size());
        EXPECT_EQ(std::memcmp(many.level_db.data(), one.level_db.data(), one.level_db.size() * sizeof(double)), 0)
            << jobs << " threads";
    }
}

// Where the absorption changes with frequency, the band responses at a few
// Chebyshev nodes of each piece, interpolated, against one at every
// frequency (exact in the gains), at orders well beyond the exact sum's.
TEST(LateReflections, TheChebyshevNodesKeepTheGainsOfEveryFrequency) {
    const RoomSize size{5.2, 6.4, 2.7};
    const Point speaker{1.4, 0.9, 0.95}, seat{2.6, 3.9, 1.1};
    const std::vector<double> band = bandFrequencies(20.0, 300.0, 12);
#ifdef NDEBUG
    const int order = 150;
#else
    const int order = 40;  // the sanitizers' build is many times slower
#endif
    const LateModel chebyshev = makeLateModel(size, furnished(), band, 343.0, order);
    const LateModel every = makeLateModel(size, furnished(), band, 343.0, order, LateNodes::EveryFrequency);
    // 20..125 Hz one node (the 125 Hz values held), 125..250 Hz five, and
    // 250..300 Hz its own three frequencies, fewer than five nodes would be.
    EXPECT_EQ(chebyshev.nodes(), 9u);
    EXPECT_GT(every.nodes(), chebyshev.nodes());
    LateImpulse a, b;
    scatterLateImages(chebyshev, speaker, seat, kEarlyOrder, order, a);
    scatterLateImages(every, speaker, seat, kEarlyOrder, order, b);
    std::vector<double> reA(band.size(), 0.0), imA(band.size(), 0.0), reB(band.size(), 0.0), imB(band.size(), 0.0);
    addLateTransform(chebyshev, a, reA, imA);
    addLateTransform(every, b, reB, imB);
    double worst = 0.0, largest = 0.0;
    for (size_t f = 0; f < band.size(); ++f) {
        worst = std::max(worst, std::hypot(reA[f] - reB[f], imA[f] - imB[f]));
        largest = std::max(largest, std::hypot(reB[f], imB[f]));
    }
    // The late pressure itself, relative to its largest: 1e-4 is 0.001 dB of
    // a level the late reflections alone made.
    EXPECT_LT(worst / largest, 1e-4) << worst << " of " << largest;
}
