/*
 * Finds the mirror images of a source in a rectangular room and adds their pressure at a seat. The
 * lattice lists the axis images sorted by order; coordinates and gains are arrays with that same
 * indexing, so all three must come from the same lattice. The summing entry checks the frequency
 * arrays, then hands pointers to the fast sum, or goes term by term when the phases could grow too
 * large. Results are added to what the output arrays already hold, so a fresh sum needs them
 * cleared first.
 */
#include "room/ImageSources.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "room/ImageSum.h"

namespace muravel::room {

// Energy goes as pressure squared: absorbing 0.36 leaves 0.64 of the energy and 0.8 of the
// pressure. Above 1 the root is NaN.
double reflectionFactorOf(double absorption) { return std::sqrt(1.0 - absorption); }

ImageLattice makeImageLattice(int maxOrder) {
    if (maxOrder < 0 || maxOrder > kMaxImageOrder) throw std::invalid_argument("image order out of range");
    ImageLattice lattice;
    lattice.maxOrder = maxOrder;
    // u 0 gives the even orders 2|l|, u 1 the odd orders |l - 1| + |l|.
    for (int u = 0; u <= 1; ++u) {
        // The range is wider than needed and the order test below trims it. For maxOrder 1, l runs
        // from -1 to 2, but only l = 0 survives with u 0, and l = 0 (low wall once) and l = 1
        // (high wall once) with u 1.
        for (int l = -maxOrder; l <= maxOrder + 1; ++l) {
            const int low = std::abs(l - u);
            const int high = std::abs(l);
            if (low + high > maxOrder) continue;
            lattice.axisImages.push_back(AxisImage{int8_t(u), int16_t(l), uint16_t(low), uint16_t(high)});
        }
    }
    // forEachImage takes the first axisImagesUpTo(n) entries as those of order n or lower, which
    // holds only after this sort. Stability fixes the order of the two images that share an order,
    // and with it the order of summing.
    std::stable_sort(lattice.axisImages.begin(), lattice.axisImages.end(),
                     [](const AxisImage& a, const AxisImage& b) { return a.order() < b.order(); });
    return lattice;
}

size_t ImageLattice::imageCount() const {
    // The division comes last because a factor alone need not be a multiple of 3: for order 2 it
    // is 5 * 15 / 3 = 25.
    const size_t n = size_t(maxOrder);
    return (2 * n + 1) * (2 * n * n + 2 * n + 3) / 3;
}

void placeImages(const ImageLattice& lattice, const RoomSize& size, const Point& source, SourceImages& out) {
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        std::vector<double>& coord = out.coord_m[axis];
        coord.resize(lattice.axisImages.size());
        const double s = source[axis];
        const double d = size[axis];
        for (size_t i = 0; i < lattice.axisImages.size(); ++i) {
            const AxisImage& a = lattice.axisImages[i];
            // With the source at 1 m in a 4 m room, u 1 gives -1 for l = 0 (mirrored in the low
            // wall) and 7 for l = 1 (mirrored in the high wall); u 0 with l = 1 gives 9.
            coord[i] = double(1 - 2 * a.u) * s + 2.0 * double(a.l) * d;
        }
    }
}

SourceImages placeImages(const ImageLattice& lattice, const RoomSize& size, const Point& source) {
    SourceImages images;
    placeImages(lattice, size, source, images);
    return images;
}

ImageGains makeImageGains(const ImageLattice& lattice, std::span<const PerBoundary> reflection) {
    ImageGains gains;
    gains.frequencyCount = reflection.size();
    gains.axisImageCount = lattice.axisImages.size();
    gains.gain.resize(kAxisCount * gains.axisImageCount * gains.frequencyCount + kImageSumGainsReadPast);
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        for (size_t i = 0; i < gains.axisImageCount; ++i) {
            const AxisImage& a = lattice.axisImages[i];
            double* g = gains.gain.data() + (axis * gains.axisImageCount + i) * gains.frequencyCount;
            for (size_t f = 0; f < gains.frequencyCount; ++f) {
                // Repeated products, not pow: a factor of 0 met 0 times is 1.
                double product = 1.0;
                for (int k = 0; k < a.low; ++k) product *= reflection[f][lowBoundaryOf(axis)];
                for (int k = 0; k < a.high; ++k) product *= reflection[f][highBoundaryOf(axis)];
                g[f] = product;
            }
        }
    }
    return gains;
}

namespace {

void checkSizes(const ImageGains& gains, std::span<const double> wavenumber_per_m, std::span<double> re,
                std::span<double> im) {
    const size_t nf = gains.frequencyCount;
    // Longer arrays are accepted; only their first nf entries take part.
    if (wavenumber_per_m.size() < nf || re.size() < nf || im.size() < nf)
        throw std::invalid_argument("frequency arrays shorter than the gains");
}

// The library's sine and cosine take a phase of at most 1e9 half turns; a
// room so large that some image lies further (thousands of kilometres at
// audio frequencies) is summed as written.
bool phasesInRange(const SourceImages& source, std::span<const double> k,
                   const Point& seat) {
    // The farthest distance on each axis is combined as if one image had all three. No image lies
    // beyond that, so the test can only err towards the slower sum.
    double squared = 0.0;
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        double farthest = 0.0;
        for (double c : source.coord_m[axis]) farthest = std::max(farthest, std::fabs(c - seat[axis]));
        squared += farthest * farthest;
    }
    double highest = 0.0;
    for (double w : k) highest = std::max(highest, std::fabs(w));
    // k r / pi counts half turns, and the bound stays ten times below the limit. At 1000 Hz and
    // 340 m/s a half turn is 0.17 m, so the switch comes at 17,000 km.
    return std::sqrt(squared) * highest / std::numbers::pi < 1e8;
}

} // namespace

void addImagePressure(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                      std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                      std::span<double> re, std::span<double> im) {
    checkSizes(gains, wavenumber_per_m, re, im);
    // The size check has to come first, since first() requires that many elements.
    if (!phasesInRange(source, wavenumber_per_m.first(gains.frequencyCount), seat)) {
        addImagePressureReference(lattice, source, gains, wavenumber_per_m, seat, spreadingLoss, re, im);
        return;
    }
    sumImages(imageSumTask(lattice, source, gains, wavenumber_per_m, seat, spreadingLoss, re, im));
}

// The task points into source, gains, the wavenumbers and the outputs, so these must stay alive
// and unresized until the sum has run. From the lattice it takes just the order and the axis image
// count.
ImageSumTask imageSumTask(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                          std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                          std::span<double> re, std::span<double> im) {
    checkSizes(gains, wavenumber_per_m, re, im);
    const size_t nf = gains.frequencyCount;
    ImageSumTask task;
    task.maxOrder = lattice.maxOrder;
    task.axisImageCount = lattice.axisImages.size();
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        task.coord_m[axis] = source.coord_m[axis].data();
        task.gain[axis] = gains.of(axis, 0);
        task.seat_m[axis] = seat[axis];
    }
    task.wavenumber_per_m = wavenumber_per_m.data();
    task.frequencyCount = nf;
    task.octaveStride = octaveStrideOf(wavenumber_per_m.first(nf));
    task.spreadingLoss = spreadingLoss;
    task.re = re.data();
    task.im = im.data();
    return task;
}

void addImagePressureReference(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                               std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                               std::span<double> re, std::span<double> im) {
    checkSizes(gains, wavenumber_per_m, re, im);
    const size_t nf = gains.frequencyCount;
    const double* cx = source.coord_m[0].data();
    const double* cy = source.coord_m[1].data();
    const double* cz = source.coord_m[2].data();
    const double* k = wavenumber_per_m.data();
    double* pr = re.data();
    double* pi = im.data();
    forEachImage(lattice, [&](const LatticeImage& image) {
        const double dx = cx[image.axis[0]] - seat.x_m;
        const double dy = cy[image.axis[1]] - seat.y_m;
        const double dz = cz[image.axis[2]] - seat.z_m;
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double spread = spreadingLoss ? 1.0 / r : 1.0;
        const double* gx = gains.of(0, image.axis[0]);
        const double* gy = gains.of(1, image.axis[1]);
        const double* gz = gains.of(2, image.axis[2]);
        for (size_t f = 0; f < nf; ++f) {
            const double a = gx[f] * gy[f] * gz[f] * spread;
            const double phase = k[f] * r;
            pr[f] += a * std::cos(phase);
            // Subtracted because exp(-i k r) has the imaginary part -sin(k r). With a gain of 0.8,
            // r = 2 m and k r = pi / 2, a is 0.4, so re gains nothing and im falls by 0.4.
            pi[f] -= a * std::sin(phase);
        }
    });
}

std::vector<double> wavenumbersOf(std::span<const double> frequency_hz, double speedOfSound_mps) {
    std::vector<double> k(frequency_hz.size());
    for (size_t f = 0; f < k.size(); ++f) k[f] = 2.0 * std::numbers::pi * frequency_hz[f] / speedOfSound_mps;
    return k;
}

} // namespace muravel::room
