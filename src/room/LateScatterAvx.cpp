// The late reflections' run four images at a time, for processors with AVX.
// This file alone is compiled for them (-mavx on x86-64); the scatter calls
// it only where the processor was found to have AVX. It defines nothing but
// its entry point: no inline function of another file is compiled here.
#if MURAVEL_IMAGE_SUM_X86 && defined(__AVX__)

#include <immintrin.h>

#include <cstdint>

#include "room/LateScatter.h"

namespace muravel::room {

namespace {

// One image's eight taps, (t0 + mu * dt) * amp added to out[0..7], in the
// plain form's order of operations.
inline void addTaps(double* out, const double* t0, const double* dt, double mu, double amp) {
    const __m256d m = _mm256_set1_pd(mu), a = _mm256_set1_pd(amp);
    const __m256d w0 = _mm256_add_pd(_mm256_loadu_pd(t0), _mm256_mul_pd(m, _mm256_loadu_pd(dt)));
    const __m256d w1 = _mm256_add_pd(_mm256_loadu_pd(t0 + 4), _mm256_mul_pd(m, _mm256_loadu_pd(dt + 4)));
    _mm256_storeu_pd(out, _mm256_add_pd(_mm256_loadu_pd(out), _mm256_mul_pd(w0, a)));
    _mm256_storeu_pd(out + 4, _mm256_add_pd(_mm256_loadu_pd(out + 4), _mm256_mul_pd(w1, a)));
}

} // namespace

void scatterLateRunAvx(LateRun& run) {
    size_t copy = run.copy, lowest = run.lowest, highest = run.highest;
    const __m256d base2 = _mm256_set1_pd(run.base2), perMetre = _mm256_set1_pd(run.perMetre);
    const __m256d guard = _mm256_set1_pd(run.guard), steps = _mm256_set1_pd(run.tableSteps);
    const __m256d baseGain = _mm256_set1_pd(run.baseGain);
    alignas(32) int32_t start[4], row[4];
    alignas(32) double mu[4], amp[4];
    size_t i = 0;
    for (; i < run.count; i += 4) {
        size_t lanes = run.count - i;
        if (lanes >= 4) {
            lanes = 4;
            const __m256d r = _mm256_sqrt_pd(_mm256_add_pd(base2, _mm256_loadu_pd(run.offset2 + i)));
            const __m256d t = _mm256_add_pd(_mm256_mul_pd(r, perMetre), guard);
            const __m128i n0 = _mm256_cvttpd_epi32(t);
            const __m256d step = _mm256_mul_pd(_mm256_sub_pd(t, _mm256_cvtepi32_pd(n0)), steps);
            const __m128i rows = _mm256_cvttpd_epi32(step);
            _mm256_store_pd(mu, _mm256_sub_pd(step, _mm256_cvtepi32_pd(rows)));
            _mm256_store_pd(amp, _mm256_div_pd(_mm256_mul_pd(baseGain, _mm256_loadu_pd(run.gain + i)), r));
            _mm_store_si128(reinterpret_cast<__m128i*>(start),
                            _mm_sub_epi32(n0, _mm_set1_epi32(run.tapsBefore)));
            _mm_store_si128(reinterpret_cast<__m128i*>(row), rows);
        } else {
            // The last few, one at a time in the same operations.
            for (size_t j = 0; j < lanes; ++j) {
                const double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(run.base2 + run.offset2[i + j])));
                const double t = r * run.perMetre + run.guard;
                const int32_t n = int32_t(t);
                const double s = (t - double(n)) * run.tableSteps;
                row[j] = int32_t(s);
                mu[j] = s - double(row[j]);
                amp[j] = run.baseGain * run.gain[i + j] / r;
                start[j] = n - run.tapsBefore;
            }
        }
        for (size_t j = 0; j < lanes; ++j) {
            const size_t at = size_t(start[j]);
            const double* t0 = run.rows + size_t(row[j]) * 2 * kLateRunTaps;
            addTaps(run.buffer + copy * run.copyStride + at, t0, t0 + kLateRunTaps, mu[j], amp[j]);
            copy = copy + 1 == run.copies ? 0 : copy + 1;
            lowest = at < lowest ? at : lowest;
            highest = at + kLateRunTaps > highest ? at + kLateRunTaps : highest;
        }
    }
    run.copy = copy, run.lowest = lowest, run.highest = highest;
}

} // namespace muravel::room

#endif
