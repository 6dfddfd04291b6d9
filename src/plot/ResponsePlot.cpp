#include "plot/ResponsePlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/Palette.h"
#include "plot/Sizes.h"
#include "plot/Ticks.h"

namespace muravel::plot {

namespace {

std::pair<double, double> finiteRange(const std::vector<PlotCurve>& curves, double lowHz, double highHz) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const PlotCurve& c : curves)
        for (size_t i = 0; i < c.level_db.size() && i < c.frequency_hz.size(); ++i) {
            const double f = c.frequency_hz[i], v = c.level_db[i];
            if (!std::isfinite(v) || f < lowHz || f > highHz) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return {lo, hi};
}

// The widest a legend takes of the canvas, its line samples and gaps included.
constexpr double kLegendShare = 0.4;

// Narrower than this (a phone's screen), the legend goes under the frame, in
// rows as wide as the canvas, where beside it it would leave the frame little.
constexpr double kLegendBesideWidth = 720.0;

bool legendBelow(double width) { return width < kLegendBesideWidth; }

double legendTextRoom(double width, const Sizes& s) {
    if (legendBelow(width)) return width - 2.0 * s.pad - 2.6 * s.legend;
    return width * kLegendShare - 3.0 * s.legend - 3.0 * s.pad;
}

// A label broken at its blanks into lines no wider than room (a word wider
// than that stands on a line of its own).
std::vector<std::string> wrapped(const std::string& text, double room, double size, TextWidth measure,
                                 bool bold = false) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        std::string longer = line;
        if (!longer.empty()) longer += ' ';
        longer += word;
        if (!line.empty() && measure(longer, size, bold) > room) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

double legendWidth(const ResponsePlot& plot, double width, const Sizes& s, TextWidth measure) {
    double widest = 0.0;
    for (const PlotCurve& c : plot.curves)
        for (const std::string& line : wrapped(c.label, legendTextRoom(width, s), s.legend, measure))
            widest = std::max(widest, measure(line, s.legend, false));
    return widest + 3.0 * s.legend + 3.0 * s.pad;
}

// The legend's height under the frame, where it goes there.
double legendHeight(const ResponsePlot& plot, double width, const Sizes& s, TextWidth measure) {
    double height = 0.0;
    for (const PlotCurve& c : plot.curves)
        height += double(wrapped(c.label, legendTextRoom(width, s), s.legend, measure).size()) * s.legend * 1.3 +
                  s.legend * 0.5;
    return height;
}

// The title's and the subtitle's lines within the canvas right of the frame's
// left edge (one each where they fit, as on any canvas but a narrow one).
std::vector<std::string> titleLines(const std::string& text, double left, double width, double size,
                                    TextWidth measure, bool bold) {
    return wrapped(text, width - left - size * 0.5, size, measure, bold);
}

std::vector<double> dashesOf(bool dashed, const Sizes& s) {
    if (!dashed) return {};
    return {5.0 * s.line, 3.0 * s.line};
}

} // namespace

double PlotFrame::xOf(double hz) const {
    return left + (right - left) * std::log(hz / lowHz) / std::log(highHz / lowHz);
}

double PlotFrame::yOf(double db) const { return bottom - (bottom - top) * (db - lowDb) / (highDb - lowDb); }

PlotFrame responseFrame(const ResponsePlot& plot, double width, double height, TextWidth measure) {
    const Sizes s = sizesOf(width, height);
    PlotFrame f;
    f.lowHz = plot.bandLow_hz;
    f.highHz = plot.bandHigh_hz > plot.bandLow_hz ? plot.bandHigh_hz : plot.bandLow_hz * 2.0;
    const auto [lo, hi] = finiteRange(plot.curves, f.lowHz, f.highHz);
    const LinearAxis axis = levelAxis(lo, hi);
    f.lowDb = axis.lo;
    f.highDb = axis.hi;
    f.stepDb = axis.step;
    double tickWidth = 0.0;
    for (double v : axis.ticks()) tickWidth = std::max(tickWidth, measure(levelLabel(v), s.label, false));
    f.left = s.pad * 2.0 + s.label * 1.4 + tickWidth + s.pad;
    double top = s.pad + double(titleLines(plot.title, f.left, width, s.title, measure, true).size()) * s.title * 1.3;
    if (!plot.subtitle.empty())
        top += double(titleLines(plot.subtitle, f.left, width, s.label, measure, false).size()) * s.label * 1.3;
    if (!plot.modes.empty()) {
        double widest = 0.0;
        for (const ModeMark& m : plot.modes) widest = std::max(widest, measure(m.label, s.small, false));
        top += widest + s.pad;
    }
    f.top = top + s.pad;
    f.bottom = height - (s.pad * 2.0 + s.label * 2.8);
    if (legendBelow(width)) {
        f.bottom -= legendHeight(plot, width, s, measure) + s.pad;
        // Room for half the band's top label past the frame.
        f.right = width - s.pad - measure(frequencyLabel(f.highHz), s.label, false) / 2.0;
    } else {
        f.right = width - legendWidth(plot, width, s, measure) - s.pad;
    }
    return f;
}

Drawing layoutResponsePlot(const ResponsePlot& plot, double width, double height, TextWidth measure) {
    const Sizes s = sizesOf(width, height);
    const PlotFrame f = responseFrame(plot, width, height, measure);
    Drawing d;
    d.width = width;
    d.height = height;

    // Title and subtitle over the frame, from its left edge.
    double y = s.pad;
    for (const std::string& line : titleLines(plot.title, f.left, width, s.title, measure, true)) {
        d.add(Role::Title, TextShape{{f.left, y}, line, s.title, true, kInk, HAlign::Left, VAlign::Top, 0.0});
        y += s.title * 1.3;
    }
    if (!plot.subtitle.empty())
        for (const std::string& line : titleLines(plot.subtitle, f.left, width, s.label, measure, false)) {
            d.add(Role::Title,
                  TextShape{{f.left, y}, line, s.label, false, kMutedInk, HAlign::Left, VAlign::Top, 0.0});
            y += s.label * 1.3;
        }

    // The grid: light lines at the minor frequencies, darker at 1-2-5 and at
    // every level step.
    const Pen minor{Colour::hex(0xEEEEEE), std::max(1.0, s.unit), {}};
    const Pen major{kGridColour, std::max(1.0, 1.5 * s.unit), {}};
    for (double hz : logMinorTicks(f.lowHz, f.highHz))
        d.line(Role::Grid, {f.xOf(hz), f.top}, {f.xOf(hz), f.bottom}, minor);
    const std::vector<double> ticks = logTicks125(f.lowHz, f.highHz);
    for (double hz : ticks) d.line(Role::Grid, {f.xOf(hz), f.top}, {f.xOf(hz), f.bottom}, major);
    const LinearAxis levels{f.lowDb, f.highDb, f.stepDb};
    for (double db : levels.ticks()) {
        Pen pen = major;
        if (db == 0.0) pen.colour = Colour::hex(0xA6A6A6);  // the reference level stands out a little
        d.line(Role::Grid, {f.left, f.yOf(db)}, {f.right, f.yOf(db)}, pen);
    }

    // The modes: faint dotted marks, labels turned upright above the frame,
    // one left out where it would overlap the one before.
    if (!plot.modes.empty()) {
        const Pen pen{Colour::hex(0x8C8C8C, 0.55), std::max(1.0, 1.5 * s.unit), {1.5 * s.line, 2.5 * s.line}};
        double lastX = -1e9;
        for (const ModeMark& m : plot.modes) {
            if (m.frequency_hz < f.lowHz || m.frequency_hz > f.highHz) continue;
            const double x = f.xOf(m.frequency_hz);
            d.line(Role::Mode, {x, f.top}, {x, f.bottom}, pen);
            if (x - lastX < s.small * 1.15) continue;
            lastX = x;
            d.add(Role::Mode, TextShape{{x, f.top - s.pad * 0.5}, m.label, s.small, false, kMutedInk, HAlign::Left,
                                        VAlign::Middle, 90.0});
        }
    }

    // The frequency labels: the band's ends and the 1-2-5 values between,
    // leaving out a value whose label would touch an end's.
    const auto frequencyTick = [&](double hz) {
        const double x = f.xOf(hz);
        d.line(Role::Frame, {x, f.bottom}, {x, f.bottom + s.pad * 0.6}, Pen{kInk, s.line * 0.6, {}});
        d.add(Role::TickLabel, TextShape{{x, f.bottom + s.pad * 0.8}, frequencyLabel(hz), s.label, false, kInk,
                                         HAlign::Centre, VAlign::Top, 0.0});
    };
    const double endGap_hz = 1.0 + 1e-6;
    const std::string lowText = frequencyLabel(f.lowHz), highText = frequencyLabel(f.highHz);
    const double lowEdge = f.xOf(f.lowHz) + measure(lowText, s.label, false) / 2.0;
    const double highEdge = f.xOf(f.highHz) - measure(highText, s.label, false) / 2.0;
    frequencyTick(f.lowHz);
    for (double hz : ticks) {
        if (hz <= f.lowHz * endGap_hz || hz >= f.highHz / endGap_hz) continue;
        const double half = measure(frequencyLabel(hz), s.label, false) / 2.0 + s.pad;
        const double x = f.xOf(hz);
        if (x - half < lowEdge || x + half > highEdge) continue;
        frequencyTick(hz);
    }
    frequencyTick(f.highHz);
    for (double db : levels.ticks())
        d.add(Role::TickLabel, TextShape{{f.left - s.pad * 0.6, f.yOf(db)}, levelLabel(db), s.label, false, kInk,
                                         HAlign::Right, VAlign::Middle, 0.0});
    // Under the tick labels (at the canvas's foot where the legend is beside).
    const bool below = legendBelow(width);
    const double axisTitleFoot = below ? f.bottom + s.pad + s.label * 2.8 : height - s.pad;
    d.add(Role::AxisTitle, TextShape{{(f.left + f.right) / 2.0, axisTitleFoot}, "Frequency (Hz)", s.label, false,
                                     kInk, HAlign::Centre, VAlign::Bottom, 0.0});
    {
        // Upright along the left edge; smaller where the frame is too short for it.
        double size = s.label;
        const double room = (f.bottom - f.top) * 0.98;
        const double w = measure(plot.levelTitle, size, false);
        if (w > room) size = std::max(8.0, size * room / w);
        d.add(Role::AxisTitle, TextShape{{s.pad, (f.top + f.bottom) / 2.0}, plot.levelTitle, size, false, kInk,
                                         HAlign::Centre, VAlign::Top, 90.0});
    }

    // The curves, the first drawn last, on top.
    for (size_t i = plot.curves.size(); i-- > 0;) {
        const PlotCurve& c = plot.curves[i];
        PathShape path;
        path.pen = Pen{seriesColour(c.colour), s.line, dashesOf(c.dashed, s)};
        const auto flush = [&] {
            if (path.points.size() >= 2) d.add(Role::Curve, path);
            path.points.clear();
        };
        for (size_t k = 0; k < c.frequency_hz.size() && k < c.level_db.size(); ++k) {
            const double hz = c.frequency_hz[k], db = c.level_db[k];
            if (!std::isfinite(db) || hz < f.lowHz || hz > f.highHz) {
                flush();
                continue;
            }
            path.points.push_back({f.xOf(hz), f.yOf(db)});
        }
        flush();
    }
    const Pen framePen{kInk, s.line * 0.6, {}};
    d.rect(Role::Frame, f.left, f.top, f.right - f.left, f.bottom - f.top, &framePen, nullptr);

    // The legend, right of the frame (under it on a narrow canvas): a stretch
    // of each curve's line and its label.
    double ly = below ? axisTitleFoot + s.pad : f.top;
    const double lx = below ? s.pad : f.right + 2.0 * s.pad;
    for (const PlotCurve& c : plot.curves) {
        const double mid = ly + s.legend * 0.6;
        d.line(Role::Legend, {lx, mid}, {lx + 2.2 * s.legend, mid},
               Pen{seriesColour(c.colour), s.line, dashesOf(c.dashed, s)});
        for (const std::string& line : wrapped(c.label, legendTextRoom(width, s), s.legend, measure)) {
            d.add(Role::Legend, TextShape{{lx + 2.6 * s.legend, ly + s.legend * 0.6}, line, s.legend, false, kInk,
                                          HAlign::Left, VAlign::Middle, 0.0});
            ly += s.legend * 1.3;
        }
        ly += s.legend * 0.5;
    }
    return d;
}

} // namespace muravel::plot
