#include "host/cli/RoomGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <ostream>
#include <stdexcept>

#include "graph/Canvas.h"
#include "graph/GraphLabels.h"
#include "graph/GraphScreen.h"
#include "host/cli/CapturePrinter.h"
#include "room/LengthText.h"
#include "shell/CurvePlot.h"
#include "numbers/Rounding.h"
#include "platform/Pc.h"
#include "printer/PrintGraph.h"
#include "platform/PrinterStatus.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

namespace muravel::host {

namespace {

constexpr int kGreen = 2, kCyan = 3, kLightRed = 12;
// The seats' colours: clear of the grid (6), the frame (12) and the
// reference lines (2, 3), the first the colour of key 7's own curve.
constexpr int kSeatColours[] = {15, 14, 11, 13, 10, 9, 7, 5};
// In the two-colour modes the seats differ by dash pattern.
constexpr uint16_t kSeatStyles[] = {0xFFFF, 0xF0F0, 0xCCCC, 0xFF18, 0xAAAA, 0xFE38, 0xE4E4, 0x8888};
constexpr size_t kSeatLooks = std::size(kSeatColours);
// With a second room drawn, its seats take the second look (yellow, as a
// curve --compare draws), and the first room's seats the others.
constexpr size_t kCompareLook = 1;
constexpr int kCaptionRow = 23;

size_t seatLook(size_t seat, bool comparing) {
    if (!comparing) return seat % kSeatLooks;
    // Seat 1 keeps white; the others take the looks after yellow.
    return seat == 0 ? 0 : 2 + (seat - 1) % (kSeatLooks - 2);
}

constexpr int kLegendColumn = 68;
constexpr size_t kLegendWidth = 12;  // columns 68 to 79, clear of the frame
constexpr int kLegendFirstRow = 2, kLegendLastRow = 20;

bool colourMode() { return platform::pc().graphics().mode == platform::GraphMode::Ega640x350; }

void textColour(int colour) {
    if (colourMode()) graph::setTextColour(colour);
}

void legendLine(int row, const std::string& text) {
    graph::locate(row, kLegendColumn);
    graph::printText(text.substr(0, kLegendWidth), false);
}

// A length in the unit as the tape reads it where it fits the width, else
// in fewer significant figures of the unit, no trailing zeros.
} // namespace

std::string legendLength(double length_m, room::LengthUnit unit, size_t width) {
    std::string tape = room::tapeLength(length_m, unit);
    if (tape.size() <= width) return tape;
    std::string text;
    for (int digits = 4; digits >= 1; --digits) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, length_m / room::metresPer(unit));
        text = buffer;
        if (text.size() <= width) break;
    }
    return text;
}

namespace {

// A value of the unit to `decimals` places, with no trailing zeros and no
// zero before the point: 0.914 to two places is ".91".
std::string compactFigures(double value, int decimals) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
    return text;
}

} // namespace

std::string legendPointText(const room::Point& p, room::LengthUnit unit, size_t width) {
    const bool marked = unit == room::LengthUnit::Foot || unit == room::LengthUnit::Inch;
    if (!marked) {
        const auto tape = [&](double v) { return room::tapeLength(v, unit); };
        std::string t = tape(p.x_m) + "," + tape(p.y_m) + "," + tape(p.z_m);
        if (t.size() <= width) return t;
    }
    const double per = room::metresPer(unit);
    std::string t;
    for (int decimals = 3; decimals >= 0; --decimals) {
        const auto figures = [&](double v) { return compactFigures(v / per, decimals); };
        t = figures(p.x_m) + "," + figures(p.y_m) + "," + figures(p.z_m);
        if (t.size() <= width) break;
    }
    return t;
}

namespace {

void writeRoomLegend(const room::RoomSpec& spec, bool comparing, room::LengthUnit unit) {
    // Key 7's legend goes first: the room's takes its place.
    for (int row = kLegendFirstRow; row <= kLegendLastRow; ++row) legendLine(row, std::string(kLegendWidth, ' '));
    int row = kLegendFirstRow;
    textColour(kCyan);
    legendLine(row++, "ROOM (" + std::string(room::lengthUnitName(unit)) + ")");
    textColour(kLightRed);
    legendLine(row++, "width  " + legendLength(spec.size.x_m, unit, kLegendWidth - 7));
    legendLine(row++, "length " + legendLength(spec.size.y_m, unit, kLegendWidth - 7));
    legendLine(row++, "height " + legendLength(spec.size.z_m, unit, kLegendWidth - 7));
    ++row;
    textColour(kCyan);
    legendLine(row++, spec.speakers.size() == 1 ? "SPEAKER" : "SPEAKERS");
    textColour(kLightRed);
    const size_t speakerRows = std::min<size_t>(spec.speakers.size(), 3);
    for (size_t i = 0; i < speakerRows; ++i) {
        if (i + 1 == speakerRows && spec.speakers.size() > speakerRows) {
            legendLine(row++, "+" + std::to_string(spec.speakers.size() - i) + " more");
            break;
        }
        legendLine(row++, legendPointText(spec.speakers[i], unit, kLegendWidth));
    }
    ++row;
    textColour(kCyan);
    legendLine(row++, spec.seats.size() == 1 ? "SEAT" : "SEATS");
    // The rows left above the order's line: a seat's number and its position
    // on a row each where they fit, both on one row in fewer digits where not.
    const size_t rowsLeft = size_t(kLegendLastRow - 1 - row);
    const bool twoRows = spec.seats.size() * 2 <= rowsLeft;
    const size_t seatRows = twoRows ? spec.seats.size() : std::min(spec.seats.size(), rowsLeft);
    for (size_t i = 0; i < seatRows; ++i) {
        if (i + 1 == seatRows && spec.seats.size() > seatRows) {
            textColour(kLightRed);
            legendLine(row++, "+" + std::to_string(spec.seats.size() - i) + " more");
            break;
        }
        textColour(kSeatColours[seatLook(i, comparing)]);
        if (twoRows) {
            legendLine(row++, "seat " + std::to_string(i + 1));
            legendLine(row++, " " + legendPointText(spec.seats[i], unit, kLegendWidth - 1));
        } else {
            const std::string number = std::to_string(i + 1) + " ";
            legendLine(row++, number + legendPointText(spec.seats[i], unit, kLegendWidth - number.size()));
        }
    }
    textColour(kLightRed);
    legendLine(kLegendLastRow, "ORDER " + std::to_string(spec.order));
}

uint16_t rotatedLeft(uint16_t mask, int by) {
    by &= 15;
    return by == 0 ? mask : uint16_t(mask << by | mask >> (16 - by));
}

// The labelled lines read +15 down to -25 dB, the frame's top line +20. A
// room's levels reach higher: the labels then shift up by whole 5 dB steps
// until the highest level lies under the top line, and the curves move with
// them, so every label still reads true; a low level may fall below the
// frame, which clips it.
constexpr double kTopLine_db = 20.0, kLabelStep_db = 5.0;

double levelShift_db(const room::RoomResponse& response, const RoomComparison* compare) {
    double highest = -INFINITY;
    for (double v : response.level_db)
        if (std::isfinite(v)) highest = std::max(highest, v);
    if (compare)
        for (double v : compare->response.level_db)
            if (std::isfinite(v)) highest = std::max(highest, v);
    if (!(highest >= kTopLine_db)) return 0.0;
    return (std::floor((highest - kTopLine_db) / kLabelStep_db) + 1.0) * kLabelStep_db;
}

// The level labels of key 7's screen, rewritten shifted, in their green.
void writeShiftedLevelLabels(double shift_db) {
    if (shift_db == 0.0) return;
    textColour(kGreen);
    int value = 15 + int(shift_db);
    for (int row = 3; row <= 20; row += 2, value -= 5) {
        graph::locate(row, 3);
        graph::printText(graph::labelNumber(value), false);
    }
}

void drawSeatCurve(const room::RoomResponse& response, size_t seat, size_t look, double shift_db) {
    const graph::GraphScale& scale = graph::graphScale();
    const int colour = colourMode() ? kSeatColours[look % kSeatLooks] : 1;
    uint16_t style = colourMode() ? graph::kSolid : kSeatStyles[look % kSeatLooks];
    double prevX = 0.0, prevY = 0.0;
    for (size_t f = 0; f < response.frequencies_hz.size(); ++f) {
        const double x = (120.0 * std::log(response.frequencies_hz[f] / 10.0) - 21.0) * scale.xScale;
        const double y =
            roomLevelLayoutY(response.level(seat, f) - shift_db, scale.frameTop, scale.gridYOffset) * scale.yScale;
        // A level of -inf (an exact null) or far off the graph stays at its edge.
        const double shownY = std::isfinite(y) ? std::clamp(y, -1000.0, 2000.0) : 2000.0;
        if (f > 0) {
            graph::drawLine(float(prevX), float(prevY), float(x), float(shownY), colour, style);
            // The dashes run on along the curve instead of starting afresh.
            const int length = int(std::max(std::fabs(x - prevX), std::fabs(shownY - prevY)));
            style = rotatedLeft(style, length);
        }
        prevX = x;
        prevY = shownY;
    }
}


void drawOrExplain(const room::RoomSpec& spec, const room::RoomResponse& response,
                   const platform::AdapterProfile& profile, const RoomComparison* compare, room::LengthUnit unit) {
    try {
        drawRoomGraph(spec, response, compare, unit);
    } catch (const platform::FatalError& error) {
        throw std::runtime_error(std::string(error.what()) + ": the " + std::string(profile.name) +
                                 " adapter cannot show the graph screen");
    }
}

// A run that only draws (and prints) ends by returning; any other end goes on
// up as what ended it.
void expectReturned(const shell::RunEnd& end) {
    using Kind = shell::RunEnd::Kind;
    if (end.kind == Kind::Fatal) throw platform::FatalError(end.message);
    if (end.kind == Kind::ScriptEnded) throw std::runtime_error("the graph screen waited for a key");
    if (end.kind == Kind::Exited) throw platform::ProgramExit{end.exitCode};
    if (end.kind == Kind::Signal) throw platform::TerminatedBySignal{end.signal};
}

} // namespace

double roomLevelLayoutY(double level_db, double frameTop, double gridYOffset) {
    // The labelled lines lie 28 units apart, 5 dB each; 0 is the fifth line.
    return 4.0 * 28.0 + frameTop + gridYOffset - level_db * (28.0 / 5.0);
}

void drawRoomGraph(const room::RoomSpec& spec, const room::RoomResponse& response, const RoomComparison* compare,
                   room::LengthUnit unit) {
    // Key 7's legend values stay empty: the room takes their place.
    graph::openGraphScreen(graph::LegendValues{});
    writeRoomLegend(spec, compare != nullptr, unit);
    const double shift_db = levelShift_db(response, compare);
    writeShiftedLevelLabels(shift_db);
    const graph::GraphScale& scale = graph::graphScale();
    // The curves stay inside the plot area, between the frame's dividers.
    graph::setClip(63.0f, 7.0f, float(numbers::roundHalfEven(530.0f * scale.xScale)),
                   float(numbers::roundHalfEven(284.0f * scale.yScale)));
    // The first seat is drawn last, on top.
    for (size_t s = response.seatCount; s-- > 0;)
        drawSeatCurve(response, s, seatLook(s, compare != nullptr), shift_db);
    if (!compare) return;
    // The second room over the first, as curve --compare draws its second curve.
    for (size_t s = compare->response.seatCount; s-- > 0;)
        drawSeatCurve(compare->response, s, kCompareLook, shift_db);
    textColour(kSeatColours[kCompareLook]);
    graph::locate(kCaptionRow, 1);
    graph::printText((colourMode() ? "yellow: " : "dashed: ") + compare->caption.substr(0, 71), false);
}

platform::PixelScreen roomGraphScreen(const room::RoomSpec& spec, const room::RoomResponse& response,
                                      const platform::AdapterProfile& profile, const RoomComparison* compare,
                                      room::LengthUnit unit) {
    shell::ProgramRun run(profile);
    expectReturned(run.run([&] { drawOrExplain(spec, response, profile, compare, unit); }));
    return run.machine().graphics();
}

std::string printedRoomGraph(const room::RoomSpec& spec, const room::RoomResponse& response,
                             const platform::AdapterProfile& profile, std::string_view dpiText,
                             const RoomComparison* compare, room::LengthUnit unit) {
    CapturePrinter capture;
    shell::ProgramRun run(profile, &capture);
    run.state().printer = {1, std::string(dpiText), true};
    expectReturned(run.run([&] {
        drawOrExplain(spec, response, profile, compare, unit);
        printer::printGraph();
    }));
    return capture.bytes;
}

} // namespace muravel::host
