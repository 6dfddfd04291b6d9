#include "room/ImageSum.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "room/ImageSumKernel.h"

#if MURAVEL_HAVE_SLEEF
#include <sleef.h>
#endif

namespace muravel::room {

size_t octaveStrideOf(std::span<const double> wavenumber_per_m) {
    const std::span<const double> k = wavenumber_per_m;
    const size_t n = k.size();
    size_t stride = 1;
    while (stride < n && k[stride] < 2.0 * k[0]) ++stride;
    if (stride >= n || k[stride] != 2.0 * k[0]) return n;
    for (size_t f = stride; f < n; ++f)
        if (k[f] != 2.0 * k[f - stride]) return n;
    return stride;
}

#if MURAVEL_IMAGE_SUM_X86
// The forms compiled for wider processors, each in a file of its own.
void sumImagesAvx(const ImageSumTask& task);
void sinCosAvx(const double* t, size_t count, double* sine, double* cosine);
void sumImagesAvx512(const ImageSumTask& task);
void sinCosAvx512(const double* t, size_t count, double* sine, double* cosine);
#endif

namespace {

// One double at a time, each operation the scalar one.
struct ScalarOps {
    using V = double;
    static constexpr size_t kWidth = 1;
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static V splat(double x) { return x; }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
};

#if MURAVEL_HAVE_SLEEF

// The library's forms without fused multiply-adds, whose results are the same
// bits at every width (its deterministic "cinz" builds): sin and cos of pi t,
// 3.5 ulp at most, for |t| up to 1e9 (the phase in half turns, which the
// library reduces exactly).
struct LibraryScalar : ScalarOps {
    static double phaseOf(double wavenumber_per_m) { return wavenumber_per_m / std::numbers::pi; }
    static void sinCos(V t, V& sine, V& cosine) {
        const Sleef_double_2 r = Sleef_cinz_sincospid1_u35purec(t);
        sine = r.x;
        cosine = r.y;
    }
};

#if defined(__SSE2__)
struct LibrarySse2 {
    using V = __m128d;
    static constexpr size_t kWidth = 2;
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V splat(double x) { return _mm_set1_pd(x); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static double phaseOf(double wavenumber_per_m) { return wavenumber_per_m / std::numbers::pi; }
    static void sinCos(V t, V& sine, V& cosine) {
        const Sleef___m128d_2 r = Sleef_cinz_sincospid2_u35sse2(t);
        sine = r.x;
        cosine = r.y;
    }
};
#endif

#else

// Without the library (another build, another processor): the C library's
// sine and cosine of k r.
struct LibraryScalar : ScalarOps {
    static double phaseOf(double wavenumber_per_m) { return wavenumber_per_m; }
    static void sinCos(V t, V& sine, V& cosine) {
        sine = std::sin(t);
        cosine = std::cos(t);
    }
};

#endif

std::vector<ImageSumPath> findPaths() {
    std::vector<ImageSumPath> paths;
#if MURAVEL_IMAGE_SUM_X86
    __builtin_cpu_init();  // harmless when done, and needed before the program's own constructors have run
    if (__builtin_cpu_supports("avx512f")) paths.push_back({"avx512", 8, sumImagesAvx512, sinCosAvx512});
    if (__builtin_cpu_supports("avx")) paths.push_back({"avx", 4, sumImagesAvx, sinCosAvx});
#endif
#if MURAVEL_HAVE_SLEEF && defined(__SSE2__)
    paths.push_back({"sse2", 2, kernel::sumImagesWith<LibrarySse2>, kernel::sinCosWith<LibrarySse2>});
#endif
    paths.push_back({"scalar", 1, kernel::sumImagesWith<LibraryScalar>, kernel::sinCosWith<LibraryScalar>});
    return paths;
}

// The dispatcher: the pointer starts at the resolver, which tests the
// processor, points it at the form chosen and hands this call on; every
// later call goes through the pointer straight to the form. Threads that
// race through the resolver at the start all store the same form.
void resolveThenSum(const ImageSumTask& task);
std::atomic<ImageSumKernel> chosenKernel{resolveThenSum};

void resolveThenSum(const ImageSumTask& task) {
    const ImageSumKernel kernel = findPaths().front().kernel;
    chosenKernel.store(kernel, std::memory_order_relaxed);
    kernel(task);
}

} // namespace

std::vector<ImageSumPath> imageSumPaths() { return findPaths(); }

void sumImages(const ImageSumTask& task) { chosenKernel.load(std::memory_order_relaxed)(task); }

} // namespace muravel::room
