#pragma once
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/PathTable.h"
#include "model/Response.h"

namespace muravel::model {

// The five plot resolutions, by the whole six-character name the menu stores.
struct Resolution {
    std::string_view name;
    float stepFactor;
};
inline constexpr std::array<Resolution, 5> kResolutions{{
    {"LOW   ", 1.3f},
    {"MED   ", 1.15f},
    {"HIGH  ", 1.07f},
    {"VHIGH ", 1.035f},
    {"SHIGH ", 1.017f},
}};

// The step factor of a resolution name, by exact comparison of the text;
// none for a name that is none of the five.
std::optional<float> stepFactorOf(std::string_view resolutionName);
// "LOW, MED, HIGH, VHIGH or SHIGH", for messages.
std::string resolutionNamesText();

// One computed point of the curve.
struct SweepPoint {
    float frequency;     // Hz
    float level_db;       // level of the summed paths
    float logFrequency;  // ln(f) / 2.3026
};

// Throws std::invalid_argument for a step factor of 1 or less, which would
// never reach the end of the sweep.
void requireRisingSteps(float stepFactor);

// Everything of a sweep that depends on the frequency alone, worked out once
// for a search that sweeps many rooms at one resolution.
struct SweepGrid {
    float stepFactor = 0.0f;
    std::vector<float> frequency;
    std::vector<TermGains> gains;
    std::vector<float> logFrequency;

    size_t size() const { return frequency.size(); }
};
SweepGrid makeSweepGrid(float stepFactor);

// The same points as sweepResponse with that grid's step factor, from the
// precomputed frequencies and gains. Allocates nothing.
template <class OnPoint>
void sweepResponse(const PathTable& table, const SweepGrid& grid, OnPoint&& onPoint) {
    float magnitude[kResponseBlock];
    for (size_t done = 0; done < grid.size(); done += kResponseBlock) {
        const size_t n = std::min(kResponseBlock, grid.size() - done);
        responseBlock(table, n, &grid.frequency[done], &grid.gains[done], magnitude);
        for (size_t i = 0; i < n; ++i)
            onPoint(SweepPoint{grid.frequency[done + i], levelOf_db(magnitude[i]), grid.logFrequency[done + i]});
    }
}

// The grid of each named resolution, worked out at its first use; null
// for any other step factor.
const SweepGrid* namedSweepGrid(float stepFactor);

// The sweep: from 21 Hz, each frequency the single-precision product of the
// one before and the step factor, while it stays below 700 Hz; onPoint gets
// the points in order, a block at a time. Allocates nothing. The step factor
// must be above 1 (every named resolution's is); a named one's frequencies
// and gains come from its grid.
template <class OnPoint>
void sweepResponse(const PathTable& table, float stepFactor, OnPoint&& onPoint) {
    requireRisingSteps(stepFactor);
    if (const SweepGrid* grid = namedSweepGrid(stepFactor)) {
        sweepResponse(table, *grid, onPoint);
        return;
    }
    float frequency[kResponseBlock];
    TermGains gains[kResponseBlock];
    float magnitude[kResponseBlock];
    float f = startFrequency;
    while (f < stopFrequency) {
        size_t n = 0;
        for (; n < kResponseBlock && f < stopFrequency; ++n, f = f * stepFactor) {
            frequency[n] = f;
            gains[n] = termGainsAt(f);
        }
        responseBlock(table, n, frequency, gains, magnitude);
        for (size_t i = 0; i < n; ++i)
            onPoint(SweepPoint{frequency[i], levelOf_db(magnitude[i]), logFrequencyOf(frequency[i])});
    }
}

// The whole sweep as a list.
std::vector<SweepPoint> sweepPoints(const PathTable& table, float stepFactor);

} // namespace muravel::model
