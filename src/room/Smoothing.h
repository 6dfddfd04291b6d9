#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "room/RoomResponse.h"

namespace muravel::room {

// Fractional-octave smoothing of levels over a band of log-spaced
// frequencies: each level becomes the power average, 10 log10 of the mean of
// 10^(L / 10), of the levels whose frequency lies within 1/fraction octave
// centred on its own (from f 2^(-1/(2 fraction)) to f 2^(1/(2 fraction))),
// as far as the band reaches. A power average keeps a narrow dip from
// pulling the curve down as an average of decibels would.
std::vector<double> smoothedLevels(std::span<const double> frequency_hz, std::span<const double> level_db,
                                   int fraction);

// Every seat of a response smoothed alike.
RoomResponse smoothedResponse(const RoomResponse& response, int fraction);

// The fractions offered: 3, 6, 12 and 24 (1/3 to 1/24 octave).
bool smoothingFractionOf(std::string_view text, int& fraction);

} // namespace muravel::room
