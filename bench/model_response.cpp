// The response model's cost: one frequency, and whole sweeps at the finest
// resolution, the unit a placement search repeats for every placement.
#include <benchmark/benchmark.h>

#include "model/Sweep.h"
#include "shell/RoomSettings.h"

using namespace muravel;

namespace {

const model::PathTable& defaultTable() {
    static const model::PathTable table = model::computePathTable(shell::roomGeometry(shell::RoomSettings{}));
    return table;
}

void BM_ResponseAt(benchmark::State& state) {
    const model::PathTable& table = defaultTable();
    float f = 21.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::responseAt(f, table));
        f = f < 690.0f ? f * 1.017f : 21.0f;
    }
}
BENCHMARK(BM_ResponseAt);

void BM_ResponseAtWithGains(benchmark::State& state) {
    const model::PathTable& table = defaultTable();
    const model::SweepGrid grid = model::makeSweepGrid(1.017f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::responseAt(grid.frequency[i], table, grid.gains[i]));
        i = i + 1 < grid.size() ? i + 1 : 0;
    }
}
BENCHMARK(BM_ResponseAtWithGains);

// As the curve display runs it, and as a search repeats it per placement.
void BM_SweepShigh(benchmark::State& state) {
    const model::PathTable& table = defaultTable();
    for (auto _ : state) {
        float sum = 0.0f;
        model::sweepResponse(table, 1.017f, [&](const model::SweepPoint& p) { sum += p.level_db; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 209);
}
BENCHMARK(BM_SweepShigh)->Unit(benchmark::kMicrosecond);

// A step factor without a stored grid: frequencies and gains on the way.
void BM_SweepUnnamedStep(benchmark::State& state) {
    const model::PathTable& table = defaultTable();
    for (auto _ : state) {
        float sum = 0.0f;
        model::sweepResponse(table, 1.0170001f, [&](const model::SweepPoint& p) { sum += p.level_db; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 209);
}
BENCHMARK(BM_SweepUnnamedStep)->Unit(benchmark::kMicrosecond);

} // namespace
