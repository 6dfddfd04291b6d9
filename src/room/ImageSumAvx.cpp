// The image sum four doubles at a time, for processors with AVX. This file
// alone is compiled for them (-mavx where the build finds SLEEF on x86-64);
// the sum calls it only where the processor was found to have AVX.
#if MURAVEL_IMAGE_SUM_X86 && defined(__AVX__)

#include <sleef.h>

#include <numbers>

#include "room/ImageSumKernel.h"

namespace muravel::room {

namespace {

struct LibraryAvx {
    using V = __m256d;
    static constexpr size_t kWidth = 4;
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V splat(double x) { return _mm256_set1_pd(x); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static double phaseOf(double wavenumber_per_m) { return wavenumber_per_m / std::numbers::pi; }
    static void sinCos(V t, V& sine, V& cosine) {
        const Sleef___m256d_2 r = Sleef_cinz_sincospid4_u35avx(t);
        sine = r.x;
        cosine = r.y;
    }
};

} // namespace

void sumImagesAvx(const ImageSumTask& task) { kernel::sumImagesWith<LibraryAvx>(task); }

void sinCosAvx(const double* t, size_t count, double* sine, double* cosine) {
    kernel::sinCosWith<LibraryAvx>(t, count, sine, cosine);
}

} // namespace muravel::room

#endif
