/*
 * Turns levels in decibels into a smoothed curve by sliding a window over the frequencies and
 * averaging power inside it. smoothedResponse runs that over each seat's slice of the level array,
 * and smoothingFractionOf turns text into the fraction both take. Frequencies must be positive and
 * ascending, since the window's ends only move forward.
 */
#include "room/Smoothing.h"

#include <cmath>

namespace muravel::room {

std::vector<double> smoothedLevels(std::span<const double> frequency_hz, std::span<const double> level_db,
                                   int fraction) {
    const size_t n = std::min(frequency_hz.size(), level_db.size());
    std::vector<double> power(n), out(n);
    for (size_t i = 0; i < n; ++i) power[i] = std::pow(10.0, level_db[i] / 10.0);
    // Half the window's width as a frequency ratio: for fraction 3 it is 2^(1/6), about 1.122, so
    // 100 Hz averages from 89.1 to 112.2 Hz.
    const double half = std::exp2(0.5 / double(fraction));
    // The window's ends move up with the frequency, so each is found once.
    size_t lo = 0, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        // The 1e-12 widens the window slightly, so a frequency exactly on an edge isn't lost to
        // rounding.
        const double from = frequency_hz[i] / half * (1.0 - 1e-12), to = frequency_hz[i] * half * (1.0 + 1e-12);
        while (hi < n && frequency_hz[hi] <= to) ++hi;
        while (lo < hi && frequency_hz[lo] < from) ++lo;
        // Summed afresh: a running sum that drops a large term keeps its rounding.
        double window = 0.0;
        for (size_t k = lo; k < hi; ++k) window += power[k];
        out[i] = 10.0 * std::log10(window / double(hi - lo));
    }
    return out;
}

RoomResponse smoothedResponse(const RoomResponse& response, int fraction) {
    RoomResponse out = response;
    const size_t nf = response.frequencies_hz.size();
    for (size_t s = 0; s < response.seatCount; ++s) {
        const std::vector<double> seat = smoothedLevels(
            response.frequencies_hz, std::span<const double>(response.level_db.data() + s * nf, nf), fraction);
        // Seat s owns the nf levels from s * nf on, both in the source and in the copy.
        std::copy(seat.begin(), seat.end(), out.level_db.begin() + std::ptrdiff_t(s * nf));
    }
    return out;
}

bool smoothingFractionOf(std::string_view text, int& fraction) {
    for (int f : {3, 6, 12, 24})
        if (text == "1/" + std::to_string(f)) {
            fraction = f;
            return true;
        }
    // Other text leaves fraction as the caller had it.
    return false;
}

} // namespace muravel::room
