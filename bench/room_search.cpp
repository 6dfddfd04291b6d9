// The search of `muravel place`: placements of a stereo pair and three seats
// per second on one core in the room of the README's example (order 20, 20 to
// 300 Hz at 24 points per octave), and how that grows from one thread to all
// of them. bench/report.py runs it and writes the ratios.
#include <benchmark/benchmark.h>

#include <thread>

#include "room/Materials.h"
#include "room/PlacementModel.h"

using namespace muravel;

namespace {

// 4.0 x 5.5 x 2.5 m, carpeted floor, the other boundaries at 0.1 (or, not
// alike, the right wall at 0.12, so the search cannot take one speaker's sums
// for the other's). Every placement of the grid keeps to the rules (angle
// 0..180), so each counted placement is one response worked out and scored.
struct Example {
    room::PlacementGrid grid;
    room::RoomSpec spec;
    room::PlacementModel model;

    explicit Example(int64_t seatFronts, bool sidesAlike = true) {
        grid.room = {4.0, 5.5, 2.5};
        grid.front = {0.5, 0.6, 0.1};
        grid.apart = {2.0, 2.0, 0.1};
        grid.height = {1.0, 1.0, 0.1};
        grid.seatFront = {2.5, 2.5 + 0.02 * double(seatFronts - 1), 0.02};
        grid.seatOffsets = {-0.6, 0.6};
        grid.angleLow_deg = 0.0;
        grid.angleHigh_deg = 180.0;
        spec.size = grid.room;
        spec.absorption[size_t(room::Boundary::Floor)] = room::findMaterial("carpet")->absorption;
        if (!sidesAlike) spec.absorption[size_t(room::Boundary::Right)] = room::flatAbsorption(0.12);
        spec.frequencies_hz = room::bandFrequencies(20.0, 300.0, 24);
        model = room::makePlacementModel(spec);
    }
};

unsigned allThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void runSearch(benchmark::State& state, const Example& example, unsigned jobs) {
    room::RoomSearch search;
    search.grid = example.grid;
    search.frequencies = example.model.frequencies();
    const room::PlacementLevelsFactory levels = room::roomLevels(search.grid, example.model);
    int64_t scored = 0;
    for (auto _ : state) {
        const room::SearchSummary summary = room::searchRoom(search, levels, jobs);
        scored += summary.scored;
        benchmark::DoNotOptimize(summary.best.data());
    }
    state.SetItemsProcessed(scored);
    state.counters["threads"] = jobs;
    // Placements per second of wall time, shared out over the threads.
    state.counters["per_thread"] = benchmark::Counter(double(scored) / jobs, benchmark::Counter::kIsRate);
}

// One thread: the cost of one placement (two speakers' images, three seats),
// the side walls alike, so the right speaker's sums are the left one's at
// the mirrored seats.
void BM_RoomPlaceOneCore(benchmark::State& state) {
    static const Example example(4);
    runSearch(state, example, 1);
}
BENCHMARK(BM_RoomPlaceOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same where the side walls differ: every speaker summed at every seat.
void BM_RoomPlaceOneCoreSidesUnlike(benchmark::State& state) {
    static const Example example(4, false);
    runSearch(state, example, 1);
}
BENCHMARK(BM_RoomPlaceOneCoreSidesUnlike)->Unit(benchmark::kMillisecond)->UseRealTime();

// From one thread to all of them on a grid of eight placements a thread.
void BM_RoomPlaceScaling(benchmark::State& state) {
    static const Example example(8 * int64_t(allThreads()));
    runSearch(state, example, unsigned(state.range(0)));
}
BENCHMARK(BM_RoomPlaceScaling)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (unsigned jobs = 1; jobs < allThreads(); jobs *= 2) b->Arg(jobs);
        b->Arg(allThreads());
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
