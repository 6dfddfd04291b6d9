// The late reflections' run for processors with AVX: the delays and
// amplitudes four images at a time, then the taps image by image. This file
// alone is compiled for them (-mavx on x86-64); the scatter calls it only
// where the processor was found to have AVX. It defines nothing but its entry
// point: no inline function of another file is compiled here.
#if MURAVEL_IMAGE_SUM_X86 && defined(__AVX__)

#include <immintrin.h>

#include <cstdint>

#include "room/LateScatter.h"

namespace muravel::room {

namespace {

// The images whose delays and amplitudes are worked out before any is
// scattered: the square roots and divisions of a whole chunk then run while
// nothing waits on them, and the taps' loads and stores that follow wait on
// nothing but each other.
constexpr size_t kChunk = 256;

// One image's eight taps, (t0 + mu * dt) * amp added to out[0..7], in the
// plain form's order of operations: one vector of eight floats.
inline void addTaps(float* out, const float* t0, const float* dt, float mu, float amp) {
    const __m256 w = _mm256_add_ps(_mm256_loadu_ps(t0), _mm256_mul_ps(_mm256_set1_ps(mu), _mm256_loadu_ps(dt)));
    _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(w, _mm256_set1_ps(amp))));
}

} // namespace

void scatterLateRunAvx(LateRun& run) {
    const __m256d base2 = _mm256_set1_pd(run.base2), perMetre = _mm256_set1_pd(run.perMetre);
    const __m256d guard = _mm256_set1_pd(run.guard), steps = _mm256_set1_pd(run.tableSteps);
    const __m256d baseGain = _mm256_set1_pd(run.baseGain);
    const __m128i tapsBefore = _mm_set1_epi32(run.tapsBefore);
    const float* const rows = run.rows;
    float* const buffer = run.buffer;
    const size_t copies = run.copies;
    // Where in the buffer four images in turn go, by the copy of the first:
    // lane k into copy (c + k) mod copies.
    alignas(16) int32_t laneCopy[kLateRunMostCopies][4];
    for (size_t c = 0; c < copies; ++c)
        for (size_t k = 0, lane = c; k < 4; ++k, lane = lane + 1 == copies ? 0 : lane + 1)
            laneCopy[c][k] = int32_t(lane * run.copyStride);
    // The copy four images on, without a division.
    size_t fourOn = 4;
    while (fourOn >= copies) fourOn -= copies;
    size_t copy = run.copy;
    int32_t lowest = int32_t(run.lowest), highest = int32_t(run.highest) - kLateRunTaps;
    __m128i low4 = _mm_set1_epi32(lowest), high4 = _mm_set1_epi32(highest);
    // Per image of a chunk: where its taps go in the buffer, its row of the
    // table, its fraction and its amplitude.
    alignas(32) int32_t at[kChunk], rowAt[kChunk];
    alignas(32) float mu[kChunk], amp[kChunk];
    for (size_t first = 0; first < run.count; first += kChunk) {
        const size_t n = run.count - first < kChunk ? run.count - first : kChunk;
        const double* offset2 = run.offset2 + first;
        const double* gain = run.gain + first;
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m256d r = _mm256_sqrt_pd(_mm256_add_pd(base2, _mm256_loadu_pd(offset2 + i)));
            const __m256d t = _mm256_add_pd(_mm256_mul_pd(r, perMetre), guard);
            const __m128i n0 = _mm256_cvttpd_epi32(t);
            const __m256d step = _mm256_mul_pd(_mm256_sub_pd(t, _mm256_cvtepi32_pd(n0)), steps);
            const __m128i row = _mm256_cvttpd_epi32(step);
            _mm_store_ps(mu + i, _mm256_cvtpd_ps(_mm256_sub_pd(step, _mm256_cvtepi32_pd(row))));
            _mm_store_ps(amp + i, _mm256_cvtpd_ps(_mm256_div_pd(_mm256_mul_pd(baseGain, _mm256_loadu_pd(gain + i)), r)));
            const __m128i start = _mm_sub_epi32(n0, tapsBefore);
            low4 = _mm_min_epi32(low4, start);
            high4 = _mm_max_epi32(high4, start);
            const __m128i lane = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCopy[copy]));
            _mm_store_si128(reinterpret_cast<__m128i*>(at + i), _mm_add_epi32(start, lane));
            _mm_store_si128(reinterpret_cast<__m128i*>(rowAt + i), _mm_slli_epi32(row, 4));
            copy += fourOn;
            copy = copy >= copies ? copy - copies : copy;
        }
        // The last few, one at a time in the same operations.
        for (; i < n; ++i) {
            const double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(run.base2 + offset2[i])));
            const double t = r * run.perMetre + run.guard;
            const int32_t q = int32_t(t);
            const double s = (t - double(q)) * run.tableSteps;
            const int32_t row = int32_t(s);
            mu[i] = float(s - double(row));
            amp[i] = float(run.baseGain * gain[i] / r);
            const int32_t start = q - run.tapsBefore;
            lowest = start < lowest ? start : lowest;
            highest = start > highest ? start : highest;
            at[i] = start + laneCopy[copy][0];
            rowAt[i] = row * 2 * kLateRunTaps;
            copy = copy + 1 == copies ? 0 : copy + 1;
        }
        for (size_t j = 0; j < n; ++j) {
            const float* t0 = rows + rowAt[j];
            addTaps(buffer + at[j], t0, t0 + kLateRunTaps, mu[j], amp[j]);
        }
    }
    alignas(16) int32_t lows[4], highs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low4);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high4);
    for (size_t k = 0; k < 4; ++k) {
        lowest = lows[k] < lowest ? lows[k] : lowest;
        highest = highs[k] > highest ? highs[k] : highest;
    }
    run.copy = copy, run.lowest = size_t(lowest), run.highest = size_t(highest + kLateRunTaps);
}

} // namespace muravel::room

#endif
