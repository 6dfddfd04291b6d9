#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "room/Geometry.h"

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
    uint8_t low = 0;   // reflections on the axis's low wall
    uint8_t high = 0;  // reflections on its high wall

    int order() const { return low + high; }
};

// Which axis image each axis takes, and the image's order.
struct LatticeImage {
    uint16_t axis[kAxisCount] = {0, 0, 0};
    uint16_t order = 0;
};

// The orders above this are refused: the images grow as the cube of the order,
// and a reflection count must fit its byte.
inline constexpr int kMaxImageOrder = 60;

struct ImageLattice {
    int maxOrder = 0;
    // The axis images of order up to maxOrder, by order; the first is the
    // source itself (u 0, l 0). The same list serves every axis.
    std::vector<AxisImage> axisImages;
    // Every image of order up to maxOrder, the direct sound first, grouped by
    // the x axis image and then the y axis image.
    std::vector<LatticeImage> images;
};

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
    std::vector<double> gain;  // [(axis * axisImageCount + axisImage) * frequencyCount + frequency]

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
void addImagePressure(const ImageLattice& lattice, const SourceImages& source, const ImageGains& gains,
                      std::span<const double> wavenumber_per_m, const Point& seat, bool spreadingLoss,
                      std::span<double> re, std::span<double> im);

// The wavenumbers 2 pi f / c of the frequencies.
std::vector<double> wavenumbersOf(std::span<const double> frequency_hz, double speedOfSound_mps);

} // namespace muravel::room
