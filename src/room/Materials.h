#pragma once
#include <array>
#include <span>
#include <string_view>

namespace muravel::room {

// Absorption coefficients at the octave band centres 125 Hz to 4 kHz.
inline constexpr std::array<double, 6> kOctaveBands_hz = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0};
using OctaveCoefficients = std::array<double, 6>;

struct Material {
    std::string_view name;         // as typed on the command line and in room files
    std::string_view description;  // what the source tabulates
    OctaveCoefficients absorption;
};

// The table of common room surfaces, in the order listed by --help.
std::span<const Material> materials();
// The material of that name (exact, lower case), or nullptr.
const Material* findMaterial(std::string_view name);

// The same coefficient in every band: an absorption given as a number.
OctaveCoefficients flatAbsorption(double absorption);

// The coefficient at f Hz: linear in the logarithm of frequency between band
// centres, the 125 Hz value below 125 Hz and the 4 kHz value above 4 kHz.
double absorptionAt(const OctaveCoefficients& bands, double frequency_hz);

} // namespace muravel::room
