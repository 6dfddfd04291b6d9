#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace muravel::numbers {

// The two ways a real becomes an integer in this program. Both work for
// float and double alike (a float converts to double exactly) and saturate
// at the ends of the 32-bit range, so a caller can range-check the result
// against a narrower type without undefined behaviour; NaN gives 0.

namespace detail {
inline int32_t saturatingInt(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (whole >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(whole);
}
} // namespace detail

// The nearest integer, a half going to the even neighbour (12.5 -> 12,
// 13.5 -> 14, -2.5 -> -2). Independent of the floating-point rounding mode.
inline int32_t roundHalfEven(double x) {
    const double below = std::floor(x);
    const double excess = x - below;  // exact: below and x are within one unit
    double whole = below;
    if (excess > 0.5 || (excess == 0.5 && std::fmod(below, 2.0) != 0.0)) whole = below + 1.0;
    return detail::saturatingInt(whole);
}

// The next integer down (floor, not truncation: -0.5 -> -1).
inline int32_t floorToInt(double x) { return detail::saturatingInt(std::floor(x)); }

} // namespace muravel::numbers
