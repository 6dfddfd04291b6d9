// Key 7 to the last byte of the graph's picture, for each way the terminal
// frontend shows it: the program runs from the menu's key wait through the
// sweep to the graph's key wait, where the picture is made and written, as
// the terminal frontend does it, to /dev/null (so the figure is ours, not a
// terminal's drawing time).
#include <benchmark/benchmark.h>
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/script/ScriptFrontend.h"
#include "host/terminal/GraphPresenter.h"
#include "host/terminal/TerminalColours.h"

using namespace muravel;
using host::terminal::CellSize;
using host::terminal::GraphicsMethod;

namespace {

// curses on /dev/null as an 80x25 xterm with 256 colours.
struct CursesOnNull {
    FILE* out = std::fopen("/dev/null", "w");
    FILE* in = std::fopen("/dev/null", "r");
    SCREEN* screen = nullptr;
    host::terminal::TerminalColours colours;
    int pictureFd = open("/dev/null", O_WRONLY);
    CursesOnNull() {
        setenv("LINES", "25", 1);
        setenv("COLUMNS", "80", 1);
        screen = newterm(const_cast<char*>("xterm-256color"), out, in);
        start_color();
        colours.setup();
    }
};

CursesOnNull& curses() {
    static CursesOnNull instance;
    return instance;
}

void BM_Key7ToPicture(benchmark::State& state, GraphicsMethod method, CellSize cell) {
    auto& term = curses();
    if (!term.screen) {
        state.SkipWithError("no curses on /dev/null");
        return;
    }
    auto presenter = host::terminal::makeGraphPresenter(method, term.colours, term.pictureFd);
    const host::terminal::TerminalView view{25, 80, cell, 0, 0};
    bool shown = false;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point start{};
        double seconds = 0;
        host::ScriptFrontend frontend({platform::asciiKey('7')});
        frontend.onWait = [&](const platform::Pc& pc) {
            if (!pc.inGraphicsMode()) {
                start = Clock::now();  // the menu waits; key 7 goes in next
                return;
            }
            clearok(curscr, TRUE);  // the menu was on the screen before
            presenter->drawCells(pc.graphics(), view);
            refresh();
            presenter->writePicture();
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            shown = true;
        };
        host::runScripted(frontend);
        state.SetIterationTime(seconds);
    }
    if (!shown) state.SkipWithError("key 7 showed no graph");
}

BENCHMARK_CAPTURE(BM_Key7ToPicture, sixel_xterm_6x13, GraphicsMethod::Sixel, CellSize{6, 13})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Key7ToPicture, sixel_10x20, GraphicsMethod::Sixel, CellSize{10, 20})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Key7ToPicture, sixel_native, GraphicsMethod::Sixel, CellSize{})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Key7ToPicture, kitty_10x20, GraphicsMethod::Kitty, CellSize{10, 20})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Key7ToPicture, kitty_native, GraphicsMethod::Kitty, CellSize{})
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Key7ToPicture, text, GraphicsMethod::Text, CellSize{})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
