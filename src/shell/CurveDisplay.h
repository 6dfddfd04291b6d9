#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "model/PathTable.h"

namespace muravel::shell {

// Menu key 7: the path table, the graph screen, the sweep drawn point by
// point, then the result keys. Returns when the user leaves the graph, or at
// once, after a message on the menu, when there is no step factor to use.
void displayCurve();
// A fresh run: no step factor kept from an earlier curve.
void resetCurveState();

// The step factor a curve display uses for this resolution name: a named
// resolution's, which is kept for later displays; for any other name the one
// kept from the last curve of this run, and none before any curve.
std::optional<float> curveStepFactor(std::string_view resolutionName);
// The path table of the last curve display.
const model::PathTable& curvePathTable();

// The message that refuses a curve for want of a step factor.
std::string unknownResolutionMessage();

} // namespace muravel::shell
