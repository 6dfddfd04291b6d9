#include "model/BlockMath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "model/VectorLanes.h"

#if MURAVEL_VECTOR_LANES && defined(__GLIBC__) && !defined(__FAST_MATH__) && FLT_EVAL_METHOD == 0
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

void sinCosScalar(const float* x, float* sine, float* cosine) {
    float given[kMathBlock];
    std::memcpy(given, x, sizeof given);
    for (size_t i = 0; i < kMathBlock; ++i) {
        sine[i] = std::sin(given[i]);
        cosine[i] = std::cos(given[i]);
    }
}

void sinCosSignsScalar(const float* x, int32_t* sineBelowZero, int32_t* cosineBelowZero) {
    for (size_t i = 0; i < kMathBlock; ++i) {
        sineBelowZero[i] = std::sin(x[i]) < 0.0f ? -1 : 0;
        cosineBelowZero[i] = std::cos(x[i]) < 0.0f ? -1 : 0;
    }
}

void logScalar(const float* x, float* out) {
    for (size_t i = 0; i < kMathBlock; ++i) out[i] = std::log(x[i]);
}

} // namespace

#if MURAVEL_VECTOR_MATH

namespace {

// The library whose algorithms these are; another version may compute the
// functions differently, so it gets the library calls.
constexpr const char* kCheckedLibraryVersions[] = {"2.36"};

// The vector forms need AVX2: eight floats to a register, four doubles. A
// processor without it gets the library calls.
#pragma GCC push_options
#pragma GCC target("avx2")

using namespace lanes;

// The helpers below take and give whole registers; they are always inlined,
// so no call ever passes one and the warning about the calling convention
// for such arguments does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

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
MURAVEL_LANES void reduceQuarter(const F4& x, const I4& elsewhere, F4& head, F4& tail, I4& n) {
    const F4 xs = (F4)((I4)x & ~elsewhere);
    const D4 xd = __builtin_convertvector(xs, D4);
    const D4 scaled = xd * 0x1.45f306dc9c883p+23;
    n = (__builtin_convertvector(scaled, I4) + 0x800000) >> 24;
    const D4 rd = xd - __builtin_convertvector(n, D4) * 0x1.921fb54442d18p+0;
    head = __builtin_convertvector(rd, F4);
    tail = __builtin_convertvector(rd - __builtin_convertvector(head, D4), F4);
}

MURAVEL_LANES F4 lowHalf(const F8& v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
MURAVEL_LANES F4 highHalf(const F8& v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
MURAVEL_LANES I4 lowHalf(const I8& v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
MURAVEL_LANES I4 highHalf(const I8& v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
MURAVEL_LANES F8 joined(const F4& low, const F4& high) { return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7); }
MURAVEL_LANES I8 joined(const I4& low, const I4& high) { return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7); }
MURAVEL_LANES bool anyLane(const I8& mask) { return __builtin_ia32_movmskps256((F8)mask) != 0; }

// tanf of eight values, reduced as above: the library's kernel on the
// reduced value and its tail.
MURAVEL_LANES F8 tanLanes(const F8& x, const F8& head, const F8& tail, const I8& n) {
    const I8 ix = bitsOf(x) & 0x7fffffff;
    const I8 unreduced = ix <= 0x3f490fda;
    const F8 zero = F8{};
    const F8 one = splat(1.0f);
    F8 y0 = pick(unreduced, x, head);
    F8 y1 = pick(unreduced, zero, tail);
    const I8 iy = pick(unreduced, I8{} + 1, 1 - ((n & 1) << 1));
    const F8 iyf = __builtin_convertvector(iy, F8);

    const I8 khx = bitsOf(y0);
    const I8 kix = khx & 0x7fffffff;
    const I8 sign = 1 - ((khx >> 30) & 2);

    // Below 2^-13: the value, or minus its reciprocal. Rare, so its two
    // divisions are made only when some lane needs them.
    const I8 tinyLane = kix < 0x39000000;
    const F8 tiny = anyLane(tinyLane)
                        ? pick((kix | (iy + 1)) == 0, one / floatOf(kix), pick(iy == 1, y0, splat(-1.0f) / y0))
                        : F8{};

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
    result = pick(tinyLane, tiny, result);
    return result;
}

#pragma GCC diagnostic pop

// The registers of eight lanes a block fills.
constexpr size_t kRegisters = kMathBlock / 8;
static_assert(kMathBlock % 8 == 0);

// Every input is read before any result is written: the input may be one of
// the outputs.
MURAVEL_LANES void loadBlock(const float* in, F8* given) {
    for (size_t h = 0; h < kRegisters; ++h) given[h] = load<F8>(in + 8 * h);
}
template <class V>
MURAVEL_LANES void storeBlock(float* out, const V* value) {
    for (size_t h = 0; h < kRegisters; ++h) store(out + 8 * h, value[h]);
}

void atanVector(const float* in, float* out) {
    float value[kMathBlock];
    for (size_t h = 0; h < kRegisters; ++h) atanLanes(in + 8 * h, value + 8 * h);
    std::memcpy(out, value, sizeof value);
}

void tanVector(const float* in, float* out) {
    F8 given[kRegisters], value[kRegisters];
    loadBlock(in, given);
    bool slow = false;
    for (size_t h = 0; h < kRegisters; ++h) {
        // The library's own slow cases: infinities, NaNs, 120 and beyond.
        const I8 elsewhere = ((bitsOf(given[h]) >> 20) & 0x7ff) >= 0x42f;
        slow |= anyLane(elsewhere);
        F4 head[2], tail[2];
        I4 n[2];
        reduceQuarter(lowHalf(given[h]), lowHalf(elsewhere), head[0], tail[0], n[0]);
        reduceQuarter(highHalf(given[h]), highHalf(elsewhere), head[1], tail[1], n[1]);
        value[h] = tanLanes(given[h], joined(head[0], head[1]), joined(tail[0], tail[1]), joined(n[0], n[1]));
    }
    storeBlock(out, value);
    if (!slow) return;
    float x[kMathBlock];
    storeBlock(x, given);
    for (size_t i = 0; i < kMathBlock; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        if (((bits >> 20) & 0x7ff) >= 0x42f) out[i] = std::tan(x[i]);
    }
}

#pragma GCC pop_options

// The sine and cosine are the library's build for processors with fused
// multiply-adds: double precision throughout, every product-and-sum of its
// polynomials one fused operation.
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

MURAVEL_LANES D4 fused(const D4& a, const D4& b, const D4& c) { return __builtin_ia32_vfmaddpd256(a, b, c); }
MURAVEL_LANES D4 pick(const L4& mask, const D4& yes, const D4& no) {
    return (D4)((mask & (L4)yes) | (~mask & (L4)no));
}
MURAVEL_LANES D4 doubleOf(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return D4{} + v;
}

// The lanes below 120 in magnitude, NaNs not among them: the rest go to the
// library's slow path.
MURAVEL_LANES D4 magnitudeOf(const D4& x) { return (D4)((L4)x & 0x7fffffffffffffff); }
MURAVEL_LANES L4 withinReach(const D4& magnitude) { return magnitude < 120.0; }
MURAVEL_LANES bool anyLane(const L4& mask) { return __builtin_ia32_movmskpd256((D4)mask) != 0; }

// sinf and cosf of four values below 120 in magnitude, in double precision
// throughout. Below 0.75 the value goes in as it stands; from there it is
// reduced by the nearest multiple n of pi/2 in one fused step, n worked out
// as the library works it out (its quarter-turn count, truncated, shifted by
// 24 bits), and the quadrant n picks the sign of the reduced value, the sign
// of the cosine polynomial and which polynomial is the sine. Below 0x1.ep-13
// the sine is the value itself and the cosine 1. Says whether any lane is
// 120 or more, infinite or NaN: those lanes come out undefined, for the
// library call.
MURAVEL_LANES L4 sinCosLanes(const F4& in, F4& sine, F4& cosine) {
    const D4 given = __builtin_convertvector(in, D4);
    const D4 magnitude = magnitudeOf(given);
    const L4 within = withinReach(magnitude);
    const L4 unreduced = magnitude < 0.75;
    const L4 tiny = magnitude < 0x1.ep-13;
    const D4 x = pick(within, given, D4{});

    const D4 truncated = __builtin_ia32_roundpd256(x * doubleOf(0x41645f306dc9c883), 0x0b);
    const D4 n = pick(unreduced, D4{}, __builtin_ia32_roundpd256((truncated + 0x1p23) * 0x1p-24, 0x09));
    const D4 reduced = pick(unreduced, x, fused(-n, doubleOf(0x3ff921fb54442d18), x));
    // n's lowest bits, read from the mantissa of n + 1.5 * 2^52.
    const L4 bits = (L4)(n + 0x1.8p52);
    const L4 quadrant = bits & 3;
    const D4 xs = pick((quadrant == 1) | (quadrant == 2), -reduced, reduced);

    const D4 x2 = reduced * reduced;
    const D4 x3 = x2 * xs;
    const D4 x4 = x2 * x2;
    const D4 x5 = x2 * x3;
    const D4 x6 = x2 * x4;
    const D4 s = fused(fused(x2, doubleOf(0xbf2994eb3774cf24), doubleOf(0x3f81107605230bc4)), x5,
                       fused(x3, doubleOf(0xbfc555545995a603), xs));
    D4 c = fused(fused(x2, doubleOf(0x3ef99343027bf8c3), doubleOf(0xbf56c087e89a359d)), x6,
                 fused(x4, doubleOf(0x3fa55553e1068f19),
                       fused(x2, doubleOf(0xbfdffffffd0c621c), doubleOf(0x3ff0000000000000))));
    c = pick((bits & 2) != 0, -c, c);

    const L4 odd = (bits & 1) != 0;
    sine = __builtin_convertvector(pick(tiny, x, pick(odd, c, s)), F4);
    cosine = __builtin_convertvector(pick(tiny, D4{} + 1.0, pick(odd, s, c)), F4);
    return ~within;
}

// The quarter turn floor(x * 2/pi) each of four values lies in, counted from
// 0, in double precision: below 120 in magnitude its quadrant gives the signs
// of sinf and cosf.
MURAVEL_LANES I4 quarterTurns(const F4& in) {
    const D4 x = __builtin_convertvector(in, D4);
    return __builtin_convertvector(__builtin_ia32_roundpd256(x * doubleOf(0x3fe45f306dc9c883), 0x09), I4);
}

// logf's table: 1/c and log(c) for 16 subintervals of [0.7, 1.4).
alignas(32) constexpr uint64_t kLogTable[16][2] = {
    {0x3ff661ec79f8f3be, 0xbfd57bf7808caade}, {0x3ff571ed4aaf883d, 0xbfd2bef0a7c06ddb},
    {0x3ff49539f0f010b0, 0xbfd01eae7f513a67}, {0x3ff3c995b0b80385, 0xbfcb31d8a68224e9},
    {0x3ff30d190c8864a5, 0xbfc6574f0ac07758}, {0x3ff25e227b0b8ea0, 0xbfc1aa2bc79c8100},
    {0x3ff1bb4a4a1a343f, 0xbfba4e76ce8c0e5e}, {0x3ff12358f08ae5ba, 0xbfb1973c5a611ccc},
    {0x3ff0953f419900a7, 0xbfa252f438e10c1e}, {0x3ff0000000000000, 0x0000000000000000},
    {0x3fee608cfd9a47ac, 0x3faaa5aa5df25984}, {0x3feca4b31f026aa0, 0x3fbc5e53aa362eb4},
    {0x3feb2036576afce6, 0x3fc526e57720db08}, {0x3fe9c2d163a1aa2d, 0x3fcbc2860d224770},
    {0x3fe886e6037841ed, 0x3fd1058bc8a07ee1}, {0x3fe767dcf5534862, 0x3fd4043057b6ee09},
};

// logf of four positive normal values: x = 2^k z with z near 1, z picked
// into one of 16 subintervals by its leading mantissa bits, then log(z / c)
// by a cubic in double precision, plus log(c) + k ln 2. Gives the lanes the
// library takes elsewhere (1 exactly, zero, subnormals, negatives,
// infinities and NaNs): those come out undefined, for the library call.
MURAVEL_LANES I4 logLanes(const F4& in, F4& out) {
    // The bit arithmetic wraps as the library's unsigned arithmetic does.
    const I4 ix = (I4)in;
    const U4 tmp = (U4)ix - 0x3f330000u;
    const I4 index = (I4)(((tmp >> 19) & 15u) * 2u);
    const I4 k = (I4)tmp >> 23;
    const I4 iz = (I4)((U4)ix - (tmp & 0xff800000u));
    const auto* table = reinterpret_cast<const double*>(kLogTable);
    const D4 inverse = (D4)__builtin_ia32_gathersiv4df(D4{}, table, index, (D4)(L4{} - 1), 8);
    const D4 logC = (D4)__builtin_ia32_gathersiv4df(D4{}, table + 1, index, (D4)(L4{} - 1), 8);
    const D4 y0 = fused(__builtin_convertvector(k, D4), doubleOf(0x3fe62e42fefa39ef), logC);
    const D4 r = fused(__builtin_convertvector((F4)iz, D4), inverse, D4{} - 1.0);
    D4 y = fused(r, doubleOf(0x3fd5575b0be00b6a), doubleOf(0xbfdffffef20a4123));
    const D4 r2 = r * r;
    const D4 t = r + y0;
    y = fused(r2, doubleOf(0xbfd00ea348b88334), y);
    out = __builtin_convertvector(fused(r2, y, t), F4);
    return (ix < 0x00800000) | (ix > 0x7f7fffff) | (ix == 0x3f800000);
}

// The library's own slow cases: infinities, NaNs, 120 and beyond.
bool outOfReach(float x) { return !(std::fabs(x) < 120.0f); }

void sinCosVector(const float* in, float* sine, float* cosine) {
    F8 given[kRegisters], s[kRegisters], c[kRegisters];
    loadBlock(in, given);
    L4 elsewhere = L4{};
    for (size_t h = 0; h < kRegisters; ++h) {
        F4 low[2], high[2];
        elsewhere |= sinCosLanes(lowHalf(given[h]), low[0], low[1]);
        elsewhere |= sinCosLanes(highHalf(given[h]), high[0], high[1]);
        s[h] = joined(low[0], high[0]);
        c[h] = joined(low[1], high[1]);
    }
    storeBlock(sine, s);
    storeBlock(cosine, c);
    if (!anyLane(elsewhere)) return;
    float x[kMathBlock];
    storeBlock(x, given);
    for (size_t i = 0; i < kMathBlock; ++i) {
        if (!outOfReach(x[i])) continue;
        sine[i] = std::sin(x[i]);
        cosine[i] = std::cos(x[i]);
    }
}

void sinCosSignsVector(const float* in, int32_t* sineBelowZero, int32_t* cosineBelowZero) {
    F8 given[kRegisters];
    I8 s[kRegisters], c[kRegisters];
    loadBlock(in, given);
    I8 elsewhere = I8{};
    for (size_t h = 0; h < kRegisters; ++h) {
        // The library's own slow cases are counted from 0 here.
        const I8 out = ~(floatOf(bitsOf(given[h]) & 0x7fffffff) < 120.0f);
        elsewhere |= out;
        const F8 x = floatOf(bitsOf(given[h]) & ~out);
        const I8 quarter = joined(quarterTurns(lowHalf(x)), quarterTurns(highHalf(x))) & 3;
        s[h] = quarter >= 2;
        c[h] = (quarter == 1) | (quarter == 2);
    }
    for (size_t h = 0; h < kRegisters; ++h) {
        store(sineBelowZero + 8 * h, s[h]);
        store(cosineBelowZero + 8 * h, c[h]);
    }
    if (!anyLane(elsewhere)) return;
    float x[kMathBlock];
    storeBlock(x, given);
    for (size_t i = 0; i < kMathBlock; ++i) {
        if (!outOfReach(x[i])) continue;
        sineBelowZero[i] = std::sin(x[i]) < 0.0f ? -1 : 0;
        cosineBelowZero[i] = std::cos(x[i]) < 0.0f ? -1 : 0;
    }
}

void logVector(const float* in, float* out) {
    F8 given[kRegisters], value[kRegisters];
    loadBlock(in, given);
    I4 elsewhere = I4{};
    for (size_t h = 0; h < kRegisters; ++h) {
        F4 low, high;
        elsewhere |= logLanes(lowHalf(given[h]), low);
        elsewhere |= logLanes(highHalf(given[h]), high);
        value[h] = joined(low, high);
    }
    storeBlock(out, value);
    if (__builtin_ia32_movmskps((F4)elsewhere) == 0) return;
    float x[kMathBlock];
    storeBlock(x, given);
    for (size_t i = 0; i < kMathBlock; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        if (bits < 0x00800000 || bits > 0x7f7fffff || bits == 0x3f800000) out[i] = std::log(x[i]);
    }
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

// Values at and beside every boundary between the algorithms' branches,
// both signs, and a spread over the whole range of bit patterns.
bool vectorFormsAgree() {
    const uint32_t edges[] = {0x00000000, 0x00000001, 0x00800000, 0x30ffffff, 0x31000000, 0x38ffffff, 0x39000000,
                              0x396fffff, 0x39700000, 0x3edfffff, 0x3ee00000, 0x3f2ca13f, 0x3f2ca140, 0x3f2fffff, 0x3f300000, 0x3f490fd8,
                              0x3f490fda, 0x3f490fdb, 0x3f3fffff, 0x3f400000, 0x3f97ffff, 0x3f980000, 0x3fc90fda, 0x3fc90fdb, 0x401bffff,
                              0x401c0000, 0x40490fdb, 0x42effffe, 0x42f00000, 0x4bffffff, 0x4c000000, 0x7f7fffff,
                              0x7f800000, 0x7fc00000, 0x7f800001, 0x007fffff, 0x00800000, 0x3f330000, 0x3f7fffff,
                              0x3f800000, 0x3f800001, 0x7f7fffff};
    constexpr size_t kSpread = 2048;
    float x[kMathBlock], vector[kMathBlock], scalar[kMathBlock], vector2[kMathBlock], scalar2[kMathBlock];
    size_t filled = 0;
    auto check = [&] {
        for (size_t i = filled; i < kMathBlock; ++i) x[i] = 0.0f;
        filled = 0;
        atanVector(x, vector);
        atanScalar(x, scalar);
        if (std::memcmp(vector, scalar, sizeof vector) != 0) return false;
        tanVector(x, vector);
        tanScalar(x, scalar);
        if (std::memcmp(vector, scalar, sizeof vector) != 0) return false;
        sinCosVector(x, vector, vector2);
        sinCosScalar(x, scalar, scalar2);
        if (std::memcmp(vector, scalar, sizeof vector) != 0 || std::memcmp(vector2, scalar2, sizeof vector2) != 0)
            return false;
        int32_t signs[4][kMathBlock];
        sinCosSignsVector(x, signs[0], signs[1]);
        sinCosSignsScalar(x, signs[2], signs[3]);
        if (std::memcmp(signs[0], signs[2], sizeof signs[0]) != 0 || std::memcmp(signs[1], signs[3], sizeof signs[1]) != 0)
            return false;
        logVector(x, vector);
        logScalar(x, scalar);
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
    if (!vectorMathBuiltIn()) return false;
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

bool vectorMathBuiltIn() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

#else

namespace {

// Without the vector forms, their names call the library.
bool vectorMathChecked() { return false; }
constexpr auto atanVector = atanScalar;
constexpr auto tanVector = tanScalar;
constexpr auto sinCosVector = sinCosScalar;
constexpr auto sinCosSignsVector = sinCosSignsScalar;
constexpr auto logVector = logScalar;

} // namespace

bool vectorMathBuiltIn() { return false; }

#endif

namespace {

// The vector form where it is to be used, else the library's values.
template <class... Values>
void either(bool vector, void (*vectorForm)(Values...), void (*scalarForm)(Values...), Values... values) {
    if (vector)
        vectorForm(values...);
    else
        scalarForm(values...);
}

} // namespace

bool vectorMathInUse() { return vectorMathChecked(); }

void atanBlock(const float* x, float* out) { either(vectorMathChecked(), atanVector, atanScalar, x, out); }
void tanBlock(const float* x, float* out) { either(vectorMathChecked(), tanVector, tanScalar, x, out); }
void sinCosBlock(const float* x, float* sine, float* cosine) {
    either(vectorMathChecked(), sinCosVector, sinCosScalar, x, sine, cosine);
}
void sinCosSignsBlock(const float* x, int32_t* sineBelowZero, int32_t* cosineBelowZero) {
    either(vectorMathChecked(), sinCosSignsVector, sinCosSignsScalar, x, sineBelowZero, cosineBelowZero);
}
void logBlock(const float* x, float* out) { either(vectorMathChecked(), logVector, logScalar, x, out); }

void atanBlockVector(const float* x, float* out) { either(vectorMathBuiltIn(), atanVector, atanScalar, x, out); }
void tanBlockVector(const float* x, float* out) { either(vectorMathBuiltIn(), tanVector, tanScalar, x, out); }
void sinCosBlockVector(const float* x, float* sine, float* cosine) {
    either(vectorMathBuiltIn(), sinCosVector, sinCosScalar, x, sine, cosine);
}
void sinCosSignsBlockVector(const float* x, int32_t* sineBelowZero, int32_t* cosineBelowZero) {
    either(vectorMathBuiltIn(), sinCosSignsVector, sinCosSignsScalar, x, sineBelowZero, cosineBelowZero);
}
void logBlockVector(const float* x, float* out) { either(vectorMathBuiltIn(), logVector, logScalar, x, out); }

} // namespace muravel::model
