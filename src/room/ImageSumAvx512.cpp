// The image sum eight doubles at a time, for processors with AVX-512. This file
// alone is compiled for them (-mavx512f where the build finds SLEEF on x86-64);
// the sum calls it only where the processor was found to have AVX-512.
#if MURAVEL_IMAGE_SUM_X86 && defined(__AVX512F__)

#include <sleef.h>

#include <numbers>

#include "room/ImageSumKernel.h"

namespace muravel::room {

namespace {

struct LibraryAvx512 {
    using V = __m512d;
    static constexpr size_t kWidth = 8;
    static V load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
    static V splat(double x) { return _mm512_set1_pd(x); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static double phaseOf(double wavenumber_per_m) { return wavenumber_per_m / std::numbers::pi; }
    static void sinCos(V t, V& sine, V& cosine) {
        const Sleef___m512d_2 r = Sleef_cinz_sincospid8_u35avx512fnofma(t);
        sine = r.x;
        cosine = r.y;
    }
};

} // namespace

void sumImagesAvx512(const ImageSumTask& task) { kernel::sumImagesWith<LibraryAvx512>(task); }

void sinCosAvx512(const double* t, size_t count, double* sine, double* cosine) {
    kernel::sinCosWith<LibraryAvx512>(t, count, sine, cosine);
}

} // namespace muravel::room

#endif
