#include "room/RoomModes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace muravel::room {

std::vector<RoomMode> roomModes(const RoomSize& size, double speedOfSound_mps, double lo_hz, double hi_hz) {
    const double c = speedOfSound_mps;
    std::vector<RoomMode> modes;
    if (!(c > 0.0) || !(hi_hz > 0.0)) return modes;
    // n half waves along an axis of length D need at least c n / 2D.
    const int nxMax = int(std::floor(2.0 * size.x_m * hi_hz / c));
    const int nyMax = int(std::floor(2.0 * size.y_m * hi_hz / c));
    const int nzMax = int(std::floor(2.0 * size.z_m * hi_hz / c));
    for (int nx = 0; nx <= nxMax; ++nx)
        for (int ny = 0; ny <= nyMax; ++ny)
            for (int nz = 0; nz <= nzMax; ++nz) {
                if (nx == 0 && ny == 0 && nz == 0) continue;
                const double a = nx / size.x_m, b = ny / size.y_m, d = nz / size.z_m;
                const double f = 0.5 * c * std::sqrt(a * a + b * b + d * d);
                if (f < lo_hz || f > hi_hz) continue;
                const int nonZero = (nx != 0) + (ny != 0) + (nz != 0);
                const ModeKind kind = nonZero == 1 ? ModeKind::Axial : nonZero == 2 ? ModeKind::Tangential
                                                                                   : ModeKind::Oblique;
                modes.push_back(RoomMode{nx, ny, nz, f, kind});
            }
    std::stable_sort(modes.begin(), modes.end(),
                     [](const RoomMode& p, const RoomMode& q) { return p.frequency_hz < q.frequency_hz; });
    return modes;
}

double schroederFrequency_hz(const RoomSize& size, const std::array<OctaveCoefficients, kBoundaryCount>& absorption,
                             double frequency_hz) {
    const double areas[kBoundaryCount] = {size.y_m * size.z_m, size.y_m * size.z_m, size.x_m * size.z_m,
                                          size.x_m * size.z_m, size.x_m * size.y_m, size.x_m * size.y_m};
    double sabins = 0.0;
    for (size_t b = 0; b < kBoundaryCount; ++b) sabins += areas[b] * absorptionAt(absorption[b], frequency_hz);
    if (!(sabins > 0.0)) return std::numeric_limits<double>::infinity();
    const double volume = size.x_m * size.y_m * size.z_m;
    const double t60 = 0.161 * volume / sabins;
    return 2000.0 * std::sqrt(t60 / volume);
}

} // namespace muravel::room
