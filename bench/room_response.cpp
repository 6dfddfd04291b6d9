// The whole-room model's cost: one response of two speakers at three seats
// over the default band at order 20, in image terms (one image, one seat, one
// frequency) per second, beside a plain loop of the complex exponentials
// that each term needs: the limit the sum cannot beat on this machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "room/RoomResponse.h"

using namespace muravel::room;

namespace {

RoomSpec benchRoom() {
    RoomSpec spec;
    spec.size = {5.2, 6.4, 2.7};
    spec.speakers = {{1.4, 0.9, 0.95}, {3.8, 0.9, 0.95}};
    spec.seats = {{2.6, 3.9, 1.1}, {2.0, 4.2, 1.1}, {3.2, 4.2, 1.1}};
    spec.absorption[size_t(Boundary::Floor)] = findMaterial("carpet")->absorption;
    spec.absorption[size_t(Boundary::Back)] = findMaterial("heavy-velour")->absorption;
    spec.order = 20;
    spec.frequencies_hz = bandFrequencies(kDefaultBandLow_hz, kDefaultBandHigh_hz, kDefaultPointsPerOctave);
    return spec;
}

double termsOf(const RoomSpec& spec) {
    return double(makeImageLattice(spec.order).imageCount()) * double(spec.frequencies_hz.size()) *
           double(spec.speakers.size() * spec.seats.size());
}

// All of it: lattice, images, gains and the sums.
void BM_RoomResponse(benchmark::State& state) {
    const RoomSpec spec = benchRoom();
    for (auto _ : state) {
        RoomResponse r = computeRoomResponse(spec);
        benchmark::DoNotOptimize(r.level_db.data());
    }
    state.counters["terms_per_s"] = benchmark::Counter(termsOf(spec) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoomResponse)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sum alone, with the images and gains built once, as a search over seat
// positions repeats it.
void BM_ImagePressureSum(benchmark::State& state) {
    const RoomSpec spec = benchRoom();
    const ImageLattice lattice = makeImageLattice(spec.order);
    const ImageGains gains = makeImageGains(lattice, reflectionFactors(spec));
    const std::vector<double> k = wavenumbersOf(spec.frequencies_hz, spec.speedOfSound_mps);
    std::vector<SourceImages> images;
    for (const Point& s : spec.speakers) images.push_back(placeImages(lattice, spec.size, s));
    const size_t nf = spec.frequencies_hz.size();
    std::vector<double> re(nf), im(nf);
    for (auto _ : state) {
        for (const Point& seat : spec.seats) {
            std::fill(re.begin(), re.end(), 0.0);
            std::fill(im.begin(), im.end(), 0.0);
            for (const SourceImages& source : images)
                addImagePressure(lattice, source, gains, k, seat, true, re, im);
            benchmark::DoNotOptimize(re.data());
            benchmark::DoNotOptimize(im.data());
        }
    }
    state.counters["terms_per_s"] = benchmark::Counter(termsOf(spec) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImagePressureSum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's limit: cos and sin of as many phases, summed so none is
// dropped, nothing else.
void BM_ComplexExponentialLimit(benchmark::State& state) {
    std::vector<double> phase(4096);
    for (size_t i = 0; i < phase.size(); ++i) phase[i] = 0.37 + 0.0123 * double(i);
    for (auto _ : state) {
        double re = 0.0, im = 0.0;
        for (double p : phase) {
            re += std::cos(p);
            im -= std::sin(p);
        }
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(im);
    }
    state.counters["terms_per_s"] = benchmark::Counter(double(phase.size()) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComplexExponentialLimit)->UseRealTime();

} // namespace
