#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "room/Geometry.h"
#include "room/ImageSum.h"

namespace muravel::room {

// Image sources of a rectangular room, after Allen and Berkley (1979). Along
// each axis an image is named by u in {0, 1} and an integer l: its coordinate
// is (1 - 2u) s + 2 l D for a source at s in a room of length D on that axis,
// and its sound has met the low wall |l - u| times and the high wall |l| times.
// An image of the room is one such axis image per axis; its order is the sum
// of its reflections over the six boundaries.
//
// The work is split by what it depends on, so that a search over placements
// builds each part once and repeats only the sum:
//   ImageLattice  the order limit alone (which images exist, how they reflect)
//   SourceImages  the room size and the source position (where they lie)
//   ImageGains    the boundaries' reflection factors at each frequency
// and addImagePressure sums them at one seat, allocating nothing.

struct AxisImage {
    int8_t u = 0;
    int16_t l = 0;
    uint16_t low = 0;   // reflections on the axis's low wall
    uint16_t high = 0;  // reflections on its high wall

    int order() const { return low + high; }
};

// Which axis image each axis takes, and the image's order.
struct LatticeImage {
    uint16_t axis[kAxisCount] = {0, 0, 0};
    uint16_t order = 0;
};

// The highest order the exact sum takes, the model's own highest: the images
// grow as the cube of the order, and the limit of terms one command may ask
// (room/RoomLimits.h) bounds the work of any order below it.
inline constexpr int kMaxImageOrder = 300;
static_assert(kMaxImageOrder <= UINT16_MAX / 2, "an axis image's reflection counts and index must fit 16 bits");

// The images of order up to maxOrder. They are not stored one by one (order
// 300 has 36 million): an image is one axis image per axis whose orders add
// up to maxOrder or less, and since the axis images are sorted by order the
// z images that go with an x and a y image are the first axisImagesUpTo(the
// order left) of them. The lattice's order of the images, the one every sum
// adds them in: the x axis image, then the y axis image, then the z axis
// image, each in the order of axisImages; the direct sound first.
struct ImageLattice {
    int maxOrder = 0;
    // The axis images of order up to maxOrder, by order; the first is the
    // source itself (u 0, l 0). The same list serves every axis.
    std::vector<AxisImage> axisImages;

    // How many axis images are of the order or lower, all at the start of
    // axisImages: one of order 0 and two of every higher order.
    static size_t axisImagesUpTo(int order) { return order < 0 ? 0 : size_t(2 * order + 1); }
    // How many images the lattice holds: (2N+1)(2N^2+2N+3)/3 for order N.
    size_t imageCount() const;
};

// Calls visit(LatticeImage) for every image of the lattice, in its order.
template <class Visit>
void forEachImage(const ImageLattice& lattice, Visit&& visit) {
    const size_t n = lattice.axisImages.size();
    for (size_t ix = 0; ix < n; ++ix) {
        const int ox = lattice.axisImages[ix].order();
        const size_t ny = ImageLattice::axisImagesUpTo(lattice.maxOrder - ox);
        for (size_t iy = 0; iy < ny; ++iy) {
            const int oxy = ox + lattice.axisImages[iy].order();
            const size_t nz = ImageLattice::axisImagesUpTo(lattice.maxOrder - oxy);
            for (size_t iz = 0; iz < nz; ++iz)
                visit(LatticeImage{{uint16_t(ix), uint16_t(iy), uint16_t(iz)},
                                   uint16_t(oxy + lattice.axisImages[iz].order())});
        }
    }
}

// The lattice of images of order 0 to maxOrder (0 to kMaxImageOrder).
ImageLattice makeImageLattice(int maxOrder);

// The coordinates of one source's axis images, metres, per axis in the order
// of the lattice's axisImages.
struct SourceImages {
    std::vector<double> coord_m[kAxisCount];
};

SourceImages placeImages(const ImageLattice& lattice, const RoomSize& size, const Point& source);
// The same into existing storage, which keeps its capacity.
void placeImages(const ImageLattice& lattice, const RoomSize& size, const Point& source, SourceImages& out);

// The product of the reflection factors an axis image meets, per frequency:
// R_low^low * R_high^high of that axis. An image's gain is the product of
// its three axis gains.
struct ImageGains {
    size_t frequencyCount = 0;
    size_t axisImageCount = 0;
    // [(axis * axisImageCount + axisImage) * frequencyCount + frequency],
    // then kImageSumGainsReadPast zeros for the sum's last vector.
    std::vector<double> gain;

    const double* of(size_t axis, size_t axisImage) const {
        return gain.data() + (axis * axisImageCount + axisImage) * frequencyCount;
    }
};

// reflection[f] holds the six boundaries' pressure reflection factors at
// frequency f, in the order of Boundary.
ImageGains makeImageGains(const ImageLattice& lattice, std::span<const PerBoundary> reflection);

// Adds to (re, im)[f], for every frequency of the gains, the pressure of the
// source's images at the seat: the sum of gain * exp(-i k r) / r, with r the
// image-to-seat distance in metres and k = wavenumber_per_m[f]. Without
// spreadingLoss the 1/r is left out (each image at full strength), which is
// how the program's own four-boundary model treats its reflections.
// A seat at the source itself (r = 0) is the caller's to refuse.
//
// The sum is that of addImagePressureReference to a few 1e-12 dB (the tests
// hold it to 1e-9), in far fewer operations (room/ImageSum.h says how), and
// the same bits on every processor. The images' sum for each frequency is
// added to (re, im) once, after the last image.
void addImagePressure(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                      std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                      std::span<double> re, std::span<double> im);

// What addImagePressure hands the exact sum (room/ImageSum.h), for the
// tests and benchmarks that run its forms one by one.
ImageSumTask imageSumTask(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                          std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                          std::span<double> re, std::span<double> im);

// The same sum as it is written: image by image, frequency by frequency, the
// C library's cosine and sine of k r for every term. What the tests and the
// benchmarks hold addImagePressure to.
void addImagePressureReference(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                               std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                               std::span<double> re, std::span<double> im);

// The wavenumbers 2 pi f / c of the frequencies.
std::vector<double> wavenumbersOf(std::span<const double> frequency_hz, double speedOfSound_mps);

} // namespace muravel::room
