/*
 * Turns a step factor into a sweep's rising frequencies, with the gains and logarithms that depend
 * on frequency alone. The grids of all named resolutions are built together at the first lookup
 * and shared from then on. Listing the points goes through sweepResponse, which tries those grids
 * before computing frequencies itself.
 */
#include "model/Sweep.h"

#include <cmath>
#include <stdexcept>

namespace muravel::model {

std::optional<float> stepFactorOf(std::string_view resolutionName) {
    for (const Resolution& r : kResolutions)
        if (r.name == resolutionName) return r.stepFactor;
    return std::nullopt;
}

std::string resolutionNamesText() {
    std::string text;
    for (size_t i = 0; i < kResolutions.size(); ++i) {
        std::string_view name = kResolutions[i].name;
        // Cuts the padding at the first blank, so "LOW   " reads "LOW".
        name = name.substr(0, name.find(' '));
        if (i > 0) text += i + 1 == kResolutions.size() ? " or " : ", ";
        text += name;
    }
    return text;
}

void requireRisingSteps(float stepFactor) {
    // The negated comparison also refuses NaN, which compares false with everything.
    if (!(stepFactor > 1.0f) || !std::isfinite(stepFactor))
        throw std::invalid_argument("the step factor of a sweep must be a finite number above 1");
}

SweepGrid makeSweepGrid(float stepFactor) {
    requireRisingSteps(stepFactor);
    SweepGrid grid;
    grid.stepFactor = stepFactor;
    // Multiplying step by step, as sweepResponse does, gives both the same rounding: 1.3 yields
    // about 21, 27.3, 35.49.
    for (float f = startFrequency; f < stopFrequency; f = f * stepFactor) {
        grid.frequency.push_back(f);
        grid.gains.push_back(termGainsAt(f));
        grid.logFrequency.push_back(logFrequencyOf(f));
    }
    return grid;
}

const SweepGrid* namedSweepGrid(float stepFactor) {
    // Built once, on first use, safely from any thread.
    static const std::array<SweepGrid, kResolutions.size()> grids = [] {
        std::array<SweepGrid, kResolutions.size()> built;
        for (size_t i = 0; i < kResolutions.size(); ++i) built[i] = makeSweepGrid(kResolutions[i].stepFactor);
        return built;
    }();
    // Exact equality: a factor one rounding away from 1.3f gets null.
    for (const SweepGrid& grid : grids)
        if (grid.stepFactor == stepFactor) return &grid;
    return nullptr;
}

std::vector<SweepPoint> sweepPoints(const PathTable& table, float stepFactor) {
    std::vector<SweepPoint> points;
    sweepResponse(table, stepFactor, [&](const SweepPoint& p) { points.push_back(p); });
    return points;
}

} // namespace muravel::model
