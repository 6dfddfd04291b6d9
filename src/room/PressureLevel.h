#pragma once
#include <cmath>

namespace muravel::room {

// The lowest level a response gives, dB: far below any level a room plays
// (a pressure a billion billion billion times below one speaker's at 1 m),
// and a number, where an exact null, every path cancelling, has no level.
inline constexpr double kLevelFloor_db = -300.0;

// The level of the complex pressure re + i im, 20 log10 |p| in dB relative to
// one speaker's free field at 1 m, and kLevelFloor_db below it.
inline double pressureLevel_db(double re, double im) {
    const double level_db = 20.0 * std::log10(std::hypot(re, im));
    return level_db < kLevelFloor_db ? kLevelFloor_db : level_db;
}

} // namespace muravel::room
