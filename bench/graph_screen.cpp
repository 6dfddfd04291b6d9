// Key 7 to the finished graph screen in memory: the curve display from its
// call to its result-key wait (graph screen opened, frame, grid, labels and
// legend drawn, the whole sweep computed and plotted), for each graphics
// mode; and the graph screen alone, without the curve.
#include <benchmark/benchmark.h>

#include <chrono>

#include "graph/GraphScreen.h"
#include "host/script/ScriptFrontend.h"
#include "shell/CurveDisplay.h"
#include "platform/Pc.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"
#include "shell/RoomSettings.h"

using namespace muravel;

namespace {

void BM_Key7ToGraph(benchmark::State& state, const char* adapter, const char* resolution) {
    using Clock = std::chrono::steady_clock;
    bool shown = false;
    for (auto _ : state) {
        // M at the result-key wait leaves the graph; the clock stops before it.
        host::ScriptFrontend frontend({platform::asciiKey('M')});
        Clock::time_point finished{};
        frontend.onWait = [&](const platform::Pc& machine) {
            finished = Clock::now();
            shown = machine.inGraphicsMode();
        };
        shell::ProgramRun run(*platform::findAdapterProfile(adapter), frontend);
        run.state().settings.resolutionName = resolution;
        const Clock::time_point start = Clock::now();
        shell::displayCurve();
        state.SetIterationTime(std::chrono::duration<double>(finished - start).count());
    }
    if (!shown) state.SkipWithError("key 7 showed no graph");
}

void BM_OpenGraphScreen(benchmark::State& state) {
    const shell::ProgramRun run(platform::defaultAdapterProfile());
    for (auto _ : state) {
        graph::openGraphScreen(shell::legendValues(shell::roomSettings()));
        benchmark::DoNotOptimize(platform::pc().graphics().pixels.data());
    }
}

BENCHMARK_CAPTURE(BM_Key7ToGraph, shigh_640x350, "vga", "SHIGH ")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key7ToGraph, shigh_640x200, "cga", "SHIGH ")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key7ToGraph, shigh_720x348, "hercules", "SHIGH ")
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key7ToGraph, med_640x350, "vga", "MED   ")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenGraphScreen)->Unit(benchmark::kMicrosecond);

} // namespace
