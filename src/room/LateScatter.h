#pragma once
#include <cstddef>
#include <vector>

namespace muravel::room {

// The late reflections' inner loop, nearly all the time of a converged
// `room` or `place`: a run of images that differ only along one axis,
// scattered into a buffer of one value a sample. Each image's distance
// r = sqrt(base2 + offset2[i]), its delay t = r * perMetre + guard samples,
// its taps the table's row at the fraction of t past the sample, interpolated
// linearly, its amplitude baseGain * gain[i] / r; the images go in turn into
// the buffer's copies. The delay is worked out in double precision (a sample
// is 1e-4 of the latest delay, and its fraction must hold to 1e-6), the taps
// in single: the fraction, the amplitude, the table and the buffer are
// floats, half the bytes an image moves, and a tap's rounding (6e-8 of it)
// stays far below the window's own error. Every form runs the same
// operations on every image, in the same order, with no fused multiply-add,
// so every processor gives the same bits (a test runs every form the
// processor has and compares).
struct LateRun {
    double base2 = 0.0;
    double baseGain = 1.0;
    const double* offset2 = nullptr;
    const double* gain = nullptr;
    size_t count = 0;
    double perMetre = 0.0;
    double guard = 0.0;
    // Per row of the table, its 8 taps and then the next row's taps less
    // its own: rows[row * 16 + k] and rows[row * 16 + 8 + k].
    const float* rows = nullptr;
    double tableSteps = 0.0;
    int tapsBefore = 0;
    float* buffer = nullptr;
    size_t copyStride = 0;  // values between copies
    size_t copies = 1;      // 1 to kLateRunMostCopies
    // Carried from one run to the next: the copy the next image goes into,
    // and the lowest and one past the highest sample written.
    size_t copy = 0;
    size_t lowest = 0;
    size_t highest = 0;
};

inline constexpr int kLateRunTaps = 8;
inline constexpr size_t kLateRunMostCopies = 16;

using LateRunKernel = void (*)(LateRun& run);

// One form of the run, for one kind of processor.
struct LateRunPath {
    const char* name = "";
    LateRunKernel kernel = nullptr;
};

// The forms this processor can run, the one scatterLateRun uses first.
std::vector<LateRunPath> lateRunPaths();

// The run, in the form the processor was found to run best.
void scatterLateRun(LateRun& run);

} // namespace muravel::room
