#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace muravel::room {

// The exact image sum's inner loop, the part of `room` and `place` that takes
// nearly all their time: sum over the images of gain * exp(-i k r) / r at one
// seat, for every frequency at once. addImagePressure (room/ImageSources.h)
// describes the sum and calls this; the work it saves against the sum as
// written (addImagePressureReference):
//   - the sine and cosine four or eight frequencies at a time, in the vector
//     forms of the SLEEF library, chosen once for the processor;
//   - at a whole number of points per octave a frequency's wavenumber is
//     exactly twice that of the frequency an octave down, so its
//     exp(-i k r) is the square of that one's: only the lowest octave's
//     need a sine and cosine (every eighth octave starts afresh, so the
//     squares' rounding cannot grow without bound);
//   - the x and y images' gains multiplied once per x and y image pair, and
//     their squared distance once per pair.
// Each frequency's sum adds the images in the lattice's order whatever the
// vector width, and the library's forms used agree bit for bit across widths,
// so every processor gives the same bits (a test runs every form the
// processor has and compares).

// One sum at one seat. The lattice is that of ImageLattice: axisImageCount =
// 2 maxOrder + 1 axis images, sorted by order, so axis image i has order
// (i + 1) / 2.
// The gains are read up to this many values past the last frequency of the
// last axis image (and what is read there is not used).
inline constexpr size_t kImageSumGainsReadPast = 7;

struct ImageSumTask {
    int maxOrder = 0;
    size_t axisImageCount = 0;
    const double* coord_m[3] = {nullptr, nullptr, nullptr};  // per axis, per axis image
    const double* gain[3] = {nullptr, nullptr, nullptr};     // per axis: [axisImage * frequencyCount + f]
    const double* wavenumber_per_m = nullptr;
    size_t frequencyCount = 0;
    // Frequency f (f >= octaveStride) has exactly twice the wavenumber of
    // frequency f - octaveStride; octaveStride = frequencyCount where the
    // frequencies hold no such steps.
    size_t octaveStride = 0;
    double seat_m[3] = {0.0, 0.0, 0.0};
    bool spreadingLoss = true;
    double* re = nullptr;  // added to, per frequency
    double* im = nullptr;
};

// The octave stride of the wavenumbers: the least P for which every k[f]
// with f >= P is exactly 2 k[f - P], or k.size() if there is none.
size_t octaveStrideOf(std::span<const double> wavenumber_per_m);

using ImageSumKernel = void (*)(const ImageSumTask& task);
// sin(pi t) and cos(pi t) of count values, in the same form the kernel uses.
using HalfTurnSinCos = void (*)(const double* t, size_t count, double* sine, double* cosine);

// One form of the sum, for one kind of processor.
struct ImageSumPath {
    const char* name = "";
    size_t lanes = 1;  // doubles to a vector
    ImageSumKernel kernel = nullptr;
    HalfTurnSinCos sinCos = nullptr;
};

// The forms this processor can run, the one the sum uses first.
std::vector<ImageSumPath> imageSumPaths();

// The sum, by the form the processor was found to run best: the first call
// tests the processor and every later one goes straight to that form.
void sumImages(const ImageSumTask& task);

} // namespace muravel::room
