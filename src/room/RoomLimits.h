#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "room/RoomResponse.h"

namespace muravel::room {

// What one computation of a room may ask. The work and the memory of a
// response grow with the speakers, the seats, the frequencies and the images
// summed at each; each has its limit, so that a request far beyond any room's
// is refused before any work, not met by running out of memory or time. And
// the values are held to where every level is a finite number.
inline constexpr size_t kMostSpeakers = 100;
inline constexpr size_t kMostSeats = 1000;
inline constexpr size_t kMostFrequencies = 10000;
// Terms of the sum: an image of a speaker at a seat at a frequency.
inline constexpr double kMostTerms = 1e13;

// The values accepted, wide enough for any room a loudspeaker plays in and
// any medium sound crosses, and narrow enough that every level is a finite
// number: no path is shorter than kNearestSeat_m (a seat that near a
// boundary or a speaker, or on it, has a path whose sound overflows) nor so
// long, at so high a frequency or so slow a sound, that its phase overflows
// or keeps no digit (at the limits the longest path of order 300 keeps its
// phase to a microradian).
inline constexpr double kLargestSize_m = 1000.0;
inline constexpr double kNearestSeat_m = 0.001;
inline constexpr double kHighestFrequency_hz = 20000.0;
inline constexpr double kSlowestSound_mps = 10.0;
inline constexpr double kFastestSound_mps = 20000.0;

// The images of the lattice of order 0 to `order`: along each axis one axis
// image of order 0 and two of every order above.
int64_t imageCount(int order);

// The terms one response of the spec sums at its order, per speaker and seat:
// each image of the exact sum at each frequency; beyond kEarlyOrder, where the
// late reflections go through their impulse response, each late image's taps
// at each node of its group's buffer, each group's buffer added into the band
// responses and the impulse response's transform at each frequency.
double responseTerms(const RoomSpec& spec);

// The highest order the automatic order may come to in the spec's room and
// band, and the terms of finding it and of the response there: the early
// orders' sum, every late image up to that limit and one transform of each
// seat's impulse response per step of the choice, then the response at that
// order.
int automaticOrderLimit(const RoomSpec& spec);
double automaticOrderTerms(const RoomSpec& spec);

// A limit or a value asked for, as a refusal names it: six significant
// digits, large ones with an exponent (1e+13).
std::string limitNumberText(double value);

// The limits and ranges above in a sentence, for a command's help.
std::string roomLimitsText();

// Why the spec asks more than one computation may, or for values outside the
// ranges above, or nullopt when it does not; the message names the limit.
// With automaticOrder the spec's order is not yet chosen: the terms are those
// of automaticOrderTerms.
std::optional<std::string> checkRoomLimits(const RoomSpec& spec, bool automaticOrder = false);

} // namespace muravel::room
