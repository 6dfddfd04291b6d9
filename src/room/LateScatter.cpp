/*
 * Adds a run of images to a group's buffer copies, each as a short windowed tap row at its delay,
 * scaled by its amplitude. Callers go through one atomic kernel pointer, which starts at a
 * resolver and then holds the first form the processor supports. The run carries the copy cursor
 * and written range from call to call.
 */
#include "room/LateScatter.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace muravel::room {

#if MURAVEL_IMAGE_SUM_X86
// The form compiled for processors with AVX, in a file of its own.
void scatterLateRunAvx(LateRun& run);
#endif

namespace {

// One image at a time.
void scatterPlain(LateRun& run) {
    size_t copy = run.copy, lowest = run.lowest, highest = run.highest;
    for (size_t i = 0; i < run.count; ++i) {
        const double r = std::sqrt(run.base2 + run.offset2[i]);
        const double t = r * run.perMetre + run.guard;
        const int32_t n0 = int32_t(t);
        // The delay's fraction picks a table row and the blend towards the next: with 256 steps,
        // 0.3 gives 76.8, so row 76 and mu 0.8.
        const double step = (t - double(n0)) * run.tableSteps;
        const int32_t row = int32_t(step);
        const float mu = float(step - double(row));
        const float amp = float(run.baseGain * run.gain[i] / r);
        const size_t start = size_t(n0 - run.tapsBefore);
        const float* __restrict t0 = run.rows + size_t(row) * 2 * kLateRunTaps;
        const float* __restrict dt = t0 + kLateRunTaps;
        float* __restrict out = run.buffer + copy * run.copyStride + start;
        copy = copy + 1 == run.copies ? 0 : copy + 1;
        for (int k = 0; k < kLateRunTaps; ++k) out[k] += (t0[k] + mu * dt[k]) * amp;
        // The range is counted within a copy, without the copy's offset, and its end is one past
        // the last tap.
        lowest = start < lowest ? start : lowest;
        highest = start + kLateRunTaps > highest ? start + kLateRunTaps : highest;
    }
    run.copy = copy, run.lowest = lowest, run.highest = highest;
}

std::vector<LateRunPath> findPaths() {
    std::vector<LateRunPath> paths;
#if MURAVEL_IMAGE_SUM_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) paths.push_back({"avx", scatterLateRunAvx});
#endif
    // Comes last as the fallback, so the list is never empty and front() is valid.
    paths.push_back({"plain", scatterPlain});
    return paths;
}

// The dispatcher: the first call tests the processor and points every later
// one straight at the form chosen.
void resolveThenScatter(LateRun& run);
std::atomic<LateRunKernel> chosenKernel{resolveThenScatter};

void resolveThenScatter(LateRun& run) {
    const LateRunKernel kernel = findPaths().front().kernel;
    // Relaxed order is enough: threads racing here store the same pointer, and no other data is
    // published through it.
    chosenKernel.store(kernel, std::memory_order_relaxed);
    kernel(run);
}

} // namespace

std::vector<LateRunPath> lateRunPaths() { return findPaths(); }

void scatterLateRun(LateRun& run) { chosenKernel.load(std::memory_order_relaxed)(run); }

} // namespace muravel::room
