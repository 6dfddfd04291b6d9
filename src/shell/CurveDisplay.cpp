#include "shell/CurveDisplay.h"

#include <string>

#include "graph/GraphScreen.h"
#include "shell/CurvePlot.h"
#include "model/Sweep.h"
#include "shell/RoomSettings.h"
#include "shell/RunState.h"
#include "textui/DirectText.h"
#include "textui/Keyboard.h"

namespace muravel::shell {

namespace {

CurveState& curveState() { return runState().curve; }

// The refusal sits in the menu's empty row 21, light red on blue, until a key.
constexpr int16_t kMessageRow = 21;
constexpr int16_t kMessageColumn = 6;
constexpr int16_t kMessageAttribute = 0x1C;

} // namespace

void resetCurveState() { curveState() = CurveState{}; }

std::optional<float> curveStepFactor(std::string_view resolutionName) {
    CurveState& state = curveState();
    if (const auto named = model::stepFactorOf(resolutionName)) state.stepFactor = named;
    return state.stepFactor;
}

const model::PathTable& curvePathTable() { return curveState().pathTable; }

std::string unknownResolutionMessage() {
    return "Resolution must be " + model::resolutionNamesText() + " (key 6). Press any key.";
}

void displayCurve() {
    const shell::RoomSettings& settings = shell::roomSettings();
    // Decided before the graph screen opens, so a refusal can be shown on
    // the menu; the name is compared here as the sweep would compare it.
    const std::optional<float> stepFactor = curveStepFactor(settings.resolutionName);
    if (!stepFactor) {
        textui::printAt(unknownResolutionMessage(), kMessageRow, kMessageColumn, kMessageAttribute);
        textui::getKey();
        return;
    }
    CurveState& state = curveState();
    state.pathTable = model::computePathTable(shell::roomGeometry(settings));
    graph::openGraphScreen(legendValues(settings));
    startCurve();
    model::sweepResponse(state.pathTable, *stepFactor,
                  [](const model::SweepPoint& point) { plotCurvePoint(point.level_db, point.logFrequency); });
    waitResultKey();
}

} // namespace muravel::shell
