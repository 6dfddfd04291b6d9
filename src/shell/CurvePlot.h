#pragma once
#include <cstdint>

namespace muravel::shell {

// What the curve keeps between its points.
struct CurvePen {
    bool havePrevious = false;
    int16_t prevLayoutX = 0;  // layout x of the previous point, not scaled
    int16_t prevPixelY = 0;   // pixel row of the previous point, scaled and rounded
};

CurvePen& curvePen();
// A new curve: no previous point.
void startCurve();
// Draws one point of the sweep and the line back to the previous one.
void plotCurvePoint(float level_db, float logFrequency);
// The graph's keys: M back to the menu (text mode, cleared), P prints.
void waitResultKey();

} // namespace muravel::shell
