// The response plot's layout: what it puts where, read from the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "plot/Palette.h"
#include "plot/ResponsePlot.h"

using namespace muravel::plot;

namespace {

// Two made-up curves of 94 points shared by the tests below: seat 1 swings between about -27 and
// +27 dB, seat 2 climbs from -19.6 to -10.3 dB, so seat 1 alone sets the level axis.
ResponsePlot twoSeats() {
    ResponsePlot p;
    p.title = "Room 5.2 x 6.4 x 2.7 m, images to order 20";
    p.bandLow_hz = 20;
    p.bandHigh_hz = 300;
    for (int s = 0; s < 2; ++s) {
        PlotCurve c;
        c.label = "seat " + std::to_string(s + 1);
        for (int k = 0; k <= 93; ++k) {
            // 24 points to the octave; the last, 20 * 2^(93/24), is about 293.4 Hz and stays
            // inside the band.
            c.frequency_hz.push_back(20.0 * std::exp2(k / 24.0));
            c.level_db.push_back(s == 0 ? 27.2 * std::sin(k * 0.3) : -19.6 + k * 0.1);
        }
        c.colour = size_t(s);
        p.curves.push_back(c);
    }
    // The mode at 400 Hz lies above the band's 300 Hz, so the layout has to leave it out.
    p.modes = {{26.8, "L1 26.8"}, {33.0, "W1 33.0"}, {400.0, "L15 402"}};
    return p;
}

// Keeps the drawing's order, which callers compare with ordered lists. A role can hold strokes as
// well as text, hence the test of the kind.
std::vector<std::string> textsOf(const Drawing& d, Role role) {
    std::vector<std::string> t;
    for (const Shape& s : d.shapes)
        if (s.role == role && s.kind == Shape::Kind::Text) t.push_back(s.text.text);
    return t;
}

} // namespace

TEST(ResponsePlot, EveryCurvePointLiesInTheFrameAndTheAxesFitTheData) {
    // The axis ends depend on the band and the levels, not on the canvas, and must come out the
    // same for each shape.
    for (const auto& [w, h] : {std::pair{1600.0, 1000.0}, {800.0, 500.0}, {3000.0, 900.0}}) {
        const ResponsePlot plot = twoSeats();
        const PlotFrame f = responseFrame(plot, w, h, textWidthEstimate);
        EXPECT_EQ(f.lowHz, 20);
        EXPECT_EQ(f.highHz, 300);
        EXPECT_EQ(f.lowDb, -30);  // -27.2 rounded out
        EXPECT_EQ(f.highDb, 30);
        const Drawing d = layoutResponsePlot(plot, w, h);
        size_t points = 0;
        for (const Shape& s : d.shapes) {
            if (s.role != Role::Curve) continue;
            for (const Vec& p : s.path.points) {
                // Counted so that a drawing without curves cannot pass; 2 * 94 = 188 points.
                ++points;
                // The slack takes up rounding for a point right on the frame's edge.
                EXPECT_GE(p.x, f.left - 1e-9);
                EXPECT_LE(p.x, f.right + 1e-9);
                EXPECT_GE(p.y, f.top - 1e-9);
                EXPECT_LE(p.y, f.bottom + 1e-9);
            }
        }
        EXPECT_EQ(points, 2u * 94u);
        // The frame and the legend keep inside the canvas.
        EXPECT_GT(f.left, 0);
        EXPECT_LT(f.right, w);
        EXPECT_GT(f.top, 0);
        EXPECT_LT(f.bottom, h);
    }
}

TEST(ResponsePlot, TicksLabelTheBandsEndsAndTheOneTwoFiveValuesAndTheLegendNamesEveryCurve) {
    const Drawing d = layoutResponsePlot(twoSeats(), 1600, 1000);
    const std::vector<std::string> labels = textsOf(d, Role::TickLabel);
    const std::set<std::string> got(labels.begin(), labels.end());
    // 300 is no 1-2-5 value and is labelled because the band ends there. The minus is U+2212, not
    // a hyphen.
    for (const char* want : {"20", "50", "100", "200", "300", "\u221230", "0", "+30"})
        EXPECT_TRUE(got.count(want)) << want;
    EXPECT_EQ(textsOf(d, Role::Legend), (std::vector<std::string>{"seat 1", "seat 2"}));
    // A mode outside the band gets neither mark nor label.
    EXPECT_EQ(textsOf(d, Role::Mode), (std::vector<std::string>{"L1 26.8", "W1 33.0"}));
    // Each curve in its own colour of the palette; the legend's samples alike.
    std::set<std::tuple<double, double, double>> colours;
    for (const Shape& s : d.shapes)
        if (s.role == Role::Curve) colours.insert({s.path.pen.colour.r, s.path.pen.colour.g, s.path.pen.colour.b});
    // Two curves in the same colour would fall together in the set and leave 1.
    EXPECT_EQ(colours.size(), 2u);
}

TEST(ResponsePlot, ALevelThatIsNotFiniteBreaksTheLineInsteadOfLeavingTheFrame) {
    ResponsePlot plot = twoSeats();
    plot.curves.resize(1);
    // Leaves points 0 to 39 and 41 to 93 as two runs, each drawn as a Curve shape of its own.
    plot.curves[0].level_db[40] = -INFINITY;  // an exact null
    const Drawing d = layoutResponsePlot(plot, 1600, 1000);
    size_t pieces = 0;
    for (const Shape& s : d.shapes) pieces += s.role == Role::Curve;
    EXPECT_EQ(pieces, 2u);
    // The infinite level must not enter the axis's range either; the finite ones alone still round
    // out to -30.
    EXPECT_EQ(responseFrame(plot, 1600, 1000, textWidthEstimate).lowDb, -30);
}

TEST(ResponsePlot, OnANarrowCanvasTheLegendGoesUnderTheFrameAndEveryTextStaysOnTheCanvas) {
    ResponsePlot plot = twoSeats();
    plot.title = "Room 4.5 x 5.8 x 2.6 m, image order 162 (automatic)";
    plot.subtitle = "smoothed to 1/6 octave (power average)";
    for (const auto& [w, h] : {std::pair{320.0, 360.0}, {360.0, 400.0}, {700.0, 770.0}}) {
        const PlotFrame f = responseFrame(plot, w, h, textWidthEstimate);
        const Drawing d = layoutResponsePlot(plot, w, h);
        // The frame takes the canvas's width; the legend stands under the
        // frame's tick labels, inside the canvas.
        EXPECT_GT(f.right - f.left, 0.6 * w) << w;
        EXPECT_LT(f.bottom, h) << w;
        size_t legendTexts = 0;
        for (const Shape& s : d.shapes) {
            // Turned text is left out, since its width does not run along x.
            if (s.kind != Shape::Kind::Text || s.text.angle_deg != 0.0) continue;
            const double width = textWidthEstimate(s.text.text, s.text.size, s.text.bold);
            // The anchor is the text's left end, right end or middle: a centred text 100 wide at x
            // = 160 runs from 110 to 210.
            const double left = s.text.hAlign == HAlign::Left    ? s.text.at.x
                                : s.text.hAlign == HAlign::Right ? s.text.at.x - width
                                                                 : s.text.at.x - width / 2.0;
            EXPECT_GE(left, -1e-9) << w << " " << s.text.text;
            EXPECT_LE(left + width, w + 1e-9) << w << " " << s.text.text;
            EXPECT_LE(s.text.at.y, h) << w << " " << s.text.text;
            if (s.role == Role::Legend) {
                ++legendTexts;
                EXPECT_GT(s.text.at.y, f.bottom) << w;
            }
        }
        // Without this count, a missing legend would pass the checks in the loop.
        EXPECT_EQ(legendTexts, plot.curves.size()) << w;
        // On a phone's width the title broke into lines rather than run off
        // the canvas (at 700 it fits on one).
        EXPECT_EQ(textsOf(d, Role::Title).size(), w < 500 ? 3u : 2u) << w;
    }
    // From a landscape phone's width up, the legend stands beside the frame.
    const PlotFrame wide = responseFrame(plot, 800, 500, textWidthEstimate);
    for (const Shape& s : layoutResponsePlot(plot, 800, 500).shapes) {
        if (s.role == Role::Legend && s.kind == Shape::Kind::Text) {
            EXPECT_GT(s.text.at.x, wide.right);
        }
    }
}
