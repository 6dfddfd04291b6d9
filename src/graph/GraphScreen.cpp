#include "graph/GraphScreen.h"

#include <cmath>

#include "graph/Canvas.h"
#include "graph/GraphLabels.h"
#include "graph/GraphState.h"
#include "numbers/Rounding.h"
#include "textui/TextColours.h"
#include "textui/VideoAdapter.h"

namespace muravel::graph {

using platform::GraphMode;

namespace {

constexpr int kGreen = 2, kCyan = 3, kLightRed = 12;
// Nine pixels left, seven drawn: the dashed reference lines.
constexpr uint16_t kDashed = 0x007F;

// The grid's style is kept as a real, as the layout table gives it, and
// becomes a 16-bit mask when used: -1 is solid, -30584 is 0x8888.
uint16_t styleMask(float style) { return uint16_t(int16_t(numbers::roundHalfEven(style))); }

void drawGrid(const GraphScale& scale) {
    const uint16_t style = styleMask(scale.gridStyle);
    const float bottom = 285.0f * scale.yScale;
    for (int i = 0; i <= 9; ++i) {
        const float l = 120.0f * std::log(float(i + 1));
        // 10 to 100 Hz (the 10 Hz line lies off the screen), then 100 to
        // 1000 Hz; the 100 Hz line is drawn by both.
        const float low = (l - 21.0f) * scale.xScale;
        drawLine(low, scale.frameTop, low, bottom, scale.gridColour, style);
        const float high = (l + 255.0f) * scale.xScale;
        drawLine(high, scale.frameTop, high, bottom, scale.gridColour, style);
        const float y = (float(28 * i + scale.frameTop) + scale.gridYOffset) * scale.yScale;
        drawLine(62.0f, y, 530.0f * scale.xScale, y, scale.gridColour, style);
    }
}

void drawReferenceLines() {
    drawLine(62, 100, 530, 100, kGreen, kDashed);
    drawLine(62, 118, 530, 118, kCyan, kSolid);
    drawLine(62, 136, 530, 136, kGreen, kDashed);
}

void drawFrame(const GraphScale& scale) {
    const float bottom = 285.0f * scale.yScale;
    drawBox(0, scale.frameTop, 531.0f * scale.xScale, bottom, kLightRed);
    drawBox(62, scale.frameTop, 635.0f * scale.xScale, bottom, kLightRed);
}

} // namespace

GraphScale& graphScale() { return graphState().scale; }

void openGraphScreen(const LegendValues& legend) {
    using platform::AdapterKind;
    const AdapterKind adapter = textui::detectVideoAdapter();
    // The monochrome adapter and the Hercules card draw on the Hercules
    // page, the colour graphics adapter in its 640x200 mode, every later
    // adapter in the 640x350 mode.
    const bool cga = adapter == AdapterKind::Cga;
    const bool herculesPage = adapter == AdapterKind::Mda || adapter == AdapterKind::Hercules || adapter == AdapterKind::None;
    GraphScale& scale = graphScale();
    scale.xScale = 1.0f;
    // The menu's screen goes black before the mode switch.
    textui::setTextColours(0, 0);
    textui::clearTextScreen();
    GraphMode mode = GraphMode::Ega640x350;
    if (!cga && !herculesPage) {
        scale.yScale = 1.0f;
        scale.frameTop = 6;
        scale.gridStyle = -1.0f;
        setScreenMode(mode = GraphMode::Ega640x350);
        scale.gridYOffset = 0.0f;
        scale.gridColour = 6;
    } else if (cga) {
        scale.yScale = 0.57f;
        scale.frameTop = 3;
        scale.gridStyle = -30584.0f;
        setScreenMode(mode = GraphMode::Cga640x200);
        scale.gridYOffset = 2.0f;
        scale.gridColour = 6;
    } else {
        scale.yScale = 1.0f;
        scale.frameTop = 6;
        scale.gridStyle = -30584.0f;
        setScreenMode(mode = GraphMode::Herc720x348);
        scale.gridYOffset = 0.0f;
        scale.xScale = 1.125f;
        scale.gridColour = 15;
    }
    // The two-colour modes refuse colour changes; their text is all in the
    // one foreground colour.
    const bool colours = mode == GraphMode::Ega640x350;
    clearScreen();
    drawGrid(scale);
    if (colours) setTextColour(kGreen);
    writeFrequencyLabels();
    if (colours) drawReferenceLines();
    drawFrame(scale);
    writeLevelLabels();
    if (colours) setTextColour(kCyan, 0);
    writeCaptionAndKeyHint();
    // The curve's clip: from the frame's top edge down to its bottom edge,
    // across the label strip and the plot area. 0, 7 and 551 are pixels.
    setClip(0, 7, 551, float(numbers::roundHalfEven(284.0f * scale.yScale)));
    writeLegendHeadings();
    if (colours) setTextColour(kLightRed);
    writeLegendValues(legend);
}

} // namespace muravel::graph
