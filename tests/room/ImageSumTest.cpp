// The exact image sum's fast forms against the sum as written: every form the
// processor has gives the same bits, and all of them the C library's sum
// within 1e-9 dB, on rooms chosen to reach every branch of the loop (bands
// whose octaves double exactly and bands that do not, fewer frequencies to the
// octave than a vector holds, octaves past a fresh start, more frequencies
// than one pass over the lattice takes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "room/ImageSources.h"
#include "room/ImageSum.h"
#include "room/Materials.h"
#include "room/RoomResponse.h"

using namespace muravel::room;

namespace {

// Each room in a table is prepared once into a lattice, images, gains and wavenumbers, and then
// summed several ways into separate zeroed arrays. One test runs the kernels directly against the
// plain reference and the public call, another runs one kernel with and without its octave stride.
// The remaining tests pin down how the stride is found and what happens when the phases grow too
// large for the kernels. Agreement between forms is judged on bits, and agreement with the
// reference on levels in dB.
struct SumCase {
    const char* what;
    RoomSize size;
    Point source, seat;
    std::array<OctaveCoefficients, kBoundaryCount> absorption;
    int order;
    std::vector<double> frequencies_hz;
    // Cases that leave this out of their braces get the spreading loss.
    bool spreadingLoss = true;
};

std::array<OctaveCoefficients, kBoundaryCount> flat(double a) {
    std::array<OctaveCoefficients, kBoundaryCount> all;
    for (OctaveCoefficients& bands : all) bands = flatAbsorption(a);
    return all;
}

std::array<OctaveCoefficients, kBoundaryCount> furnished() {
    std::array<OctaveCoefficients, kBoundaryCount> all = flat(0.1);
    // The names must be in the materials table, since the result is dereferenced untested.
    // Boundaries not set here keep the flat 0.1.
    all[size_t(Boundary::Floor)] = findMaterial("carpet")->absorption;
    all[size_t(Boundary::Back)] = findMaterial("heavy-velour")->absorption;
    all[size_t(Boundary::Ceiling)] = findMaterial("gypsum-board")->absorption;
    return all;
}

std::vector<double> linear(double lo, double hi, int count) {
    std::vector<double> f;
    // Both ends are included, so count must be at least 2 for the division. 25 to 100 in 37 steps
    // of 2.083 puts 50 at index 12, double the first, but index 13 holds 52.08 and not 2 * 27.08,
    // so no stride fits the whole list.
    for (int i = 0; i < count; ++i) f.push_back(lo + (hi - lo) * i / (count - 1));
    return f;
}

std::vector<SumCase> cases() {
    std::vector<SumCase> c;
    c.push_back({"furnished, the default band", {5.2, 6.4, 2.7}, {1.4, 0.9, 0.95}, {2.6, 3.9, 1.1}, furnished(), 20,
                 bandFrequencies(20.0, 300.0, 24)});
    c.push_back({"lively, 0.05 everywhere", {4.3, 5.9, 2.6}, {0.7, 0.5, 1.0}, {2.2, 4.1, 1.2}, flat(0.05), 30,
                 bandFrequencies(20.0, 300.0, 24)});
    c.push_back({"dead, 12 per octave", {3.1, 4.0, 2.4}, {0.4, 0.3, 0.8}, {1.9, 3.3, 1.0}, flat(0.6), 8,
                 bandFrequencies(20.0, 300.0, 12)});
    c.push_back({"lively at the order limit", {3.6, 4.4, 2.5}, {0.5, 0.6, 0.7}, {2.0, 3.1, 1.4}, flat(0.05),
                 kMaxImageOrder, bandFrequencies(20.0, 80.0, 6)});
    // The list is 20, 40, 80 and so on up to 1280, so each frequency is the double of the one
    // before it and the stride is 1.
    c.push_back({"one frequency an octave", {6.0, 7.5, 3.0}, {1.0, 1.0, 1.0}, {3.0, 5.0, 1.2}, furnished(), 10,
                 bandFrequencies(20.0, 2000.0, 1)});
    c.push_back({"five an octave over ten octaves", {5.0, 6.0, 2.8}, {1.2, 0.8, 1.0}, {2.4, 4.4, 1.1}, furnished(), 5,
                 bandFrequencies(20.0, 20000.0, 5)});
    c.push_back({"no octave steps", {4.0, 5.0, 2.5}, {0.9, 0.7, 1.1}, {2.1, 3.6, 1.0}, flat(0.2), 12,
                 linear(25.0, 100.0, 37)});
    c.push_back({"without the spreading loss", {4.0, 5.5, 2.5}, {0.6, 0.6, 1.0}, {2.0, 2.6, 1.0}, furnished(), 4,
                 bandFrequencies(20.0, 300.0, 24), false});
    c.push_back({"the direct sound alone", {4.0, 5.5, 2.5}, {0.6, 0.6, 1.0}, {2.0, 2.6, 1.0}, flat(0.1), 0,
                 bandFrequencies(20.0, 300.0, 24)});
    c.push_back({"more columns than one pass", {4.5, 5.5, 2.6}, {1.1, 0.6, 0.9}, {2.2, 3.9, 1.2}, furnished(), 3,
                 bandFrequencies(20.0, 300.0, 300)});
    // 20480 is 20 * 2^10, which makes ten full octaves of 200 frequencies each.
    c.push_back({"more octaves than one pass", {4.5, 5.5, 2.6}, {1.1, 0.6, 0.9}, {2.2, 3.9, 1.2}, furnished(), 2,
                 bandFrequencies(20.0, 20480.0, 200)});
    // The seat is 1 mm from two walls and 10 mm from the ceiling, so images mirrored in those
    // surfaces arrive at almost the same distance as their partners.
    c.push_back({"a seat by the wall", {4.0, 5.0, 2.5}, {0.5, 0.5, 0.5}, {3.999, 0.001, 2.49}, flat(0.02), 15,
                 bandFrequencies(20.0, 300.0, 24)});
    return c;
}

// The case's lattice, images, gains and wavenumbers.
struct Prepared {
    ImageLattice lattice;
    SourceImages images;
    ImageGains gains;
    std::vector<double> k;
};

// The same frequencies go to the reflection factors and to the wavenumbers, and the same spec
// supplies the speed of sound, so the gains and k agree in count and order.
Prepared prepare(const SumCase& c) {
    RoomSpec spec;
    spec.size = c.size;
    spec.absorption = c.absorption;
    spec.frequencies_hz = c.frequencies_hz;
    Prepared p;
    p.lattice = makeImageLattice(c.order);
    p.images = placeImages(p.lattice, c.size, c.source);
    p.gains = makeImageGains(p.lattice, reflectionFactors(spec));
    p.k = wavenumbersOf(c.frequencies_hz, spec.speedOfSound_mps);
    return p;
}

struct Sum {
    std::vector<double> re, im;
    // Starting from zero makes the arrays hold one run's sum and nothing else.
    explicit Sum(size_t n) : re(n, 0.0), im(n, 0.0) {}
    double level(size_t f) const { return 20.0 * std::log10(std::hypot(re[f], im[f])); }
};

// The sizes are compared first, which keeps memcmp inside both arrays. Comparing bytes is stricter
// than ==, as 0.0 and -0.0 count as different.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Calls the kernel itself instead of addImagePressure, so that a form is tested even when it is
// not the one callers would get.
Sum byPath(const ImageSumPath& path, const SumCase& c, const Prepared& p) {
    Sum s(p.k.size());
    path.kernel(imageSumTask(p.lattice, p.images, p.gains, p.k, c.seat, c.spreadingLoss, s.re, s.im));
    return s;
}

} // namespace

TEST(ImageSum, EveryFormOfTheProcessorGivesTheSameBitsAndTheLibrarysSum) {
    const std::vector<ImageSumPath> paths = imageSumPaths();
    // Stops the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(paths.empty());
    std::string names;
    for (const ImageSumPath& path : paths) names += std::string(" ") + path.name;
    for (const SumCase& c : cases()) {
        SCOPED_TRACE(std::string(c.what) + "; forms:" + names);
        const Prepared p = prepare(c);
        Sum reference(p.k.size());
        addImagePressureReference(p.lattice, p.images, p.gains, p.k, c.seat, c.spreadingLoss, reference.re,
                                  reference.im);
        const Sum first = byPath(paths.front(), c, p);
        // The first form is run again along with the others, which also shows that a repeated run
        // gives the same bits.
        for (const ImageSumPath& path : paths) {
            const Sum s = byPath(path, c, p);
            EXPECT_TRUE(sameBits(s.re, first.re) && sameBits(s.im, first.im))
                << path.name << " differs from " << paths.front().name;
        }
        // What the callers get is the first form's.
        Sum called(p.k.size());
        addImagePressure(p.lattice, p.images, p.gains, p.k, c.seat, c.spreadingLoss, called.re, called.im);
        EXPECT_TRUE(sameBits(called.re, first.re) && sameBits(called.im, first.im));
        double worst = 0.0;
        // Only the first form is measured against the reference: the others were just required to
        // match it bit for bit, so its error is theirs.
        for (size_t f = 0; f < p.k.size(); ++f) worst = std::max(worst, std::fabs(first.level(f) - reference.level(f)));
        // 1e-9 dB is a relative error of about 1.2e-10 in the pressure's magnitude.
        EXPECT_LT(worst, 1e-9) << "dB off the C library's sum";
        std::printf("%-36s %.2g dB off the C library's sum\n", c.what, worst);
    }
}

// The squares an octave up against a sine and cosine of their own for every
// frequency: the saving costs a few 1e-12 dB.
TEST(ImageSum, SquaringAnOctaveUpCostsNextToNothing) {
    const ImageSumPath path = imageSumPaths().front();
    double worstOfAll = 0.0;
    for (const SumCase& c : cases()) {
        const Prepared p = prepare(c);
        Sum squared(p.k.size()), direct(p.k.size());
        ImageSumTask task = imageSumTask(p.lattice, p.images, p.gains, p.k, c.seat, c.spreadingLoss, squared.re,
                                         squared.im);
        // A stride equal to the count means no frequency has its double in the list, so both runs
        // would do the same work and the comparison would show nothing.
        if (task.octaveStride == task.frequencyCount) continue;
        path.kernel(task);
        // With the stride set to the whole count, no frequency is left to be squared from one an
        // octave below. The outputs must be moved as well, or the second run would write into the
        // arrays of the first.
        task.octaveStride = task.frequencyCount;
        task.re = direct.re.data();
        task.im = direct.im.data();
        path.kernel(task);
        double worst = 0.0;
        for (size_t f = 0; f < p.k.size(); ++f) worst = std::max(worst, std::fabs(squared.level(f) - direct.level(f)));
        EXPECT_LT(worst, 1e-10) << c.what;
        worstOfAll = std::max(worstOfAll, worst);
    }
    std::printf("squares against their own sine and cosine: at most %.2g dB\n", worstOfAll);
}

TEST(ImageSum, TheOctaveStrideIsFoundOnlyWhereEveryStepDoublesExactly) {
    // Scaling by a constant rounds f and 2f alike, so frequencies that double exactly can still be
    // recognised from their wavenumbers.
    const auto strideOf = [](const std::vector<double>& f) { return octaveStrideOf(wavenumbersOf(f, 343.0)); };
    EXPECT_EQ(strideOf(bandFrequencies(20.0, 300.0, 24)), 24u);
    EXPECT_EQ(strideOf(bandFrequencies(20.0, 300.0, 7)), 7u);
    EXPECT_EQ(strideOf(bandFrequencies(20.0, 30.0, 24)), 15u);  // less than an octave: nothing to square
    EXPECT_EQ(strideOf({10.0, 20.0, 40.0, 80.0}), 1u);
    // Two places on is the double for every entry that has one: 10 to 20, 15 to 30, 20 to 40.
    // Adding 61 breaks the pair 30 to 60, and the answer becomes the count.
    EXPECT_EQ(strideOf({10.0, 15.0, 20.0, 30.0, 40.0}), 2u);
    EXPECT_EQ(strideOf({10.0, 15.0, 20.0, 30.0, 40.0, 61.0}), 6u);  // one step off: none
    EXPECT_EQ(strideOf(linear(25.0, 100.0, 37)), 37u);
    std::vector<double> nudged = bandFrequencies(20.0, 300.0, 24);
    // One step of a double upwards at index 60 spoils both its pairs, with index 36 below and
    // index 84 above. A comparison with any tolerance would still answer 24 here.
    nudged[60] = std::nextafter(nudged[60], 1e9);
    EXPECT_EQ(strideOf(nudged), nudged.size());
    EXPECT_EQ(octaveStrideOf({}), 0u);
}

// The library's forms take phases of at most 1e9 half turns: an image
// further than that in a room of thousands of kilometres has its sum as
// written, the C library's to the bit.
TEST(ImageSum, PhasesPastTheLibrarysRangeAreSummedAsWritten) {
    // At 343 m/s the direct sound, 1.5e8 m long, stays near 2.6e8 half turns at the top of the
    // band. The image mirrored twice along the 3e8 m side is 7.1e8 m away and reaches about 1.2e9,
    // past the limit.
    SumCase c{"a room of 100 000 km", {2e8, 3e8, 1e8}, {5e7, 1e8, 2e7}, {1.5e8, 2e8, 8e7}, flat(0.3), 2,
              bandFrequencies(20.0, 300.0, 24)};
    const Prepared p = prepare(c);
    Sum reference(p.k.size()), called(p.k.size());
    addImagePressureReference(p.lattice, p.images, p.gains, p.k, c.seat, true, reference.re, reference.im);
    addImagePressure(p.lattice, p.images, p.gains, p.k, c.seat, true, called.re, called.im);
    // Equal bits are asked for, not a small difference in dB, because only the sum as written is
    // sure to give them.
    EXPECT_TRUE(sameBits(called.re, reference.re) && sameBits(called.im, reference.im));
}
