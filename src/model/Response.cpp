#include "model/Response.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "model/BlockMath.h"
#include "model/VectorLanes.h"

namespace muravel::model {

namespace {

float gainOfLevel(float level_db) { return std::pow(10.0f, level_db / 20.0f); }

float hardGain() {
    static const float gain = gainOfLevel(referenceLevel);
    return gain;
}

} // namespace

TermGains termGainsAt(float f) {
    return {hardGain(), gainOfLevel(referenceLevel - f / carpetDivisor),
            gainOfLevel(referenceLevel - f / drapeDivisor)};
}

namespace {

// The arctangents and tangents of a stage, value by value from the library:
// the curve display's way.
struct LibraryCalls {
    static void atan(size_t n, const bool* unused, float* x) {
        for (size_t j = 0; j < n; ++j)
            if (!unused[j]) x[j] = std::atan(x[j]);
    }
    static void tan(size_t n, const bool* unused, float* x) {
        for (size_t j = 0; j < n; ++j)
            if (!unused[j]) x[j] = std::tan(x[j]);
    }
};

// The same values a block at a time (BlockMath), for searches. Lanes whose
// result is not read (beyond n, or marked unused) are given 0, so every
// lane computes something defined.
struct BlockCalls {
    static void atan(size_t n, const bool* unused, float* x) {
        float block[kMathBlock];
        prepare(n, unused, x, block);
        atanBlock(block, block);
        std::copy(block, block + n, x);
    }
    static void tan(size_t n, const bool* unused, float* x) {
        float block[kMathBlock];
        prepare(n, unused, x, block);
        tanBlock(block, block);
        std::copy(block, block + n, x);
    }
    static void prepare(size_t n, const bool* unused, const float* x, float* block) {
        for (size_t j = 0; j < kMathBlock; ++j) block[j] = j < n && !unused[j] ? x[j] : 0.0f;
    }
};
static_assert(kMathBlock == kResponseBlock);

// Adds one wave to each of n sums (n at most kResponseBlock). The steps run
// stage by stage across the sums: each library call is independent of the
// one before it, so the processor overlaps them, and every sum still sees
// exactly the operations of adding its wave alone.
template <class Calls>
void addPathToSums(size_t n, PolarSum* sums, const float* termGain, const float* termPhase, bool phaseNeeded) {
    float offset[kResponseBlock], cosOffset[kResponseBlock], sinOffset[kResponseBlock];
    float phase[kResponseBlock];
    bool skip[kResponseBlock], nearZero[kResponseBlock], negative[kResponseBlock];

    for (size_t j = 0; j < n; ++j) {
        // A wave at phase 0 joining an empty sum (the direct sound) leaves
        // exactly its own magnitude at phase 0: every step reduces to that,
        // so its trigonometry is skipped.
        skip[j] = termPhase[j] == 0.0f && sums[j].magnitude == 0.0f && sums[j].phase == 0.0f &&
                  termGain[j] >= nearZeroBound;
        offset[j] = termPhase[j] - sums[j].phase;
    }
    for (size_t j = 0; j < n; ++j) {
        if (skip[j]) continue;
        cosOffset[j] = std::cos(offset[j]);
        if (phaseNeeded) sinOffset[j] = std::sin(offset[j]);
    }
    if (phaseNeeded) {
        // In the frame of the old sum, a is the new sum's part in phase with it.
        for (size_t j = 0; j < n; ++j) {
            if (skip[j]) continue;
            const float a = sums[j].magnitude + termGain[j] * cosOffset[j];
            nearZero[j] = a > -nearZeroBound && a < nearZeroBound;
            negative[j] = a < 0.0f;
            phase[j] = nearZero[j] ? 0.0f : sinOffset[j] / a * termGain[j];
        }
        bool noArctangent[kResponseBlock];
        float arctangent[kResponseBlock];
        for (size_t j = 0; j < n; ++j) {
            noArctangent[j] = skip[j] || nearZero[j];
            arctangent[j] = noArctangent[j] ? 0.0f : phase[j];
        }
        Calls::atan(n, noArctangent, arctangent);
        for (size_t j = 0; j < n; ++j) {
            if (skip[j]) continue;
            const float p0 = sums[j].phase;
            if (nearZero[j]) {
                phase[j] = sinOffset[j] > 0.0f ? p0 + halfPi : p0 - halfPi;
            } else {
                phase[j] = p0 + arctangent[j];
                if (negative[j]) phase[j] = phase[j] + pi;
            }
        }
    }
    for (size_t j = 0; j < n; ++j) {
        PolarSum& sum = sums[j];
        const float g = termGain[j];
        if (skip[j]) {
            sum.magnitude = std::sqrt(g * g);
        } else {
            // The law of cosines, the squares as plain products.
            const float m = sum.magnitude;
            const float s = (m * m + g * g) + (((cosOffset[j] * 2.0f) * m) * g);
            sum.magnitude = s < 0.0f ? 0.0f : std::sqrt(s);
        }
        // A partial sum that all but cancels goes on from magnitude 1.
        if (sum.magnitude < 1.0f) sum.magnitude = 1.0f;
    }
    if (!phaseNeeded) return;
    // Back into range through the tangent, then onto the half circle the
    // cosine and sine say the phase belongs to.
    float q[kResponseBlock];
    for (size_t j = 0; j < n; ++j) q[j] = skip[j] ? 0.0f : phase[j];
    Calls::tan(n, skip, q);
    Calls::atan(n, skip, q);
    for (size_t j = 0; j < n; ++j) {
        if (skip[j]) {
            sums[j].phase = 0.0f;
            continue;
        }
        if (std::cos(phase[j]) < 0.0f) q[j] = std::sin(phase[j]) < 0.0f ? q[j] - pi : q[j] + pi;
        sums[j].phase = q[j];
    }
}

} // namespace

void addPathToSum(PolarSum& sum, float termGain, float termPhase, bool phaseNeeded) {
    addPathToSums<LibraryCalls>(1, &sum, &termGain, &termPhase, phaseNeeded);
}

#if MURAVEL_VECTOR_LANES
namespace {

#pragma GCC push_options
#pragma GCC target("avx2")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

using namespace lanes;

MURAVEL_LANES F8 squareRoot(const F8& v) { return __builtin_ia32_sqrtps256(v); }

// addPathToSums for the lanes of a block in AVX2 registers of eight: the
// same single-precision operations in the same order for each sum, the
// branches taken by selection, the library's functions a block at a time from
// BlockMath. Nothing is gathered or scattered: the block keeps magnitudes
// and phases apart.
void addPathToLanes(PolarBlock& sums, const float* termGain, const float* termPhase, bool phaseNeeded) {
    constexpr size_t B = kResponseBlock;
    alignas(32) float offset[B], cosOffset[B], sinOffset[B], phase[B], q[B];
    alignas(32) int32_t skipLane[B], sineBelowZero[B], cosineBelowZero[B];
    for (size_t h = 0; h < B; h += 8) {
        const F8 vm = load8(sums.magnitude + h), vp = load8(sums.phase + h), vg = load8(termGain + h),
                 vt = load8(termPhase + h);
        // A wave at phase 0 joining an empty sum (the direct sound) leaves
        // exactly its own magnitude at phase 0.
        store(skipLane + h, (vt == 0.0f) & (vm == 0.0f) & (vp == 0.0f) & (vg >= nearZeroBound));
        store(offset + h, vt - vp);
    }
    sinCosBlock(offset, sinOffset, cosOffset);

    if (phaseNeeded) {
        alignas(32) float arctangent[B];
        alignas(32) int32_t nearZeroLane[B], negativeLane[B];
        for (size_t h = 0; h < B; h += 8) {
            const I8 vskip = load8(skipLane + h);
            const F8 vm = load8(sums.magnitude + h), vg = load8(termGain + h);
            const F8 vc = pick(vskip, F8{}, load8(cosOffset + h)), vs = pick(vskip, F8{}, load8(sinOffset + h));
            store(cosOffset + h, vc);
            store(sinOffset + h, vs);
            // In the frame of the old sum, a is the new sum's part in phase with it.
            const F8 a = vm + vg * vc;
            const I8 nearZero = (a > -nearZeroBound) & (a < nearZeroBound);
            store(nearZeroLane + h, nearZero);
            store(negativeLane + h, a < 0.0f);
            store(arctangent + h, pick(vskip | nearZero, F8{}, vs / a * vg));
        }
        atanBlock(arctangent, arctangent);
        for (size_t h = 0; h < B; h += 8) {
            const F8 vp = load8(sums.phase + h), vs = load8(sinOffset + h);
            const F8 quarter = pick(vs > 0.0f, vp + halfPi, vp - halfPi);
            const F8 turned = vp + load8(arctangent + h);
            const F8 across = pick(load8(negativeLane + h), turned + pi, turned);
            store(phase + h, pick(load8(nearZeroLane + h), quarter, across));
        }
    } else {
        for (size_t h = 0; h < B; h += 8) store(cosOffset + h, pick(load8(skipLane + h), F8{}, load8(cosOffset + h)));
    }

    for (size_t h = 0; h < B; h += 8) {
        const I8 vskip = load8(skipLane + h);
        const F8 vm = load8(sums.magnitude + h), vg = load8(termGain + h), vc = load8(cosOffset + h);
        // The law of cosines, the squares as plain products.
        const F8 alone = squareRoot(vg * vg);
        const F8 s = (vm * vm + vg * vg) + (((vc * 2.0f) * vm) * vg);
        const F8 joined = pick(s < 0.0f, F8{}, squareRoot(pick(s < 0.0f, F8{}, s)));
        F8 magnitude = pick(vskip, alone, joined);
        // A partial sum that all but cancels goes on from magnitude 1.
        magnitude = pick(magnitude < 1.0f, F8{} + 1.0f, magnitude);
        store(sums.magnitude + h, magnitude);
    }
    if (!phaseNeeded) return;

    // Back into range through the tangent, then onto the half circle the
    // cosine and sine say the phase belongs to.
    for (size_t h = 0; h < B; h += 8) store(q + h, pick(load8(skipLane + h), F8{}, load8(phase + h)));
    sinCosSignsBlock(q, sineBelowZero, cosineBelowZero);
    tanBlock(q, q);
    atanBlock(q, q);
    for (size_t h = 0; h < B; h += 8) {
        const F8 vq = load8(q + h);
        const F8 turned = pick(load8(cosineBelowZero + h), pick(load8(sineBelowZero + h), vq - pi, vq + pi), vq);
        store(sums.phase + h, pick(load8(skipLane + h), F8{}, turned));
    }
}

void levelsOfLanes(const PolarBlock& sums, float* level_db) {
    alignas(32) float logarithm[kResponseBlock];
    logBlock(sums.magnitude, logarithm);
    for (size_t h = 0; h < kResponseBlock; h += 8) store(level_db + h, 20.0f * load8(logarithm + h) / ln10 + levelOffset);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

} // namespace
#endif

void addPathToPolarBlock(PolarBlock& sums, const float* termGain, const float* termPhase, bool phaseNeeded) {
#if MURAVEL_VECTOR_LANES
    if (vectorMathInUse()) {
        addPathToLanes(sums, termGain, termPhase, phaseNeeded);
        return;
    }
#endif
    PolarSum lanes[kResponseBlock];
    for (size_t j = 0; j < kResponseBlock; ++j) lanes[j] = {sums.magnitude[j], sums.phase[j]};
    addPathToSums<BlockCalls>(kResponseBlock, lanes, termGain, termPhase, phaseNeeded);
    for (size_t j = 0; j < kResponseBlock; ++j) {
        sums.magnitude[j] = lanes[j].magnitude;
        sums.phase[j] = lanes[j].phase;
    }
}

void levelsOfPolarBlock(const PolarBlock& sums, float* level_db) {
#if MURAVEL_VECTOR_LANES
    if (vectorMathInUse()) {
        levelsOfLanes(sums, level_db);
        return;
    }
#endif
    for (size_t j = 0; j < kResponseBlock; ++j) level_db[j] = levelOf_db(sums.magnitude[j]);
}

void responseBlock(const PathTable& table, size_t count, const float* frequency, const TermGains* gains,
                   float* sumMagnitude) {
    const int terms = std::clamp<int>(table.termCount, 0, kPathSlotCount);
    PolarSum sums[kResponseBlock];
    float termGain[kResponseBlock], termPhase[kResponseBlock];
    for (size_t done = 0; done < count; done += kResponseBlock) {
        const size_t lanes = std::min(kResponseBlock, count - done);
        for (size_t j = 0; j < lanes; ++j) sums[j] = PolarSum{};
        for (int i = 0; i < terms; ++i) {
            const PathEntry& path = table.slots[size_t(i)];
            for (size_t j = 0; j < lanes; ++j) {
                termGain[j] = gains[done + j].of(path.surface);
                termPhase[j] = path.pathDifference * twoPi * frequency[done + j] / speedOfSound_ips;
            }
            // The last path's phase is never read, so it is not worked out.
            addPathToSums<LibraryCalls>(lanes, sums, termGain, termPhase, i + 1 < terms);
        }
        // Nothing summed leaves the floor of the magnitude.
        for (size_t j = 0; j < lanes; ++j) sumMagnitude[done + j] = terms == 0 ? 1.0f : sums[j].magnitude;
    }
}

float responseAt(float f, const PathTable& table) { return responseAt(f, table, termGainsAt(f)); }

float responseAt(float f, const PathTable& table, const TermGains& gains) {
    float magnitude = 0.0f;
    responseBlock(table, 1, &f, &gains, &magnitude);
    return magnitude;
}

} // namespace muravel::model
