#pragma once
#include <optional>

#include "graph/GraphState.h"
#include "model/PathTable.h"
#include "printer/PrinterSetup.h"
#include "shell/CurvePlot.h"
#include "shell/RoomSettings.h"
#include "textui/VideoAdapter.h"

namespace muravel::shell {

// What a curve display leaves for the next one in the run.
struct CurveState {
    std::optional<float> stepFactor;
    model::PathTable pathTable;
};

// Everything the program keeps for one run, in one record: the menu's
// settings, the printer choice, the detected adapter, the graph's scale and
// canvas, the last curve's step factor and path table, and the curve's pen.
// A run (ProgramRun) makes a new record with its machine; the layers below
// reach their part of it through their own accessors
// (printer::printerSetup(), textui::videoState(), graph::graphState()),
// which the run points at its parts when it becomes the current one.
struct RunState {
    RoomSettings settings;
    printer::PrinterSetup printer;
    textui::VideoState video;
    graph::GraphState graph;
    CurveState curve;
    CurvePen pen;
};

// The record of the current run, or of the last one once it has ended.
RunState& runState();

} // namespace muravel::shell
