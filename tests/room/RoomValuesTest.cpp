// The whole-room model's values: frequencies, materials, units, modes, the
// early reflections and the rooms it refuses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

#include "room/EarlyReflections.h"
#include "room/ImageSources.h"
#include "room/RoomModes.h"
#include "room/RoomResponse.h"
#include "room/Units.h"

using namespace muravel::room;

namespace {

TEST(RoomBand, FrequenciesStepByTheOctaveFractionUpToTheTopIncluded) {
    // k steps lie at 20 * 2^(k/24). The top is 93.8 steps up, so the last is k = 93, and counting
    // k = 0 makes 94.
    const std::vector<double> f = bandFrequencies(20.0, 300.0, 24);
    ASSERT_EQ(f.size(), 94u);  // 24 log2(15) = 93.8
    EXPECT_EQ(f.front(), 20.0);
    EXPECT_DOUBLE_EQ(f[24], 40.0);
    EXPECT_LE(f.back(), 300.0);
    // A top a hair below a step's frequency still takes it; one clearly below does not.
    const double step = 20.0 * std::exp2(7.0 / 12.0);
    // Seven steps above the bottom makes 8 frequencies. The tolerance at the top is relative and
    // lies between 5e-10 and 5e-9: it takes up rounding in a computed top without letting in a
    // frequency the user left out.
    EXPECT_EQ(bandFrequencies(20.0, step * (1.0 - 5e-10), 12).size(), 8u);
    EXPECT_EQ(bandFrequencies(20.0, step * (1.0 - 5e-9), 12).size(), 7u);
    // 320 is 20 * 2^4, exactly 96 steps up, and the top itself belongs to the band: 97. Equal ends
    // give the one frequency, and a top below the bottom gives none rather than an error.
    EXPECT_EQ(bandFrequencies(20.0, 320.0, 24).size(), 97u);
    EXPECT_EQ(bandFrequencies(100.0, 100.0, 24).size(), 1u);
    EXPECT_TRUE(bandFrequencies(100.0, 50.0, 24).empty());
    // An octave up is exactly twice, and each step within the octave as the
    // fraction says, for bottoms and steps of every kind.
    for (double lo : {20.0, 10.0, 31.5, 12.3456, 0.001})
        for (int perOctave : {1, 3, 7, 12, 24, 48, 96}) {
            const std::vector<double> g = bandFrequencies(lo, lo * 1000.0, perOctave);
            // For 24 steps per octave, 24 * log2(1000) = 239.2, so 240 frequencies.
            ASSERT_EQ(g.size(), size_t(std::floor(perOctave * std::log2(1000.0))) + 1);
            for (size_t k = 0; k < g.size(); ++k) {
                // 1e-15 of the value is about four and a half times the double's epsilon, too
                // tight for multiplying up step by step over ten octaves and letting the rounding
                // pile up.
                EXPECT_NEAR(g[k], lo * std::exp2(double(k) / perOctave), 1e-15 * g[k]);
                if (k >= size_t(perOctave)) {
                    // Exact equality is fair here, because doubling a double changes only its
                    // exponent. It holds only if each octave is made from the same fractions as
                    // the one below.
                    EXPECT_EQ(g[k], 2.0 * g[k - perOctave]) << lo << " at " << perOctave;
                }
            }
        }
}

// The six coefficients stand at 125 Hz and each octave above, so a[3] is at 125 * 2^3 = 1000 Hz
// and a[5] at 4000 Hz. Between two of them the value runs straight over the logarithm of the
// frequency: 125 * sqrt(2) is half an octave up and gives the mean of a[0] and a[1]. Outside the
// range the end values hold.
TEST(RoomMaterials, CoefficientsFollowTheLogarithmOfFrequency) {
    const Material* carpet = findMaterial("carpet");
    ASSERT_NE(carpet, nullptr);
    const OctaveCoefficients& a = carpet->absorption;
    EXPECT_EQ(absorptionAt(a, 20.0), a[0]);
    EXPECT_EQ(absorptionAt(a, 125.0), a[0]);
    EXPECT_NEAR(absorptionAt(a, 125.0 * std::sqrt(2.0)), (a[0] + a[1]) / 2.0, 1e-12);
    EXPECT_NEAR(absorptionAt(a, 1000.0), a[3], 1e-12);
    EXPECT_EQ(absorptionAt(a, 9000.0), a[5]);
    // Names must match exactly, capitals included, and an unknown name gives a null pointer, which
    // callers have to check.
    EXPECT_EQ(findMaterial("Carpet"), nullptr);
    EXPECT_EQ(findMaterial("velvet"), nullptr);
    for (const Material& m : materials())
        for (double v : m.absorption) EXPECT_TRUE(v >= 0.0 && v <= 1.0) << m.name;
}

TEST(RoomUnits, LengthsReadWithTheirUnits) {
    struct Case {
        const char* text;
        LengthUnit defaultUnit;
        double metres;
    };
    // A unit in the text wins over the default, so "1e3mm" is 1 m even where feet are the default.
    // Inches after a foot mark may go without their own mark, and a fraction adds to the whole
    // inches: 8'6 1/2" is 8 feet and 6.5 inches.
    const Case cases[] = {
        {"2.4m", LengthUnit::Inch, 2.4},     {"240cm", LengthUnit::Metre, 2.4},
        {"2400mm", LengthUnit::Metre, 2.4},  {"8ft", LengthUnit::Metre, 8 * 0.3048},
        {"8'", LengthUnit::Metre, 8 * 0.3048}, {"96in", LengthUnit::Metre, 96 * 0.0254},
        {"96\"", LengthUnit::Metre, 96 * 0.0254}, {"8'6\"", LengthUnit::Metre, 8 * 0.3048 + 6 * 0.0254},
        {"8'6", LengthUnit::Metre, 8 * 0.3048 + 6 * 0.0254}, {"2.4", LengthUnit::Metre, 2.4},
        {"96", LengthUnit::Inch, 96 * 0.0254}, {".5", LengthUnit::Metre, 0.5},
        {"-1", LengthUnit::Metre, -1.0},     {"1e3mm", LengthUnit::Foot, 1.0},
        {"1e3", LengthUnit::Millimetre, 1.0}, {"8' 6\"", LengthUnit::Metre, 8 * 0.3048 + 6 * 0.0254},
        {"8'6 1/2\"", LengthUnit::Metre, 8 * 0.3048 + 6.5 * 0.0254}, {"8'1/2\"", LengthUnit::Metre, 8 * 0.3048 + 0.0127},
        {"102 1/2\"", LengthUnit::Metre, 102.5 * 0.0254}, {"-2'", LengthUnit::Metre, -2 * 0.3048},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<double> v = parseLength(c.text, c.defaultUnit, error);
        ASSERT_TRUE(v.has_value()) << c.text << ": " << error;
        EXPECT_NEAR(*v, c.metres, 1e-12) << c.text;
    }
    // The near misses of the forms above. One space is allowed between feet and inches but not
    // two, and none before a unit. A minus sign is refused once a length has two parts, where it
    // could be read as covering only the first. A fraction needs the inch mark, a whole number
    // before it and a value below one. "1e999" is too large for a double.
    for (const char* bad : {"", "m", "2.4 m", "2.4km", "2,4", "nan", "inf", "8'x", "+2", "0x10", "8'-2",
                            "-0'6\"", "-1'6\"", "-102 1/2\"", "8'6 3/2\"", "8'6 1/0\"", "8'  6\"", "102 1/2",
                            "102.5 1/2\"", "1e3 mm", "-inf", "1e999"}) {
        // New for each text, so a message found below must come from this call.
        std::string error;
        EXPECT_FALSE(parseLength(bad, LengthUnit::Metre, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(RoomUnits, PointsAreThreeLengths) {
    std::string error;
    // Each coordinate carries its own unit: 90cm is 0.9 m and 36in is 36 * 0.0254 = 0.9144 m.
    const std::optional<Point> p = parsePoint("1m,90cm,36in", LengthUnit::Metre, error);
    ASSERT_TRUE(p.has_value()) << error;
    EXPECT_NEAR(p->x_m, 1.0, 1e-12);
    EXPECT_NEAR(p->y_m, 0.9, 1e-12);
    EXPECT_NEAR(p->z_m, 0.9144, 1e-12);
    // "1,,2" and "1,2," do have three parts, but an empty part is no length and is not taken as
    // zero.
    for (const char* bad : {"1,2", "1,2,3,4", "1,,2", "1,2,", "a,b,c"})
        EXPECT_FALSE(parsePoint(bad, LengthUnit::Metre, error).has_value()) << bad;
}

TEST(RoomCheck, RefusesWhatCannotBeComputed) {
    RoomSpec good;
    good.size = {5, 4, 3};
    good.speakers = {{1, 1, 1}};
    good.seats = {{2, 3, 1.2}};
    good.frequencies_hz = bandFrequencies(20, 300, 24);
    // The base has to pass first; otherwise a case below could be refused for a fault that was
    // already there.
    ASSERT_EQ(checkRoomSpec(good), std::nullopt);

    struct Case {
        const char* what;
        void (*change)(RoomSpec&);
        const char* says;
    };
    // Each case makes one change to a good room. A point on a boundary is refused like one
    // outside, with its own message, and a seat at the speaker is refused because the distance
    // between them would be zero. The two order cases go one past kMaxOrder for the model and
    // kMaxImageOrder for the exact sum.
    const Case cases[] = {
        {"zero width", [](RoomSpec& s) { s.size.x_m = 0; }, "not positive"},
        {"negative height", [](RoomSpec& s) { s.size.z_m = -3; }, "not positive"},
        {"speaker on a wall", [](RoomSpec& s) { s.speakers[0].x_m = 0; }, "on a wall"},
        {"seat on the ceiling", [](RoomSpec& s) { s.seats[0].z_m = 3; }, "on a wall"},
        {"seat outside", [](RoomSpec& s) { s.seats[0].y_m = 4.5; }, "outside the room"},
        {"seat at the speaker", [](RoomSpec& s) { s.seats[0] = s.speakers[0]; }, "at speaker 1"},
        {"absorption above 1", [](RoomSpec& s) { s.absorption[3][2] = 1.01; }, "outside 0 to 1"},
        {"absorption below 0", [](RoomSpec& s) { s.absorption[0] = flatAbsorption(-0.1); }, "outside 0 to 1"},
        {"order too high", [](RoomSpec& s) { s.order = kMaxOrder + 1; }, "order"},
        {"exact order too high", [](RoomSpec& s) { s.exact = true, s.order = kMaxImageOrder + 1; }, "order"},
        {"negative order", [](RoomSpec& s) { s.order = -1; }, "order"},
        {"one frequency", [](RoomSpec& s) { s.frequencies_hz.resize(1); }, "fewer than two"},
        {"no seat", [](RoomSpec& s) { s.seats.clear(); }, "no seat"},
        {"no speaker", [](RoomSpec& s) { s.speakers.clear(); }, "no speaker"},
        {"speed zero", [](RoomSpec& s) { s.speedOfSound_mps = 0; }, "speed of sound"},
    };
    for (const Case& c : cases) {
        RoomSpec spec = good;
        c.change(spec);
        const std::optional<std::string> e = checkRoomSpec(spec);
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_NE(e->find(c.says), std::string::npos) << c.what << ": " << *e;
        // The computation refuses the same rooms by itself, so a caller that skips checkRoomSpec
        // gets an exception and not a wrong result.
        EXPECT_THROW(computeRoomResponse(spec), std::invalid_argument) << c.what;
    }
}

TEST(RoomImages, TheLatticeHoldsEveryImageUpToTheOrderOnce) {
    for (int order : {0, 1, 2, 5, 20}) {
        // An axis image is a pair u, l with the order |l - u| + |l|: only (0, 0) has order 0, (1,
        // 0) and (1, 1) have order 1, and (0, 1) and (0, -1) have order 2.
        const ImageLattice lattice = makeImageLattice(order);
        // One axis image of order 0 and two of every higher order, sorted by
        // order, so those of order o or less are the first 2o + 1.
        ASSERT_EQ(lattice.axisImages.size(), size_t(2 * order + 1));
        // Integer division: the indices 0, 1, 2, 3, 4 give the orders 0, 1, 1, 2, 2.
        for (size_t i = 0; i < lattice.axisImages.size(); ++i)
            EXPECT_EQ(lattice.axisImages[i].order(), int(i + 1) / 2) << "axis image " << i;
        // Every image by its axis images, counted, each at most the order.
        std::set<std::array<int, 6>> seen;
        // Counts every call, while the set keeps distinct images only. Both must equal the
        // formula: an image visited twice raises the first count alone, and one left out lowers
        // both.
        size_t visited = 0;
        bool first = true;
        forEachImage(lattice, [&](const LatticeImage& image) {
            ++visited;
            std::array<int, 6> key{};
            int sum = 0;
            for (size_t axis = 0; axis < kAxisCount; ++axis) {
                const AxisImage& a = lattice.axisImages[image.axis[axis]];
                key[2 * axis] = a.u;
                key[2 * axis + 1] = a.l;
                sum += a.order();
            }
            EXPECT_EQ(image.order, sum);
            EXPECT_LE(image.order, order);
            // The order of the visits matters only for the first image, which has to be the direct
            // sound with no reflection on any axis.
            if (first) {
                EXPECT_EQ(image.order, 0) << "the direct sound first";
                first = false;
            }
            seen.insert(key);
        });
        // The images of a cube lattice within an octahedron: (2N+1)(2N^2+2N+3)/3.
        const size_t expected = size_t((2 * order + 1) * (2 * order * order + 2 * order + 3) / 3);
        EXPECT_EQ(lattice.imageCount(), expected);
        EXPECT_EQ(visited, expected);
        EXPECT_EQ(seen.size(), expected) << "an image visited twice";
        // Every image of the order or less is among them: by brute force over u and l.
        if (order <= 5) {
            // The loops go one past the order on both sides, which is wide enough because |l|
            // alone already counts towards the order. The work grows with the sixth power of...
            // the three axes together, 26^3 = 17576 tries at order 5, so larger orders rely on the
            // formula.
            size_t all = 0;
            for (int ux = 0; ux <= 1; ++ux)
                for (int lx = -order - 1; lx <= order + 1; ++lx)
                    for (int uy = 0; uy <= 1; ++uy)
                        for (int ly = -order - 1; ly <= order + 1; ++ly)
                            for (int uz = 0; uz <= 1; ++uz)
                                for (int lz = -order - 1; lz <= order + 1; ++lz) {
                                    const int o = std::abs(lx - ux) + std::abs(lx) + std::abs(ly - uy) + std::abs(ly) +
                                                  std::abs(lz - uz) + std::abs(lz);
                                    if (o > order) continue;
                                    ++all;
                                    EXPECT_TRUE(seen.count({ux, lx, uy, ly, uz, lz})) << "order " << order;
                                }
            // As many images as the set holds, each found in it: the two are the same set.
            EXPECT_EQ(all, expected);
        }
    }
    EXPECT_THROW(makeImageLattice(kMaxImageOrder + 1), std::invalid_argument);
}

TEST(RoomModes, AxialTangentialAndObliqueInTheBand) {
    const RoomSize size{5.0, 4.0, 2.5};
    const std::vector<RoomMode> modes = roomModes(size, 343.0, 20.0, 100.0);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().nx, 1);
    // The lowest mode runs along the longest side, at 343 / (2 * 5) = 34.3 Hz.
    EXPECT_NEAR(modes.front().frequency_hz, 34.3, 1e-12);
    int axial = 0;
    for (const RoomMode& m : modes) {
        EXPECT_GE(m.frequency_hz, 20.0);
        EXPECT_LE(m.frequency_hz, 100.0);
        const int nonZero = (m.nx != 0) + (m.ny != 0) + (m.nz != 0);
        // Ties the values of ModeKind to the number of axes in play: one gives Axial = 0, two
        // Tangential = 1, three Oblique = 2. Reordering the enum would break this.
        EXPECT_EQ(int(m.kind), nonZero - 1);
        if (m.kind == ModeKind::Axial) ++axial;
    }
    // Along x 34.3, 68.6; along y 42.9, 85.8; along z 68.6.
    EXPECT_EQ(axial, 5);
    // Equal neighbours are allowed, and this room has them: the second mode along x and the first
    // along z both lie at 68.6 Hz.
    for (size_t i = 1; i < modes.size(); ++i) EXPECT_LE(modes[i - 1].frequency_hz, modes[i].frequency_hz);
    // Only a rough bound. The room holds 50 cubic metres and has 85 square metres of surface, so
    // by Sabine's formula an absorption of 0.1 gives about 0.95 s of reverberation and a Schroeder
    // frequency near 275 Hz.
    EXPECT_GT(schroederFrequency_hz(size, {flatAbsorption(0.1), flatAbsorption(0.1), flatAbsorption(0.1),
                                           flatAbsorption(0.1), flatAbsorption(0.1), flatAbsorption(0.1)},
                                    100.0),
              100.0);
}

TEST(RoomReflections, OrderOneHasOnePathPerBoundaryWithItsCancellation) {
    const RoomSize size{5.0, 4.0, 3.0};
    const Point speaker{1.0, 0.5, 1.0}, seat{2.5, 3.0, 1.0};
    const PerBoundary r = {0.9, 0.9, 0.9, 0.9, 0.9, 0.9};
    const std::vector<EarlyReflection> paths = earlyReflections(size, speaker, seat, r, 1, 343.0);
    ASSERT_EQ(paths.size(), 6u);
    // Strongest first, equal gains allowed.
    for (size_t i = 1; i < paths.size(); ++i) EXPECT_GE(paths[i - 1].relativeGain, paths[i].relativeGain);
    for (const EarlyReflection& p : paths) {
        EXPECT_EQ(p.order, 1);
        // The first cancellation comes where the extra path is half a wavelength. For the floor
        // the path is 3.536 m against 2.915 m direct, a difference of 0.620 m, which gives about
        // 277 Hz.
        EXPECT_NEAR(p.firstCancellation_hz, 343.0 / (2.0 * p.pathDifference_m), 1e-9);
    }
    // The floor's image lies 1 m under the floor: the path is sqrt(1.5^2 + 2.5^2 + 2^2).
    bool floorSeen = false;
    // The place of the floor in the list depends on the gains, so it is found by its count of
    // floor reflections; the flag keeps the test from passing when no path has one.
    for (const EarlyReflection& p : paths)
        if (p.count[size_t(Boundary::Floor)] == 1) {
            floorSeen = true;
            EXPECT_NEAR(p.pathLength_m, std::sqrt(1.5 * 1.5 + 2.5 * 2.5 + 4.0), 1e-12);
        }
    EXPECT_TRUE(floorSeen);
    // All 25 images up to order 2 less the direct sound, which is not a reflection.
    EXPECT_EQ(earlyReflections(size, speaker, seat, r, 2, 343.0).size(), 24u);
}

} // namespace
