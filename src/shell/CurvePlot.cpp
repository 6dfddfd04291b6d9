#include "shell/CurvePlot.h"

#include "graph/Canvas.h"
#include "graph/GraphScreen.h"
#include "model/CurveLayout.h"
#include "numbers/Rounding.h"
#include "printer/PrintGraph.h"
#include "printer/PrinterSetup.h"
#include "shell/RunState.h"
#include "textui/Keyboard.h"

namespace muravel::shell {

namespace {
// White in the 16-colour mode, the one foreground colour in the others.
constexpr int kCurveColour = 15;
} // namespace

CurvePen& curvePen() { return runState().pen; }

void startCurve() { curvePen() = CurvePen{}; }

void plotCurvePoint(float level_db, float logFrequency) {
    const graph::GraphScale& scale = graph::graphScale();
    CurvePen& pen = curvePen();
    const int16_t layoutX = model::curveLayoutX(logFrequency);
    const int16_t layoutRow = model::curveLayoutRow(level_db);
    const int16_t pixelX = int16_t(numbers::roundHalfEven(float(layoutX) * scale.xScale));
    const int16_t pixelY = int16_t(numbers::roundHalfEven(float(layoutRow) * scale.yScale));
    // Outside the clip the pixel is not drawn, but it is still the point the
    // line to the previous one starts from, so that line stops at the edge.
    graph::setPixel(pixelX, pixelY, kCurveColour);
    if (pen.havePrevious)
        graph::lineFromLastPoint(float(numbers::roundHalfEven(float(pen.prevLayoutX) * scale.xScale)), pen.prevPixelY,
                                 kCurveColour);
    pen.prevLayoutX = layoutX;
    pen.prevPixelY = pixelY;
    pen.havePrevious = true;
}

void waitResultKey() {
    for (;;) {
        const int16_t key = textui::getKey();
        if (key == 'M' || key == 'm') {
            graph::setScreenMode(graph::MenuTextMode{});
            graph::clearScreen();
            return;
        }
        // The graph stays on the screen after printing and may be printed again.
        if ((key == 'P' || key == 'p') && printer::printerSetup().configured) printer::printGraph();
    }
}

} // namespace muravel::shell
