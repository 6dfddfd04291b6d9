#include "model/Response.h"

#include <algorithm>

#include "model/BlockMath.h"

namespace muravel::model {

namespace {

float gainOfLevel(float levelDb) { return std::pow(10.0f, levelDb / 20.0f); }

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

// The same values 16 at a time (BlockMath), for searches. Lanes whose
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

void addPathToBlock(size_t count, PolarSum* sums, const float* termGain, const float* termPhase, bool phaseNeeded) {
    addPathToSums<BlockCalls>(count, sums, termGain, termPhase, phaseNeeded);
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
                termPhase[j] = path.pathDifference * twoPi * frequency[done + j] / speedOfSound;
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
