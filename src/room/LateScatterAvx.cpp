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
    size_t copy = run.copy, lowest = run.lowest, highest = run.highest;
    const __m256d base2 = _mm256_set1_pd(run.base2), perMetre = _mm256_set1_pd(run.perMetre);
    const __m256d guard = _mm256_set1_pd(run.guard), steps = _mm256_set1_pd(run.tableSteps);
    const __m256d baseGain = _mm256_set1_pd(run.baseGain);
    const __m128i tapsBefore = _mm_set1_epi32(run.tapsBefore);
    // The run's fields in locals: the buffer's stores could otherwise change
    // them for all the compiler knows.
    const float* const rowsOf = run.rows;
    float* const buffer = run.buffer;
    const size_t copyStride = run.copyStride, copies = run.copies;
    alignas(32) int32_t start[kChunk], row[kChunk];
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
            const __m128i rows = _mm256_cvttpd_epi32(step);
            _mm_store_ps(mu + i, _mm256_cvtpd_ps(_mm256_sub_pd(step, _mm256_cvtepi32_pd(rows))));
            _mm_store_ps(amp + i, _mm256_cvtpd_ps(_mm256_div_pd(_mm256_mul_pd(baseGain, _mm256_loadu_pd(gain + i)), r)));
            _mm_store_si128(reinterpret_cast<__m128i*>(start + i), _mm_sub_epi32(n0, tapsBefore));
            _mm_store_si128(reinterpret_cast<__m128i*>(row + i), rows);
        }
        // The last few, one at a time in the same operations.
        for (; i < n; ++i) {
            const double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(run.base2 + offset2[i])));
            const double t = r * run.perMetre + run.guard;
            const int32_t q = int32_t(t);
            const double s = (t - double(q)) * run.tableSteps;
            row[i] = int32_t(s);
            mu[i] = float(s - double(row[i]));
            amp[i] = float(run.baseGain * gain[i] / r);
            start[i] = q - run.tapsBefore;
        }
        for (size_t j = 0; j < n; ++j) {
            const size_t at = size_t(start[j]);
            const float* t0 = rowsOf + size_t(row[j]) * 2 * kLateRunTaps;
            addTaps(buffer + copy * copyStride + at, t0, t0 + kLateRunTaps, mu[j], amp[j]);
            copy = copy + 1 == copies ? 0 : copy + 1;
            lowest = at < lowest ? at : lowest;
            highest = at + kLateRunTaps > highest ? at + kLateRunTaps : highest;
        }
    }
    run.copy = copy, run.lowest = lowest, run.highest = highest;
}

} // namespace muravel::room

#endif
