// The placement search: placements per second on one core, how that grows
// from one thread to all of them, and the 30 x 100 x 100 grid at SHIGH that
// a user should see finish in seconds.
#include <benchmark/benchmark.h>

#include <thread>

#include "model/PlacementSearch.h"

using namespace muravel;

namespace {

// The starting room at SHIGH over 21..300 Hz, with floor distances from 20,
// side and rear distances from 21.
model::PlacementSearch gridOf(int16_t floors, int16_t sides, int16_t rears) {
    model::PlacementSearch s;
    s.floor = {20, int16_t(20 + floors - 1), 1};
    s.side = {21, int16_t(21 + sides - 1), 1};
    s.rear = {21, int16_t(21 + rears - 1), 1};
    return s;
}

unsigned allThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void runSearch(benchmark::State& state, const model::PlacementSearch& search, unsigned jobs) {
    for (auto _ : state) {
        model::SearchResult result = model::searchPlacements(search, jobs, 10);
        benchmark::DoNotOptimize(result.best.data());
    }
    const double placements = double(model::placementCount(search)) * double(state.iterations());
    state.SetItemsProcessed(int64_t(placements));
    state.counters["threads"] = jobs;
    // Placements per second of wall time, shared out over the threads.
    state.counters["per_thread"] = benchmark::Counter(placements / jobs, benchmark::Counter::kIsRate);
}

// One thread: the cost of a placement (path table, sweep over the band, score).
void BM_PlacementsOneCore(benchmark::State& state) { runSearch(state, gridOf(2, 10, 20), 1); }
BENCHMARK(BM_PlacementsOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same placements each worked out alone, the way the curve display
// sweeps a room (the path table, the response value by value from the C
// library, the score): what the search would cost without sharing its terms
// and without the vector arctangent and tangent.
void BM_PlacementsOneCorePlain(benchmark::State& state) {
    const model::PlacementSearch search = gridOf(2, 10, 20);
    const model::SweepGrid band = model::bandGrid(search.stepFactor, search.band);
    const int64_t count = model::placementCount(search);
    for (auto _ : state)
        for (int64_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(model::placementSpread(search, band, model::placementAt(search, i)));
    state.SetItemsProcessed(count * int64_t(state.iterations()));
}
BENCHMARK(BM_PlacementsOneCorePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// From one thread to all of them on 120 000 placements, about half a second
// of one thread's work, so that starting the threads and waiting for the
// last of them weighs little; items_per_second over the one-thread figure is
// the speed-up.
void BM_PlacementScaling(benchmark::State& state) { runSearch(state, gridOf(20, 60, 100), unsigned(state.range(0))); }
BENCHMARK(BM_PlacementScaling)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (unsigned jobs = 1; jobs < allThreads(); jobs *= 2) b->Arg(jobs);
        b->Arg(allThreads());
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole search a user would run: 300 000 placements on every thread.
void BM_Search30x100x100Shigh(benchmark::State& state) { runSearch(state, gridOf(30, 100, 100), allThreads()); }
BENCHMARK(BM_Search30x100x100Shigh)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace
