#pragma once
#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

namespace muravel::room {

// What a source does to the pressure of its images before the sources add,
// as closed forms of the frequency f, with s = i f / f0 the frequency in
// units of the filter's own. Each returns the complex factor its source's
// pressure is multiplied by; a factor of magnitude 1 leaves the level alone.

// A pure delay of t seconds: exp(-i 2 pi f t).
std::complex<double> delayFactor(double frequency_hz, double delay_s);

// The 4th-order Linkwitz-Riley pair crossing at fc: the low pass
// 1 / (s^2 + sqrt2 s + 1)^2 and the high pass s^4 / (s^2 + sqrt2 s + 1)^2,
// s = i f / fc. Each is -6.02 dB (a half) at fc and the two add to the
// all-pass (s^2 - sqrt2 s + 1) / (s^2 + sqrt2 s + 1), flat at every frequency.
std::complex<double> linkwitzRileyLowPass(double frequency_hz, double crossover_hz);
std::complex<double> linkwitzRileyHighPass(double frequency_hz, double crossover_hz);

// A sealed box's low end: the 2nd-order high pass s^2 / (s^2 + s / Q + 1),
// s = i f / f0, with f0 the natural frequency that puts its -3.01 dB point
// (|H|^2 = 1/2) at f3: u = (f3 / f0)^2 solves u^2 + (2 - 1/Q^2) u - 1 = 0,
// so u = ((1/Q^2 - 2) + sqrt((2 - 1/Q^2)^2 + 4)) / 2; at Q = 1/sqrt2 f0 = f3.
std::complex<double> sealedHighPass(double frequency_hz, double f3_hz, double q);

// A ported box's low end, as the 4th-order Butterworth high pass
// s^4 / ((s^2 + 2 sin(pi/8) s + 1) (s^2 + 2 cos(pi/8) s + 1)), s = i f / f3:
// -3.01 dB at f3, falling 24 dB an octave below it.
std::complex<double> portedHighPass(double frequency_hz, double f3_hz);

inline constexpr double kButterworthQ = 0.70710678118654752440;

// A source's low end.
struct RollOff {
    enum class Kind { Sealed, Ported };
    Kind kind = Kind::Sealed;
    double f3_hz = 0.0;
    double q = kButterworthQ;  // the sealed box's only
};

std::complex<double> rollOffFactor(const RollOff& rollOff, double frequency_hz);

// Which half of the crossover a source plays.
enum class CrossoverHalf { Whole, Low, High };

// Everything that sets one source's signal apart from the others': its
// level, delay, polarity, its half of the crossover and its low end.
struct SourceChain {
    double gain_db = 0.0;
    double delay_s = 0.0;
    bool invert = false;
    CrossoverHalf half = CrossoverHalf::Whole;
    double crossover_hz = 0.0;  // of half Low or High
    std::optional<RollOff> rollOff;

    // Nothing to apply: the factor is exactly 1 at every frequency.
    bool plain() const {
        return gain_db == 0.0 && delay_s == 0.0 && !invert && half == CrossoverHalf::Whole && !rollOff;
    }
};

// The product of the chain's factors at f: 10^(G/20), exp(-i 2 pi f t), -1
// where inverted, the crossover's half and the roll-off.
std::complex<double> chainFactor(const SourceChain& chain, double frequency_hz);

// The chain's factor at each frequency.
std::vector<std::complex<double>> chainFactors(const SourceChain& chain, const std::vector<double>& frequencies_hz);

// The factors of the chain's filters alone, its crossover half and its
// roll-off, at each frequency (each empty where the chain has none): what
// stays while a search tries gains, delays and polarities.
struct ChainFilters {
    std::vector<std::complex<double>> half, rollOff;
};
ChainFilters chainFiltersOf(const SourceChain& chain, const std::vector<double>& frequencies_hz);

// The chain's factor at the k-th frequency of those the filters were worked
// out at, to the bit the factor chainFactor gives there, the filters' part
// taken from them: the chain's gain, delay and polarity may change, its
// crossover half and roll-off may not.
std::complex<double> chainFactor(const SourceChain& chain, double frequency_hz, const ChainFilters& filters, size_t k);

} // namespace muravel::room
