#include "plot/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace muravel::plot {

namespace {

// Okabe and Ito (2008): blue, vermillion, bluish green, reddish purple,
// orange, sky blue, black, yellow.
constexpr std::array<uint32_t, 8> kOkabeIto = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                               0xE69F00, 0x56B4E9, 0x000000, 0xF0E442};

// viridis at eleven even steps (matplotlib's table, 0 to 1).
constexpr std::array<uint32_t, 11> kViridis = {0x440154, 0x482475, 0x414487, 0x355F8D, 0x2A788E, 0x21918C,
                                               0x22A884, 0x44BF70, 0x7AD151, 0xBDDF26, 0xFDE725};

} // namespace

Colour seriesColour(size_t index) { return Colour::hex(kOkabeIto[index % kOkabeIto.size()]); }

Colour heatColour(double t) {
    if (!(t > 0.0)) t = 0.0;  // NaN too
    if (t > 1.0) t = 1.0;
    const double at = t * double(kViridis.size() - 1);
    const size_t i = std::min(size_t(at), kViridis.size() - 2);
    const double f = at - double(i);
    const Colour a = Colour::hex(kViridis[i]), b = Colour::hex(kViridis[i + 1]);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 1.0};
}

} // namespace muravel::plot
