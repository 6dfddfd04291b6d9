#pragma once
#include <array>
#include <cstdint>

#include "graph/Canvas.h"
#include "graph/GraphScreen.h"

namespace muravel::graph {

// Which text cell each pixel column and row falls in, worked out once per
// mode: marking the cells a line crosses must not cost a division a pixel.
struct CanvasCells {
    std::array<uint16_t, 720> columnOfX{};
    std::array<uint16_t, 350> baseOfY{};
};

// What the graph keeps for the run: the layout scale of the graph screen and
// the canvas's own state. The record lives in the run's state record
// (shell::RunState), which gives its place here when it is made.
struct GraphState {
    GraphScale scale;
    CanvasState canvas;
    // The screen of the PC (its Pc::screenSetups count) the canvas state
    // belongs to; 0 before the canvas has started on one.
    uint64_t canvasScreen = 0;
    CanvasCells cells;
};

GraphState& graphState();
void useGraphState(GraphState& state);

} // namespace muravel::graph
