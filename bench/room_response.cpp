// The whole-room model's cost: one response of two speakers at three seats
// over the default band at order 20, in image terms (one image, one seat, one
// frequency) per second; the exact sum in each form the processor has and as
// written (a cosine and a sine of the C library for every term); and the
// machine's vector limit, a loop of as many sines and cosines in the vector
// form the sum uses, nothing else; and the late reflections of a converged
// room through their impulse response against the same images summed term by
// term. bench/report.py runs them two at a time on two cores and writes the
// ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "room/ImageSum.h"
#include "room/RoomLimits.h"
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

void countTerms(benchmark::State& state, const RoomSpec& spec) {
    state.counters["terms_per_s"] =
        benchmark::Counter(termsOf(spec) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// All of it: lattice, images, gains and the sums.
void BM_RoomResponse(benchmark::State& state) {
    const RoomSpec spec = benchRoom();
    for (auto _ : state) {
        RoomResponse r = computeRoomResponse(spec);
        benchmark::DoNotOptimize(r.level_db.data());
    }
    countTerms(state, spec);
}
BENCHMARK(BM_RoomResponse)->Unit(benchmark::kMillisecond)->UseRealTime();

// The images and gains built once, as a search over seat positions has them.
struct Prepared {
    RoomSpec spec = benchRoom();
    ImageLattice lattice = makeImageLattice(spec.order);
    ImageGains gains = makeImageGains(lattice, reflectionFactors(spec));
    std::vector<double> k = wavenumbersOf(spec.frequencies_hz, spec.speedOfSound_mps);
    std::vector<SourceImages> images;
    Prepared() {
        for (const Point& s : spec.speakers) images.push_back(placeImages(lattice, spec.size, s));
    }
};

template <class Sum>
void runSums(benchmark::State& state, const Sum& sum) {
    static const Prepared p;
    const size_t nf = p.k.size();
    std::vector<double> re(nf), im(nf);
    for (auto _ : state) {
        for (const Point& seat : p.spec.seats) {
            std::fill(re.begin(), re.end(), 0.0);
            std::fill(im.begin(), im.end(), 0.0);
            for (const SourceImages& source : p.images) sum(p, source, seat, re, im);
            benchmark::DoNotOptimize(re.data());
            benchmark::DoNotOptimize(im.data());
        }
    }
    countTerms(state, p.spec);
}

// The sum alone, in the form the processor was found to run best.
void BM_ImagePressureSum(benchmark::State& state) {
    runSums(state, [](const Prepared& p, const SourceImages& source, const Point& seat, std::vector<double>& re,
                      std::vector<double>& im) {
        addImagePressure(p.lattice, source, p.gains, p.k, seat, true, re, im);
    });
}
BENCHMARK(BM_ImagePressureSum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sum as written: the C library's cosine and sine for every term.
void BM_ImagePressureSumReference(benchmark::State& state) {
    runSums(state, [](const Prepared& p, const SourceImages& source, const Point& seat, std::vector<double>& re,
                      std::vector<double>& im) {
        addImagePressureReference(p.lattice, source, p.gains, p.k, seat, true, re, im);
    });
}
BENCHMARK(BM_ImagePressureSumReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sum in each form the processor has, the narrower ones too.
const int kForms = [] {
    for (const ImageSumPath& path : imageSumPaths())
        benchmark::RegisterBenchmark((std::string("BM_ImagePressureSumForm/") + path.name).c_str(),
                                     [path](benchmark::State& state) {
                                         runSums(state, [&path](const Prepared& p, const SourceImages& source,
                                                                const Point& seat, std::vector<double>& re,
                                                                std::vector<double>& im) {
                                             path.kernel(imageSumTask(p.lattice, source, p.gains, p.k, seat, true,
                                                                      re, im));
                                         });
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return 0;
}();

// The late reflections of the README's `place` example: one speaker at one
// seat in its carpeted room at the order the search chose there (162, 5.8
// million images), through the impulse response, and the same images summed
// term by term (--exact), in images a second.
RoomSpec lateRoom(bool exact) {
    RoomSpec spec;
    spec.size = {4.0, 5.5, 2.5};
    spec.speakers = {{0.75, 1.0, 0.8}};
    spec.seats = {{2.0, 2.8, 1.0}};
    spec.absorption.fill(flatAbsorption(0.1));
    spec.absorption[size_t(Boundary::Floor)] = findMaterial("carpet")->absorption;
    spec.order = 162;
    spec.exact = exact;
    spec.frequencies_hz = bandFrequencies(kDefaultBandLow_hz, kDefaultBandHigh_hz, kDefaultPointsPerOctave);
    return spec;
}

void lateResponse(benchmark::State& state, bool exact) {
    const RoomSpec spec = lateRoom(exact);
    for (auto _ : state) {
        RoomResponse r = computeRoomResponse(spec, {}, 1);
        benchmark::DoNotOptimize(r.level_db.data());
    }
    state.counters["images_per_s"] =
        benchmark::Counter(double(imageCount(spec.order)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LateReflections(benchmark::State& state) { lateResponse(state, false); }
BENCHMARK(BM_LateReflections)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LateReflectionsExact(benchmark::State& state) { lateResponse(state, true); }
BENCHMARK(BM_LateReflectionsExact)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's limit: a sine and cosine of as many phases, in the vector
// form the sum uses (the first the processor has), summed so none is
// dropped, nothing else: what the sum would cost if each term needed its own.
void BM_VectorSinCosLimit(benchmark::State& state) {
    const ImageSumPath path = imageSumPaths().front();
    std::vector<double> phase(4096), sine(phase.size()), cosine(phase.size());
    for (size_t i = 0; i < phase.size(); ++i) phase[i] = 0.37 + 0.731 * double(i);
    for (auto _ : state) {
        path.sinCos(phase.data(), phase.size(), sine.data(), cosine.data());
        benchmark::DoNotOptimize(sine.data());
        benchmark::DoNotOptimize(cosine.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(path.name);
    state.counters["terms_per_s"] = benchmark::Counter(double(phase.size()) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorSinCosLimit)->UseRealTime();

} // namespace
