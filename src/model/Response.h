#pragma once
#include <cmath>
#include <cstddef>

#include "model/PathTable.h"

namespace muravel::model {

// The constants of the response, with exactly these single-precision values
// (6.28318, 1.570795, 3.14159 and 2.3026 included): the curve is defined by
// them, not by the numbers they approximate.
inline constexpr float referenceLevel = 90.0f;  // dB given to every path before absorption
inline constexpr float startFrequency = 21.0f;  // Hz
inline constexpr float stopFrequency = 700.0f;  // the sweep ends when the next frequency reaches it
inline constexpr float speedOfSound_ips = 13500.0f; // inches per second
inline constexpr float carpetDivisor = 66.0f;   // a carpet absorbs f / 66 dB at f Hz
inline constexpr float drapeDivisor = 132.0f;   // a drape absorbs f / 132 dB at f Hz
inline constexpr float levelOffset = -30.0f;
inline constexpr float nearZeroBound = 1E-10f;
inline constexpr float twoPi = 6.28318f;
inline constexpr float halfPi = 1.570795f;
inline constexpr float pi = 3.14159f;
inline constexpr float ln10 = 2.3026f;

// The amplitude of a path at one frequency for each surface treatment.
struct TermGains {
    float hard = 0.0f;
    float carpeted = 0.0f;
    float draped = 0.0f;

    float of(SurfaceTreatment surface) const {
        switch (surface) {
        case SurfaceTreatment::Carpeted: return carpeted;
        case SurfaceTreatment::Draped: return draped;
        case SurfaceTreatment::Hard: break;
        }
        return hard;
    }
};

// 10 to the power (level / 20) for each treatment at f Hz. The hard gain is
// the same at every frequency and is worked out once.
TermGains termGainsAt(float frequency);

// The running sum of the waves in polar form: magnitude, phase in radians.
struct PolarSum {
    float magnitude = 0.0f;
    float phase = 0.0f;
};

// Adds one wave of amplitude termGain at phase termPhase to the sum, by the
// law of cosines in the frame of the old sum; a sum that falls below 1 goes
// on from 1. Without phaseNeeded (the last path) the new phase is left as it
// was, since nothing reads it.
void addPathToSum(PolarSum& sum, float termGain, float termPhase, bool phaseNeeded = true);

// The magnitude of the sum of the summed paths at f Hz, at least 1.0: each
// path added in table order to the running sum in polar form.
float responseAt(float frequency, const PathTable& table);
// The same with the gains of that frequency already worked out, for sweeps
// that reuse them over many path tables.
float responseAt(float frequency, const PathTable& table, const TermGains& gains);

// responseAt for many frequencies at once, each with its gains: the same
// values, worked out a block of frequencies at a time, which is faster.
inline constexpr size_t kResponseBlock = 80;
void responseBlock(const PathTable& table, size_t count, const float* frequency, const TermGains* gains,
                   float* sumMagnitude);

// The running sums of kResponseBlock frequencies side by side, magnitudes
// and phases each in an array of their own: the form a search keeps its sums
// in, so that vector code reads and writes them whole.
struct PolarBlock {
    alignas(32) float magnitude[kResponseBlock] = {};
    alignas(32) float phase[kResponseBlock] = {};
};

// addPathToSum for every lane of the block, each with its own wave: the same
// values, the library's functions worked out a block at a time in vector code
// (BlockMath), for a search that adds the same few paths to many sums. A
// lane that holds no frequency takes a wave of gain 0 at phase 0; what it
// holds afterwards is defined but means nothing.
void addPathToPolarBlock(PolarBlock& sums, const float* termGain, const float* termPhase, bool phaseNeeded);

// 20 ln(magnitude) / 2.3026 - 30, in that order.
inline float levelOf_db(float sumMagnitude) { return 20.0f * std::log(sumMagnitude) / ln10 + levelOffset; }
// levelOf_db of every lane of the block, the logarithms a block at a time.
void levelsOfPolarBlock(const PolarBlock& sums, float* level_db);
// ln(f) / 2.3026: the decimal logarithm as the curve's axis uses it.
inline float logFrequencyOf(float frequency) { return std::log(frequency) / ln10; }

} // namespace muravel::model
