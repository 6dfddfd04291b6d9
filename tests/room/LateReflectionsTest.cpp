// The late reflections' impulse response held to the exact sum of the same
// images: flat absorption (one band response), materials whose coefficients
// bend at the octave centres (the band responses interpolated), and the
// windowed sinc itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "room/LateReflections.h"
#include "room/LateScatter.h"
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

// A carpet the only boundary whose absorption changes with frequency: the
// images are grouped along the one axis whose gains change.
std::array<OctaveCoefficients, kBoundaryCount> carpetFloor() {
    auto bands = flat(0.1);
    bands[size_t(Boundary::Floor)] = findMaterial("carpet")->absorption;
    return bands;
}

// Heavy drapes on the back wall alone: the groups along the length.
std::array<OctaveCoefficients, kBoundaryCount> drapedBack() {
    auto bands = flat(0.1);
    bands[size_t(Boundary::Back)] = findMaterial("heavy-velour")->absorption;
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
        {"carpeted floor", {4.0, 5.5, 2.5}, carpetFloor(), {0.75, 1.0, 0.8}, {2.0, 2.8, 1.0}, 20, 300, 40},
        {"draped back wall", {4.6, 6.1, 2.4}, drapedBack(), {1.2, 0.8, 1.0}, {2.3, 4.1, 1.2}, 40, 600, 36},
#ifdef NDEBUG
        // Orders the automatic rule chooses, the exact sum summing a million
        // images and more (the sanitizers' build is many times slower).
        {"carpeted floor, order 90", {4.0, 5.5, 2.5}, carpetFloor(), {0.75, 1.0, 0.8}, {2.0, 2.8, 1.0}, 20, 300, 90},
        {"furnished, order 110", {5.2, 6.4, 2.7}, furnished(), {1.4, 0.9, 0.95}, {2.6, 3.9, 1.1}, 20, 200, 110},
#endif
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

// The run of images, in every form the processor has: the same bits in the
// buffer's copies and the same samples reported written, for runs shorter
// and longer than a vector; and each image's taps the windowed sinc at its
// delay times its amplitude (the table's linear interpolation 1e-6 of the
// largest tap).
TEST(LateReflections, EveryFormOfTheRunGivesTheSameBits) {
    constexpr int kSteps = 1024;
    std::vector<float> rows(size_t(kSteps) * 2 * kLateRunTaps);
    const auto tap = [](int i, int k) { return lateTapWeight(double(k - 3) - double(i) / kSteps); };
    for (int i = 0; i < kSteps; ++i)
        for (int k = 0; k < kLateRunTaps; ++k) {
            rows[size_t(i) * 2 * kLateRunTaps + size_t(k)] = float(tap(i, k));
            rows[size_t(i) * 2 * kLateRunTaps + kLateRunTaps + size_t(k)] = float(tap(i + 1, k) - tap(i, k));
        }

    constexpr size_t kLength = 4096, kCopies = 3;
    std::vector<double> offset2, gain;
    for (int i = 0; i < 41; ++i) {
        const double d = 0.37 + 1.93 * i * (i % 2 == 0 ? 1.0 : -1.0);
        offset2.push_back(d * d);
        gain.push_back(std::pow(0.93, i / 2 + 1));
    }
    // Runs longer than the forms take in one piece, their images close.
    for (int i = 0; i < 600; ++i) {
        const double d = 0.53 + 0.127 * i * (i % 2 == 0 ? 1.0 : -1.0);
        offset2.push_back(d * d);
        gain.push_back(std::pow(0.99, i / 2 + 1));
    }
    const auto runOf = [&](size_t count, std::vector<float>& buffer) {
        LateRun run;
        run.base2 = 7.29;
        run.baseGain = 0.8;
        run.offset2 = offset2.data();
        run.gain = gain.data();
        run.count = count;
        run.perMetre = 2400.0 / 343.0;
        run.guard = 8.0;
        run.rows = rows.data();
        run.tableSteps = kSteps;
        run.tapsBefore = 3;
        buffer.assign(kCopies * kLength, 0.0f);
        run.buffer = buffer.data();
        run.copyStride = kLength;
        run.copies = kCopies;
        run.lowest = kLength;
        return run;
    };
    const std::vector<LateRunPath> paths = lateRunPaths();
    ASSERT_FALSE(paths.empty());
    for (size_t count : {size_t(1), size_t(3), size_t(4), size_t(5), size_t(11), size_t(41), size_t(300), offset2.size()}) {
        std::vector<float> first;
        LateRun reference = runOf(count, first);
        paths.back().kernel(reference);
        EXPECT_EQ(reference.copy, count % kCopies);
        for (const LateRunPath& path : paths) {
            std::vector<float> buffer;
            LateRun run = runOf(count, buffer);
            path.kernel(run);
            EXPECT_EQ(std::memcmp(buffer.data(), first.data(), buffer.size() * sizeof(float)), 0)
                << path.name << ", " << count << " images";
            EXPECT_EQ(run.copy, reference.copy) << path.name;
            EXPECT_EQ(run.lowest, reference.lowest) << path.name;
            EXPECT_EQ(run.highest, reference.highest) << path.name;
        }
        // Each image alone, against the sinc at its delay.
        for (size_t i = 0; i < count; ++i) {
            const double r = std::sqrt(7.29 + offset2[i]);
            const double t = r * 2400.0 / 343.0 + 8.0;
            const double amplitude = 0.8 * gain[i] / r;
            const size_t n0 = size_t(std::floor(t));
            std::vector<float> alone;
            LateRun one = runOf(1, alone);
            one.offset2 = offset2.data() + i;
            one.gain = gain.data() + i;
            paths.front().kernel(one);
            EXPECT_EQ(one.lowest, n0 - 3);
            EXPECT_EQ(one.highest, n0 + 5);
            for (size_t n = n0 - 3; n < n0 + 5; ++n)
                EXPECT_NEAR(alone[n], amplitude * lateTapWeight(double(n) - t), 1e-6 * amplitude) << i << " " << n;
        }
    }
}

// The two halves of the late images, those of even and of odd order along
// the run axis, add up to the whole response; the even half depends on the
// source's and seat's coordinates along that axis only through their
// difference, the odd half only through their sum.
TEST(LateReflections, TheTwoHalvesAlongTheRunAxisAddUpToTheWhole) {
    const RoomSize size{4.0, 5.5, 2.5};
    const std::vector<double> band = bandFrequencies(20.0, 300.0, 12);
    for (const auto& absorption : {carpetFloor(), furnished()}) {
        const LateModel model = makeLateModel(size, absorption, band, 343.0, 40);
        const size_t b = lateRunAxis(model);
        const auto pressure = [&](const Point& source, const Point& seat, LateHalf half) {
            LateImpulse impulse;
            scatterLateImages(model, source, seat, kEarlyOrder, 40, impulse, half);
            std::vector<double> re(band.size(), 0.0), im(band.size(), 0.0);
            addLateTransform(model, impulse, re, im);
            return std::pair{re, im};
        };
        const auto along = [b](Point p, double by) {
            (b == 0 ? p.x_m : b == 1 ? p.y_m : p.z_m) += by;
            return p;
        };
        const Point source{0.9, 1.1, 0.8}, seat{2.0, 3.2, 1.05};
        const auto [wholeRe, wholeIm] = pressure(source, seat, LateHalf::All);
        const auto [evenRe, evenIm] = pressure(source, seat, LateHalf::Even);
        const auto [oddRe, oddIm] = pressure(source, seat, LateHalf::Odd);
        const auto [shiftedRe, shiftedIm] = pressure(along(source, 0.3), along(seat, 0.3), LateHalf::Even);
        const auto [apartRe, apartIm] = pressure(along(source, 0.3), along(seat, -0.3), LateHalf::Odd);
        double largest = 0.0, sum = 0.0, shifted = 0.0, apart = 0.0, smallestHalf = 1e300;
        for (size_t f = 0; f < band.size(); ++f) {
            largest = std::max(largest, std::hypot(wholeRe[f], wholeIm[f]));
            sum = std::max(sum, std::hypot(evenRe[f] + oddRe[f] - wholeRe[f], evenIm[f] + oddIm[f] - wholeIm[f]));
            shifted = std::max(shifted, std::hypot(shiftedRe[f] - evenRe[f], shiftedIm[f] - evenIm[f]));
            apart = std::max(apart, std::hypot(apartRe[f] - oddRe[f], apartIm[f] - oddIm[f]));
            smallestHalf = std::min({smallestHalf, std::hypot(evenRe[f], evenIm[f]), std::hypot(oddRe[f], oddIm[f])});
        }
        // Each half is a good part of the whole; the halves' own buffers
        // round apart (single precision, 6e-8 a value), the shifted ones'
        // offsets by a few bits of a double.
        EXPECT_GT(smallestHalf, 1e-3 * largest);
        EXPECT_LT(sum / largest, 1e-6);
        EXPECT_LT(shifted / largest, 1e-9);
        EXPECT_LT(apart / largest, 1e-9);
        std::printf("halves against the whole: %.2g, shifted: %.2g, apart: %.2g of the largest\n", sum / largest,
                    shifted / largest, apart / largest);
    }
}
