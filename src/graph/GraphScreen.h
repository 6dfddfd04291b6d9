#pragma once
#include <cstdint>

#include "graph/GraphLabels.h"

namespace muravel::graph {

// The per-mode layout values, set at every opening of the graph screen.
struct GraphScale {
    float xScale = 1.0f;
    float yScale = 1.0f;
    int16_t frameTop = 6;
    float gridStyle = -1.0f;
    float gridYOffset = 0.0f;
    int16_t gridColour = 6;
};

GraphScale& graphScale();
// The graph screen before the sweep: mode, scale, grid, frame, labels,
// legend of these values and the curve's clip rectangle.
void openGraphScreen(const LegendValues& legend);

} // namespace muravel::graph
