/*
 * Computes the complex factor that a source's gain, polarity, delay, crossover half and roll-off
 * apply to its pressure at one frequency. The filters are worked out either on the spot or ahead
 * of time by chainFiltersOf, for callers that vary only the other settings. Both chainFactor
 * overloads end in chainProduct, so the factors are multiplied in the same order and the results
 * agree to the bit.
 */
#include "room/SourceFilters.h"

#include <cmath>
#include <numbers>

namespace muravel::room {

namespace {

using Complex = std::complex<double>;

// Purely imaginary, and exactly i at the corner, where s^2 + 1 vanishes and a section is left with
// i / Q. The corner must not be zero.
Complex normalised(double frequency_hz, double corner_hz) { return {0.0, frequency_hz / corner_hz}; }

// s^2 + s / Q + 1, the denominator of a 2nd-order section.
Complex section(Complex s, double q) { return s * s + s / q + 1.0; }

} // namespace

Complex delayFactor(double frequency_hz, double delay_s) {
    return std::polar(1.0, -2.0 * std::numbers::pi * frequency_hz * delay_s);
}

Complex linkwitzRileyLowPass(double frequency_hz, double crossover_hz) {
    // At the crossover b is i sqrt2 and b * b is -2, so the factor is -0.5: half the pressure,
    // turned by 180 degrees. The high pass gives -0.5 there too, so the pair adds to magnitude 1.
    const Complex b = section(normalised(frequency_hz, crossover_hz), kButterworthQ);
    return 1.0 / (b * b);
}

Complex linkwitzRileyHighPass(double frequency_hz, double crossover_hz) {
    const Complex s = normalised(frequency_hz, crossover_hz);
    const Complex b = section(s, kButterworthQ);
    const Complex s2 = s * s;
    return s2 * s2 / (b * b);
}

Complex sealedHighPass(double frequency_hz, double f3_hz, double q) {
    const double k = 2.0 - 1.0 / (q * q);
    // The quadratic's roots multiply to -1, so just one is positive, and the plus sign picks it.
    // For q = 1, k is 1 and u is 0.618, so an f3 of 40 Hz gives a natural frequency of about 50.9
    // Hz. q must not be zero.
    const double u = (-k + std::sqrt(k * k + 4.0)) / 2.0;
    const double f0_hz = f3_hz / std::sqrt(u);
    const Complex s = normalised(frequency_hz, f0_hz);
    return s * s / section(s, q);
}

Complex portedHighPass(double frequency_hz, double f3_hz) {
    const Complex s = normalised(frequency_hz, f3_hz);
    // The two sections of the 4th-order Butterworth: Q = 1 / (2 sin(pi/8))
    // and 1 / (2 cos(pi/8)).
    const double a = 2.0 * std::sin(std::numbers::pi / 8.0), b = 2.0 * std::cos(std::numbers::pi / 8.0);
    const Complex s2 = s * s;
    // At f3, s is i and the denominator is -a b = -2 sin(pi/4), so the factor is -0.707, the -3.01
    // dB point.
    return s2 * s2 / ((s2 + a * s + 1.0) * (s2 + b * s + 1.0));
}

Complex rollOffFactor(const RollOff& rollOff, double frequency_hz) {
    return rollOff.kind == RollOff::Kind::Ported ? portedHighPass(frequency_hz, rollOff.f3_hz)
                                                 : sealedHighPass(frequency_hz, rollOff.f3_hz, rollOff.q);
}

namespace {

// The factor of the gain, polarity and delay, then times the filters' given.
Complex chainProduct(const SourceChain& chain, double frequency_hz, const Complex* half, const Complex* rollOff) {
    // Divided by 20 because the factor scales pressure, not power: -6 dB inverted gives about
    // -0.501.
    Complex factor = std::pow(10.0, chain.gain_db / 20.0) * (chain.invert ? -1.0 : 1.0);
    if (chain.delay_s != 0.0) factor *= delayFactor(frequency_hz, chain.delay_s);
    if (half) factor *= *half;
    if (rollOff) factor *= *rollOff;
    return factor;
}

// Empty for a whole-range source, whose crossover_hz is then never read, so its default of 0
// divides nothing.
std::optional<Complex> halfFactor(const SourceChain& chain, double frequency_hz) {
    switch (chain.half) {
    case CrossoverHalf::Low: return linkwitzRileyLowPass(frequency_hz, chain.crossover_hz);
    case CrossoverHalf::High: return linkwitzRileyHighPass(frequency_hz, chain.crossover_hz);
    case CrossoverHalf::Whole: break;
    }
    return std::nullopt;
}

} // namespace

Complex chainFactor(const SourceChain& chain, double frequency_hz) {
    const std::optional<Complex> half = halfFactor(chain, frequency_hz);
    const std::optional<Complex> rollOff =
        chain.rollOff ? std::optional<Complex>(rollOffFactor(*chain.rollOff, frequency_hz)) : std::nullopt;
    // The pointers lead into the two locals above, which outlive the call; null means no such
    // filter.
    return chainProduct(chain, frequency_hz, half ? &*half : nullptr, rollOff ? &*rollOff : nullptr);
}

ChainFilters chainFiltersOf(const SourceChain& chain, const std::vector<double>& frequencies_hz) {
    ChainFilters filters;
    for (double f : frequencies_hz) {
        // A chain either has a filter at every frequency or at none, so each list ends up full
        // length or empty, and chainFactor need only test for empty before indexing by k.
        if (const std::optional<Complex> half = halfFactor(chain, f)) filters.half.push_back(*half);
        if (chain.rollOff) filters.rollOff.push_back(rollOffFactor(*chain.rollOff, f));
    }
    return filters;
}

// frequency_hz still matters for the delay, so it must be the k-th frequency the filters were made
// from; neither that nor the range of k is checked.
Complex chainFactor(const SourceChain& chain, double frequency_hz, const ChainFilters& filters, size_t k) {
    return chainProduct(chain, frequency_hz, filters.half.empty() ? nullptr : &filters.half[k],
                        filters.rollOff.empty() ? nullptr : &filters.rollOff[k]);
}

std::vector<Complex> chainFactors(const SourceChain& chain, const std::vector<double>& frequencies_hz) {
    std::vector<Complex> factors;
    factors.reserve(frequencies_hz.size());
    for (double f : frequencies_hz) factors.push_back(chainFactor(chain, f));
    return factors;
}

} // namespace muravel::room
