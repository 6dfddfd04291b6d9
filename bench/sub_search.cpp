// The subwoofer search of `muravel place --subs`: what one trial of a gain,
// a delay and a polarity costs once the positions' image sums are in the
// table, against one image sum of the same room (one source at one seat),
// which is what each trial would cost per source and seat without it.
// bench/report.py runs both on a pair of cores and writes the ratio.
#include <benchmark/benchmark.h>

#include "room/SubOptimiser.h"
#include "room/SubPositions.h"
#include "room/SubPressures.h"

using namespace muravel;

namespace {

// The README's sofa: a 5.2 x 6.4 x 2.7 m room at 0.1 everywhere, order 100
// (the late reflections through their impulse response, as the automatic
// order of such a room comes to), a pair and three seats, the subwoofers'
// band 20 to 120 Hz at 24 points per octave, two subwoofers of the eight
// corner and mid-wall positions.
struct Sofa {
    room::RoomSpec spec;
    std::vector<room::Point> positions;

    Sofa() {
        spec.size = {5.2, 6.4, 2.7};
        spec.order = 100;
        spec.speakers = {{1.4, 0.9, 0.95}, {3.8, 0.9, 0.95}};
        spec.seats = {{2.0, 4.2, 1.0}, {2.6, 4.2, 1.0}, {3.2, 4.2, 1.0}};
        spec.frequencies_hz = room::bandFrequencies(20.0, 120.0, 24);
        positions = room::subPositions(spec.size, room::SubLayout::Both, 0.2, 0.3, 0.0);
    }
};

const Sofa& sofa() {
    static const Sofa s;
    return s;
}

// One image sum: a subwoofer's images at one seat, every frequency of the band.
void BM_SubImageSum(benchmark::State& state) {
    const Sofa& s = sofa();
    const room::PairModel model = room::makePairModel(s.spec);
    room::SourceImages images;
    room::LateImpulse impulse;
    const size_t nf = s.spec.frequencies_hz.size();
    std::vector<double> re(nf), im(nf);
    room::placeImages(model.lattice, s.spec.size, s.positions[0], images);
    for (auto _ : state) {
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        room::addPairPressure(model, images, s.positions[0], s.spec.seats[0], re, im, impulse);
        benchmark::DoNotOptimize(re.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubImageSum)->Unit(benchmark::kMillisecond)->UseRealTime();

// One trial of the optimiser: two subwoofers' settings at every seat and
// frequency from the table, and the seats score of the levels.
void BM_SubTrial(benchmark::State& state) {
    const Sofa& s = sofa();
    static const room::SubPressureTable table = room::makeSubPressureTable(s.spec, s.positions, {}, 1);
    room::SubTrial trial(table);
    const size_t at[] = {0, 5};
    room::SubTuning tuning[] = {{-1.5, 3.25, false}, {2.0, 7.5, true}};
    double score = 0.0;
    for (auto _ : state) {
        score += trial.score(at, tuning, 2, room::PlaceMetric::Seats);
        // A new delay each time, as the optimiser tries.
        tuning[1].delay_ms = tuning[1].delay_ms < 19.0 ? tuning[1].delay_ms + 0.01 : 0.0;
    }
    benchmark::DoNotOptimize(score);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubTrial)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
