/*
 * Checks the curve on the graph screen at two levels: single points handed to the plotter, and the
 * whole curve display driven by scripted keys. The CurvePlot tests open a graph, keep a copy of
 * its pixels, plot points by level and log frequency, and look at which pixels differ from that
 * copy. The ResultKeys tests run the display under a script frontend that records the graph at
 * every key wait, so a recorded screen shows the effect of the keys before it. The rows quoted for
 * the plotted points all fit 449 - 5.5 x dB before a mode's own vertical scale is applied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "graph/Canvas.h"
#include "graph/GraphScreen.h"
#include "host/script/GraphCapture.h"
#include "host/script/ScriptFrontend.h"
#include "shell/CurveDisplay.h"
#include "shell/CurvePlot.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "printer/PrinterSetup.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"
#include "shell/RoomSettings.h"
#include "support/FreshRun.h"

using namespace muravel;
using platform::pc;

namespace {

using Pixel = std::pair<int, int>;

// Base-10 logarithm, with ln 10 rounded to 2.3026: 21 Hz gives 3.0445 / 2.3026, about 1.322.
float logFrequencyOf(float hz) { return std::log(hz) / 2.3026f; }

// The pixels that differ from a snapshot of the screen.
std::set<Pixel> changedSince(const std::vector<uint8_t>& before) {
    // Compares colours, so a pixel drawn over in the colour it already had is not reported. The
    // snapshot must come from the same mode, because its index is built from the current screen's
    // width.
    std::set<Pixel> changed;
    const auto& s = pc().graphics();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != before[size_t(y) * size_t(s.width) + size_t(x)]) changed.insert({x, y});
    return changed;
}

class CurvePlot : public ::testing::Test {
protected:
    // The order matters: the fresh run selects the adapter before the graph is drawn, and the
    // snapshot comes last, so that the frame and legend do not count as changes. A test may call
    // this again for another adapter; the new snapshot then replaces the old one.
    void open(const char* adapter) {
        muravel::testing::startFreshRun(*platform::findAdapterProfile(adapter));
        graph::openGraphScreen(shell::legendValues(shell::roomSettings()));
        shell::startCurve();
        before_ = pc().graphics().pixels;
    }
    std::vector<uint8_t> before_;
};

TEST_F(CurvePlot, FirstPointIsOnePixelThenEachPointJoinsItsPredecessor) {
    // 73.21 dB at 21 Hz: layout (66, 46).
    struct Case {
        const char* adapter;
        Pixel first;
        uint8_t colour;
    };
    for (const Case& c : {Case{"vga", {66, 46}, 15}, Case{"hercules", {74, 46}, 1}, Case{"cga", {66, 26}, 1}}) {
        SCOPED_TRACE(c.adapter);
        open(c.adapter);
        shell::plotCurvePoint(73.21f, logFrequencyOf(21.0f));
        EXPECT_EQ(changedSince(before_), (std::set<Pixel>{c.first}));
        EXPECT_EQ(pc().graphics().at(c.first.first, c.first.second), c.colour);
        EXPECT_TRUE(shell::curvePen().havePrevious);
        // The pen remembers its column in layout units but its row in pixels: the column stays 66
        // on the Hercules, where the pixel is at 74, while the row is 26 on the CGA and not the
        // layout's 46.
        EXPECT_EQ(shell::curvePen().prevLayoutX, 66);
        EXPECT_EQ(shell::curvePen().prevPixelY, c.first.second);

        // The same pixel again is joined too: a line of one pixel.
        shell::plotCurvePoint(73.21f, logFrequencyOf(21.0f));
        EXPECT_EQ(changedSince(before_), (std::set<Pixel>{c.first}));

        // A later point: a line back to the first, every pixel between set.
        shell::plotCurvePoint(60.0f, logFrequencyOf(30.0f));
        // The snapshot is still the one taken before the first point, so this set holds the first
        // pixel as well as the line.
        const std::set<Pixel> changed = changedSince(before_);
        EXPECT_TRUE(changed.count(c.first));
        int leftmost = 9999, rightmost = -1;
        for (const auto& [x, y] : changed) leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
        EXPECT_EQ(leftmost, c.first.first);
        EXPECT_GT(rightmost, c.first.first + 10);
    }
}

// The exact pixel set tells rounding from truncation: 67.83 cut down to an integer would light row
// 67.
TEST_F(CurvePlot, DirectSoundRowScalesWithTheMode) {
    // 59.9994 dB lands on layout row 119: 67.83 in the 640x200 mode, drawn on 68.
    open("cga");
    shell::plotCurvePoint(59.9994f, logFrequencyOf(21.0f));
    EXPECT_EQ(changedSince(before_), (std::set<Pixel>{{66, 68}}));
    open("vga");
    shell::plotCurvePoint(59.9994f, logFrequencyOf(21.0f));
    EXPECT_EQ(pc().graphics().at(66, 119), 15);
}

TEST_F(CurvePlot, TotalCancellationFallsOutsideTheClipAndItsLinesStopAtTheEdge) {
    for (const char* adapter : {"vga", "cga", "hercules"}) {
        SCOPED_TRACE(adapter);
        open(adapter);
        const int clipBottom = graph::canvasState().clipBottom;
        // Each frequency is 1.15 times the one before, so the two lines span equal steps on the
        // logarithmic axis and form a V with its tip far below the graph.
        shell::plotCurvePoint(40.0f, logFrequencyOf(200.0f));
        shell::plotCurvePoint(-30.0f, logFrequencyOf(230.0f));  // layout row 614
        // The pen keeps the row as computed, not the clipped one; otherwise the next line would
        // start at the edge and have the wrong slope. In the 640x200 mode 614 x 0.57 is 349.98, so
        // it holds 350.
        EXPECT_EQ(shell::curvePen().prevPixelY, std::lround(614 * graph::graphScale().yScale));
        shell::plotCurvePoint(40.0f, logFrequencyOf(264.5f));
        const std::set<Pixel> changed = changedSince(before_);
        ASSERT_FALSE(changed.empty());
        int lowest = 0;
        std::set<int> columnsOnEdge;
        for (const auto& [x, y] : changed) {
            lowest = std::max(lowest, y);
            // One line leaves through the bottom edge and the other comes back, so at least two
            // columns are expected here.
            if (y == clipBottom) columnsOnEdge.insert(x);
        }
        // Both lines run down to the clip's bottom edge and no further. In the
        // 640x200 mode that edge is the frame's bottom row, already lit.
        const bool edgeIsFrame = pc().graphics().at(300, clipBottom) != 0;
        // Drawing over the lit frame row changes no pixel, so the last row seen to change is the
        // one above it.
        if (edgeIsFrame) {
            EXPECT_EQ(lowest, clipBottom - 1);
        } else {
            EXPECT_EQ(lowest, clipBottom);
            EXPECT_GE(columnsOnEdge.size(), 2u);
        }
    }
}

TEST_F(CurvePlot, ClipKeepsTheCurveOffTheFrameTopInTheTwoHundredLineMode) {
    open("cga");
    // Layout row 10: pixel row 5.7, drawn on 6, above the clip's row 7.
    shell::plotCurvePoint(79.8f, logFrequencyOf(100.0f));
    EXPECT_TRUE(changedSince(before_).empty());
    // The drawing position still moves to the clipped point, which lets the next line start from
    // row 6.
    EXPECT_EQ(graph::canvasState().lastY, 6);
    shell::plotCurvePoint(60.0f, logFrequencyOf(120.0f));
    for (const auto& [x, y] : changedSince(before_)) EXPECT_GE(y, 7) << x;
    // Rows 3 to 6 must equal the snapshot pixel for pixel, even though the line now runs through
    // row 6 on its way down to row 68.
    for (int x = 0; x < 640; ++x)
        for (int y = 3; y <= 6; ++y) ASSERT_EQ(pc().graphics().at(x, y), before_[size_t(y) * 640 + size_t(x)]);
}

TEST_F(CurvePlot, DefaultCurveStartsAtItsFirstPointOnTheFinishedGraph) {
    struct Case {
        const char* adapter;
        Pixel first;
    };
    for (const Case& c : {Case{"vga", {66, 46}}, Case{"hercules", {74, 46}}}) {
        const platform::PixelScreen screen =
            host::captureGraphScreen(shell::RoomSettings{}, *platform::findAdapterProfile(c.adapter));
        EXPECT_NE(screen.at(c.first.first, c.first.second), 0) << c.adapter;
        // Left of the first column the curve draws nothing on that row.
        EXPECT_EQ(screen.at(c.first.first - 1, c.first.second), 0) << c.adapter;
    }
}

// The result keys, on the script frontend: the screen captured at each wait.
class ResultKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // Text mode is recorded as an empty vector, so there is one entry per wait and a missing
        // graph can be told from a blank one.
        frontend_.onWait = [this](const platform::Pc& machine) {
            graphs_.push_back(machine.inGraphicsMode() ? machine.graphics().pixels : std::vector<uint8_t>{});
        };
        run_.emplace(platform::defaultAdapterProfile(), frontend_, &printer_);
    }
    // Ends the run while the frontend, the printer and the recorded graphs still exist; left to
    // the destructors, graphs_ would go before run_.
    void TearDown() override { run_.reset(); }

    struct CountingPrinter : platform::PrinterService {
        size_t bytes = 0;
        // Accepts each byte at once, so a print job never sees a busy or failing printer.
        uint8_t printByte(uint8_t, uint8_t) override {
            ++bytes;
            return 0x90;  // selected, not busy
        }
    };
    host::ScriptFrontend frontend_;
    CountingPrinter printer_;
    std::optional<shell::ProgramRun> run_;
    std::vector<std::vector<uint8_t>> graphs_;
};

TEST_F(ResultKeys, OnlyMLeavesAndTheGraphStaysUnchangedMeanwhile) {
    using platform::asciiKey;
    frontend_.addKeys({asciiKey('x'), asciiKey('P'), asciiKey('p'), platform::keys::F1, asciiKey(' '),
                       platform::keys::Esc, asciiKey('m')});
    shell::displayCurve();
    ASSERT_EQ(graphs_.size(), 7u) << "one wait per key up to m";
    // Without this check seven empty text-mode entries would pass as equal graphs.
    ASSERT_FALSE(graphs_[0].empty());
    for (const auto& graph : graphs_) EXPECT_EQ(graph, graphs_[0]);
    EXPECT_EQ(printer_.bytes, 0u) << "P without printer settings prints nothing";
    EXPECT_FALSE(pc().inGraphicsMode());
    EXPECT_EQ(platform::screenRowText(pc(), 1), std::string(80, ' ')) << "the text screen is cleared";
}

TEST_F(ResultKeys, PrintsWhenConfiguredAndKeepsWaiting) {
    printer::printerSetup().configured = true;
    printer::printerSetup().port = 1;  // LPT1
    printer::printerSetup().dpiText = "150";
    frontend_.addKeys({platform::asciiKey('p'), platform::asciiKey('M')});
    shell::displayCurve();
    EXPECT_EQ(graphs_.size(), 2u);
    EXPECT_GT(printer_.bytes, 0u);
    EXPECT_EQ(graphs_[1], graphs_[0]) << "the graph is still shown after printing";
}

TEST_F(ResultKeys, KeysTypedDuringTheSweepAreDropped) {
    // An M typed while the curve is computed reaches the buffer before the
    // result key wait, which throws it away.
    frontend_.typeAhead({platform::asciiKey('M')});
    // Had the early M been kept, the display would have ended before both of these keys were asked
    // for, giving fewer than two waits.
    frontend_.addKeys({platform::asciiKey('x'), platform::asciiKey('M')});
    shell::displayCurve();
    EXPECT_EQ(graphs_.size(), 2u);
    EXPECT_FALSE(graphs_[0].empty());
}

TEST_F(ResultKeys, TheMenuIsDrawnAnewAfterTheGraph) {
    host::ScriptFrontend whole({platform::asciiKey('7'), platform::asciiKey('M'), platform::asciiKey('9')});
    std::vector<std::string> row2;
    std::vector<bool> graphics;
    whole.onWait = [&](const platform::Pc& machine) {
        graphics.push_back(machine.inGraphicsMode());
        row2.push_back(platform::screenRowText(machine, 2));
    };
    const host::ScriptRunResult result = host::runScripted(whole);
    EXPECT_TRUE(result.exited);
    // The three waits are menu, graph and menu; the assertion also guards the row2 indexes below.
    ASSERT_EQ(graphics, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(row2[2], row2[0]) << "the menu after the graph is the menu before it";
}

} // namespace
