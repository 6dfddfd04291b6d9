/*
 * Ranks the reflections that one speaker sends to one seat. It places the image lattice for the
 * speaker, then one pass over the images measures each path against the direct sound, and a final
 * sort puts the strongest first. Nothing is kept between calls.
 */
#include "room/EarlyReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "room/ImageSources.h"

namespace muravel::room {

std::vector<EarlyReflection> earlyReflections(const RoomSize& size, const Point& speaker, const Point& seat,
                                              const PerBoundary& reflection, int maxOrder, double speedOfSound_mps) {
    const double c = speedOfSound_mps;
    const ImageLattice lattice = makeImageLattice(maxOrder);
    const SourceImages images = placeImages(lattice, size, speaker);
    const double dx = speaker.x_m - seat.x_m, dy = speaker.y_m - seat.y_m, dz = speaker.z_m - seat.z_m;
    const double direct = std::sqrt(dx * dx + dy * dy + dz * dz);
    std::vector<EarlyReflection> out;
    forEachImage(lattice, [&](const LatticeImage& image) {
        // The order 0 image is the direct sound itself, already measured as direct; at maxOrder 1
        // this leaves 6 of the 7 images.
        if (image.order == 0) return;
        EarlyReflection r;
        double squared = 0.0;
        double gain = 1.0;
        for (size_t axis = 0; axis < kAxisCount; ++axis) {
            const AxisImage& a = lattice.axisImages[image.axis[axis]];
            r.count[lowBoundaryOf(axis)] = a.low;
            r.count[highBoundaryOf(axis)] = a.high;
            for (int k = 0; k < a.low; ++k) gain *= reflection[lowBoundaryOf(axis)];
            for (int k = 0; k < a.high; ++k) gain *= reflection[highBoundaryOf(axis)];
            const double d = images.coord_m[axis][image.axis[axis]] - seat[axis];
            squared += d * d;
        }
        r.order = image.order;
        r.pathLength_m = std::sqrt(squared);
        r.pathDifference_m = r.pathLength_m - direct;
        r.relativeGain = gain * direct / r.pathLength_m;
        // Half a wavelength equals the path difference here: 1.715 m at 343 m/s gives 343 / 3.43 =
        // 100 Hz. The test also keeps a difference of 0 out of the division.
        r.firstCancellation_hz =
            r.pathDifference_m > 0.0 ? c / (2.0 * r.pathDifference_m) : std::numeric_limits<double>::infinity();
        out.push_back(r);
    });
    // Stable, so paths equal in all three keys stay in lattice order.
    std::stable_sort(out.begin(), out.end(), [](const EarlyReflection& a, const EarlyReflection& b) {
        if (a.relativeGain != b.relativeGain) return a.relativeGain > b.relativeGain;
        if (a.order != b.order) return a.order < b.order;
        return a.pathLength_m < b.pathLength_m;
    });
    return out;
}

} // namespace muravel::room
