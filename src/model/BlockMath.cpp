#include "model/BlockMath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__FAST_MATH__) && FLT_EVAL_METHOD == 0 && \
    defined(__GNUC__) && !defined(__clang__)
#include <gnu/libc-version.h>
#define MURAVEL_VECTOR_MATH 1
#else
#define MURAVEL_VECTOR_MATH 0
#endif

namespace muravel::model {

namespace {

void atanScalar(const float* x, float* out) {
    for (size_t i = 0; i < kMathBlock; ++i) out[i] = std::atan(x[i]);
}

void tanScalar(const float* x, float* out) {
    for (size_t i = 0; i < kMathBlock; ++i) out[i] = std::tan(x[i]);
}

} // namespace

#if MURAVEL_VECTOR_MATH

namespace {

// The library whose algorithms these are; another version may compute the
// two functions differently, so it gets the library calls.
constexpr const char* kCheckedLibraryVersions[] = {"2.36"};

// The vector forms need AVX2: eight floats to a register, four doubles. A
// processor without it gets the library calls.
#pragma GCC push_options
#pragma GCC target("avx2")

using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));

// The helpers below take and give whole registers; they are always inlined,
// so no call ever passes one and the warning about the calling convention
// for such arguments does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#define MURAVEL_LANES inline __attribute__((always_inline))

template <class V>
MURAVEL_LANES V load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
MURAVEL_LANES void store(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
MURAVEL_LANES I8 bitsOf(const F8& v) { return (I8)v; }
MURAVEL_LANES F8 floatOf(const I8& v) { return (F8)v; }
MURAVEL_LANES F8 splat(float v) { return F8{} + v; }
MURAVEL_LANES F8 pick(const I8& mask, const F8& yes, const F8& no) {
    return floatOf((mask & bitsOf(yes)) | (~mask & bitsOf(no)));
}
MURAVEL_LANES I8 pick(const I8& mask, const I8& yes, const I8& no) { return (mask & yes) | (~mask & no); }
MURAVEL_LANES F8 fromBits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return splat(v);
}

// atanf of eight values: the reduction to a small argument by the
// identities at 0.5, 1, 1.5 and infinity, an odd polynomial of degree 23
// split into even and odd halves, and the exact constants of the library.
MURAVEL_LANES void atanLanes(const float* in, float* out) {
    const F8 x = load<F8>(in);
    const I8 hx = bitsOf(x);
    const I8 ix = hx & 0x7fffffff;
    const F8 ax = floatOf(ix);
    const F8 one = splat(1.0f);

    // |x| below 0.4375 as it stands; from there the four identities.
    const I8 reduced = ix >= 0x3ee00000;
    const I8 id0 = reduced & (ix < 0x3f300000);
    const I8 id1 = (ix >= 0x3f300000) & (ix < 0x3f980000);
    const I8 id2 = (ix >= 0x3f980000) & (ix < 0x401c0000);
    const I8 id3 = ix >= 0x401c0000;

    // One division for every lane: the unreduced ones divide by 1, which
    // leaves them as they are.
    F8 num = x, den = one;
    num = pick(id0, (ax + ax) - one, num);
    den = pick(id0, splat(2.0f) + ax, den);
    num = pick(id1, ax - one, num);
    den = pick(id1, ax + one, den);
    num = pick(id2, ax - 1.5f, num);
    den = pick(id2, one + 1.5f * ax, den);
    num = pick(id3, splat(-1.0f), num);
    den = pick(id3, ax, den);
    const F8 r = num / den;

    const F8 z = r * r;
    const F8 w = z * z;
    const F8 s1 = z * (fromBits(0x3eaaaaab) +
                       w * (fromBits(0x3e124925) +
                            w * (fromBits(0x3dba2e6e) +
                                 w * (fromBits(0x3d886b35) + w * (fromBits(0x3d4bda59) + w * fromBits(0x3c8569d7))))));
    const F8 s2 = w * (fromBits(0xbe4ccccd) +
                       w * (fromBits(0xbde38e38) +
                            w * (fromBits(0xbd9d8795) + w * (fromBits(0xbd6ef16b) + w * fromBits(0xbd15a221)))));
    const F8 t = r * (s1 + s2);

    F8 hi = fromBits(0x3eed6338), lo = fromBits(0x31ac3769);
    hi = pick(id1, fromBits(0x3f490fda), hi);
    lo = pick(id1, fromBits(0x33222168), lo);
    hi = pick(id2, fromBits(0x3f7b985e), hi);
    lo = pick(id2, fromBits(0x33140fb4), lo);
    hi = pick(id3, fromBits(0x3fc90fda), hi);
    lo = pick(id3, fromBits(0x33a22168), lo);
    const F8 zr = hi - ((t - lo) - r);
    const F8 identity = pick(hx < 0, -zr, zr);

    F8 result = pick(reduced, identity, r - t);
    // Below 2^-29 the arctangent is the value itself.
    result = pick(ix < 0x31000000, x, result);
    // From 2^25 on, plus or minus the library's pi/2; a NaN is quieted.
    const F8 halfPi = fromBits(0x33a22168) + fromBits(0x3fc90fda);
    const F8 minusHalfPi = fromBits(0xbfc90fda) - fromBits(0x33a22168);
    const F8 large = pick(ix > 0x7f800000, x + x, pick(hx > 0, halfPi, minusHalfPi));
    result = pick(ix >= 0x4c000000, large, result);
    store(out, result);
}

// The tangent's reduction of four values by the nearest multiple n of pi/2,
// in double precision, to a head and a tail in single precision; the
// library's own slow cases (`elsewhere`) are reduced from 0 instead.
MURAVEL_LANES void reduceQuarter(const float* in, const int32_t* elsewhere, float* head, float* tail, int32_t* n) {
    const F4 x = load<F4>(in);
    const I4 slow = load<I4>(elsewhere);
    const F4 xs = (F4)((I4)x & ~slow);
    const D4 xd = __builtin_convertvector(xs, D4);
    const D4 scaled = xd * 0x1.45f306dc9c883p+23;
    const I4 multiple = (__builtin_convertvector(scaled, I4) + 0x800000) >> 24;
    const D4 rd = xd - __builtin_convertvector(multiple, D4) * 0x1.921fb54442d18p+0;
    const F4 h = __builtin_convertvector(rd, F4);
    store(head, h);
    store(tail, __builtin_convertvector(rd - __builtin_convertvector(h, D4), F4));
    store(n, multiple);
}

// tanf of eight values, reduced as above: the library's kernel on the
// reduced value and its tail.
MURAVEL_LANES void tanLanes(const float* in, const float* head, const float* tail, const int32_t* n, float* out) {
    const F8 x = load<F8>(in);
    const I8 ix = bitsOf(x) & 0x7fffffff;
    const I8 unreduced = ix <= 0x3f490fda;
    const F8 zero = F8{};
    const F8 one = splat(1.0f);
    F8 y0 = pick(unreduced, x, load<F8>(head));
    F8 y1 = pick(unreduced, zero, load<F8>(tail));
    const I8 iy = pick(unreduced, I8{} + 1, 1 - ((load<I8>(n) & 1) << 1));
    const F8 iyf = __builtin_convertvector(iy, F8);

    const I8 khx = bitsOf(y0);
    const I8 kix = khx & 0x7fffffff;
    const I8 sign = 1 - ((khx >> 30) & 2);

    // Below 2^-13: the value, or minus its reciprocal.
    const F8 tiny = pick((kix | (iy + 1)) == 0, one / floatOf(kix), pick(iy == 1, y0, splat(-1.0f) / y0));

    // From 0.6744 on, tan(pi/4 - x) in place of tan(x).
    const I8 far = kix >= 0x3f2ca140;
    const F8 xs = pick(khx < 0, -y0, y0);
    const F8 ys = pick(khx < 0, -y1, y1);
    const F8 reflected = (fromBits(0x3f490fda) - xs) + (fromBits(0x33222168) - ys);
    const F8 nearQuarter =
        __builtin_convertvector(sign * iy, F8) * (one - __builtin_convertvector(2 * iy, F8) * reflected);
    const I8 nearQuarterLane = far & ((bitsOf(reflected) & 0x7fffffff) < 0x39000000);
    y0 = pick(far, reflected, y0);
    y1 = pick(far, zero, y1);

    const F8 z = y0 * y0;
    const F8 w = z * z;
    F8 r = fromBits(0x3e088889) +
           w * (fromBits(0x3cb327a4) +
                w * (fromBits(0x3b6b6916) +
                     w * (fromBits(0x3a1a26c8) + w * (fromBits(0x38a3f445) + w * fromBits(0xb79bae5f)))));
    const F8 v = z * (fromBits(0x3d5d0dd1) +
                      w * (fromBits(0x3c11371f) +
                           w * (fromBits(0x3abede48) +
                                w * (fromBits(0x398137b9) + w * (fromBits(0x3895c07a) + w * fromBits(0x37d95384))))));
    const F8 s = z * y0;
    r = y1 + z * (s * (r + v) + y1);
    r = r + fromBits(0x3eaaaaab) * s;
    const F8 sum = y0 + r;

    const F8 farResult = __builtin_convertvector(sign, F8) * (iyf - 2.0f * (y0 - (sum * sum / (sum + iyf) - r)));

    // -1 / sum to full accuracy, through halves of 12 bits.
    const F8 sumHead = floatOf(bitsOf(sum) & int32_t(0xfffff000));
    const F8 sumTail = r - (sumHead - y0);
    const F8 a = splat(-1.0f) / sum;
    const F8 aHead = floatOf(bitsOf(a) & int32_t(0xfffff000));
    const F8 aScale = one + aHead * sumHead;
    const F8 cotangent = aHead + a * (aScale + aHead * sumTail);

    F8 result = pick(iy == 1, sum, cotangent);
    result = pick(far, farResult, result);
    result = pick(nearQuarterLane, nearQuarter, result);
    result = pick(kix < 0x39000000, tiny, result);
    store(out, result);
}

#pragma GCC diagnostic pop

void atanVector(const float* in, float* out) {
    float value[kMathBlock];
    atanLanes(in, value);
    atanLanes(in + 8, value + 8);
    std::memcpy(out, value, sizeof value);
}

void tanVector(const float* in, float* out) {
    float given[kMathBlock], value[kMathBlock], head[kMathBlock], tail[kMathBlock];
    int32_t n[kMathBlock], elsewhere[kMathBlock];
    std::memcpy(given, in, sizeof given);
    // The library's own slow cases: infinities, NaNs, 120 and beyond.
    for (size_t i = 0; i < kMathBlock; i += 8) {
        const I8 bits = load<I8>(given + i);
        store(elsewhere + i, ((bits >> 20) & 0x7ff) >= 0x42f);
    }
    for (size_t i = 0; i < kMathBlock; i += 4) reduceQuarter(given + i, elsewhere + i, head + i, tail + i, n + i);
    for (size_t i = 0; i < kMathBlock; i += 8) tanLanes(given + i, head + i, tail + i, n + i, value + i);
    for (size_t i = 0; i < kMathBlock; ++i)
        if (elsewhere[i] != 0) value[i] = std::tan(given[i]);
    std::memcpy(out, value, sizeof value);
}

#pragma GCC pop_options

// Values at and beside every boundary between the two algorithms' branches,
// both signs, and a spread over the whole range of bit patterns.
bool vectorFormsAgree() {
    const uint32_t edges[] = {0x00000000, 0x00000001, 0x00800000, 0x30ffffff, 0x31000000, 0x38ffffff, 0x39000000,
                              0x3edfffff, 0x3ee00000, 0x3f2ca13f, 0x3f2ca140, 0x3f2fffff, 0x3f300000, 0x3f490fd8,
                              0x3f490fda, 0x3f490fdb, 0x3f97ffff, 0x3f980000, 0x3fc90fda, 0x3fc90fdb, 0x401bffff,
                              0x401c0000, 0x40490fdb, 0x42effffe, 0x42f00000, 0x4bffffff, 0x4c000000, 0x7f7fffff,
                              0x7f800000, 0x7fc00000, 0x7f800001};
    constexpr size_t kSpread = 2048;
    float x[kMathBlock], vector[kMathBlock], scalar[kMathBlock];
    size_t filled = 0;
    auto check = [&] {
        for (size_t i = filled; i < kMathBlock; ++i) x[i] = 0.0f;
        filled = 0;
        atanVector(x, vector);
        atanScalar(x, scalar);
        if (std::memcmp(vector, scalar, sizeof vector) != 0) return false;
        tanVector(x, vector);
        tanScalar(x, scalar);
        return std::memcmp(vector, scalar, sizeof vector) == 0;
    };
    auto add = [&](uint32_t bits) {
        std::memcpy(&x[filled++], &bits, sizeof(float));
        return filled < kMathBlock || check();
    };
    for (uint32_t edge : edges)
        for (int32_t d = -2; d <= 2; ++d)
            for (uint32_t signBit : {0u, 0x80000000u})
                if (!add((edge + uint32_t(d)) ^ signBit)) return false;
    for (uint32_t i = 0; i < kSpread; ++i)
        if (!add(i * 0x9e3779b9u)) return false;
    return check();
}

// The processor can run the vector forms, and the library is the one they
// were read from.
bool checkedMachine() {
    if (!__builtin_cpu_supports("avx2")) return false;
    const char* running = gnu_get_libc_version();
    for (const char* version : kCheckedLibraryVersions)
        if (std::strcmp(running, version) == 0) return true;
    return false;
}

bool vectorMathChecked() {
    static const bool checked = checkedMachine() && vectorFormsAgree();
    return checked;
}

} // namespace

bool vectorMathBuiltIn() { return __builtin_cpu_supports("avx2"); }
bool vectorMathInUse() { return vectorMathChecked(); }
void atanBlockVector(const float* x, float* out) {
    if (vectorMathBuiltIn())
        atanVector(x, out);
    else
        atanScalar(x, out);
}
void tanBlockVector(const float* x, float* out) {
    if (vectorMathBuiltIn())
        tanVector(x, out);
    else
        tanScalar(x, out);
}

void atanBlock(const float* x, float* out) {
    if (vectorMathChecked())
        atanVector(x, out);
    else
        atanScalar(x, out);
}

void tanBlock(const float* x, float* out) {
    if (vectorMathChecked())
        tanVector(x, out);
    else
        tanScalar(x, out);
}

#else

bool vectorMathBuiltIn() { return false; }
bool vectorMathInUse() { return false; }
void atanBlockVector(const float* x, float* out) { atanScalar(x, out); }
void tanBlockVector(const float* x, float* out) { tanScalar(x, out); }
void atanBlock(const float* x, float* out) { atanScalar(x, out); }
void tanBlock(const float* x, float* out) { tanScalar(x, out); }

#endif

} // namespace muravel::model
