#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "room/Geometry.h"

namespace muravel::room {

// One reflected path from a speaker to a seat, by the image it comes from.
struct EarlyReflection {
    std::array<uint16_t, kBoundaryCount> count{};  // how often it meets each boundary
    int order = 0;
    double pathLength_m = 0.0;
    double pathDifference_m = 0.0;  // reflected path minus direct path
    // Its pressure relative to the direct sound's: the reflection factors'
    // product times direct / reflected path length.
    double relativeGain = 0.0;
    // The lowest frequency at which it arrives half a wave late and cancels
    // the direct sound the most: c / (2 x difference). Infinite for a path
    // no longer than the direct one.
    double firstCancellation_hz = 0.0;
};

// The reflections of order 1 to maxOrder from the speaker to the seat, the
// strongest first (equal strengths by order, then shorter path). reflection
// holds the six reflection factors at the frequency the ranking is for.
std::vector<EarlyReflection> earlyReflections(const RoomSize& size, const Point& speaker, const Point& seat,
                                              const PerBoundary& reflection, int maxOrder, double speedOfSound_mps);

} // namespace muravel::room
