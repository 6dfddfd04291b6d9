/*
 * Keeps a constant table of surfaces with six absorption coefficients each and reads a coefficient
 * off such a set at a given frequency. A set comes either from a table row, found by name, or from
 * one number spread over the bands; absorptionAt takes both alike. Nothing here changes after
 * start-up, so calls may come in any order and from several threads.
 */
#include "room/Materials.h"

#include <cmath>

namespace muravel::room {

namespace {

// Octave-band absorption coefficients of general building materials and
// furnishings as tabulated by F. Alton Everest, "Master Handbook of
// Acoustics" (McGraw-Hill), table of sound absorption coefficients of general
// building materials, itself drawn from the bulletins of the Acoustical and
// Insulating Materials Association. Bands 125, 250, 500, 1000, 2000, 4000 Hz.
constexpr Material kMaterials[] = {
    {"brick", "brick, unglazed", {0.03, 0.03, 0.03, 0.04, 0.05, 0.07}},
    {"painted-brick", "brick, unglazed, painted", {0.01, 0.01, 0.02, 0.02, 0.02, 0.03}},
    {"concrete", "concrete or terrazzo floor", {0.01, 0.01, 0.015, 0.02, 0.02, 0.02}},
    {"concrete-block", "concrete block, coarse", {0.36, 0.44, 0.31, 0.29, 0.39, 0.25}},
    {"painted-block", "concrete block, painted", {0.10, 0.05, 0.06, 0.07, 0.09, 0.08}},
    {"carpet", "heavy carpet on concrete", {0.02, 0.06, 0.14, 0.37, 0.60, 0.65}},
    {"carpet-on-pad", "heavy carpet on foam rubber or hairfelt, permeable backing", {0.08, 0.24, 0.57, 0.69, 0.71, 0.73}},
    {"linoleum", "linoleum, asphalt, rubber or cork tile on concrete", {0.02, 0.03, 0.03, 0.03, 0.03, 0.02}},
    {"wood-floor", "wood floor", {0.15, 0.11, 0.10, 0.07, 0.06, 0.07}},
    {"parquet", "wood parquet in asphalt on concrete", {0.04, 0.04, 0.07, 0.06, 0.06, 0.07}},
    {"light-velour", "light velour, hung straight in contact with the wall", {0.03, 0.04, 0.11, 0.17, 0.24, 0.35}},
    {"medium-velour", "medium velour, draped to half area", {0.07, 0.31, 0.49, 0.75, 0.70, 0.60}},
    {"heavy-velour", "heavy velour, draped to half area", {0.14, 0.35, 0.55, 0.72, 0.70, 0.65}},
    {"plate-glass", "glass, large panes of heavy plate", {0.18, 0.06, 0.04, 0.03, 0.02, 0.02}},
    {"window-glass", "glass, ordinary window", {0.35, 0.25, 0.18, 0.12, 0.07, 0.04}},
    {"gypsum-board", "gypsum board, 1/2 in nailed to studs", {0.29, 0.10, 0.05, 0.04, 0.07, 0.09}},
    {"marble", "marble or glazed tile", {0.01, 0.01, 0.01, 0.01, 0.02, 0.02}},
    {"plaster", "plaster, smooth finish on tile or brick", {0.013, 0.015, 0.02, 0.03, 0.04, 0.05}},
    {"plaster-on-lath", "plaster on lath", {0.14, 0.10, 0.06, 0.05, 0.04, 0.03}},
    {"plywood", "plywood panelling, 3/8 in", {0.28, 0.22, 0.17, 0.09, 0.10, 0.11}},
};

} // namespace

// The span views the static table itself, so it stays valid for the whole run and its order is
// that of the rows above.
std::span<const Material> materials() { return kMaterials; }

// The pointer leads into the static table: the caller must not free it, and has to test it for
// nullptr before use.
const Material* findMaterial(std::string_view name) {
    for (const Material& m : kMaterials)
        if (m.name == name) return &m;
    return nullptr;
}

// With equal bands the differences in absorptionAt are zero, so a finite value comes back
// unchanged at any frequency. The number is not checked against 0 to 1 here.
OctaveCoefficients flatAbsorption(double absorption) {
    OctaveCoefficients bands;
    bands.fill(absorption);
    return bands;
}

double absorptionAt(const OctaveCoefficients& bands, double frequency_hz) {
    // Written as a negation so that NaN also ends here; zero and negative frequencies do too, and
    // never reach the logarithm.
    if (!(frequency_hz > kOctaveBands_hz.front())) return bands.front();
    for (size_t i = 1; i < kOctaveBands_hz.size(); ++i) {
        // A centre belongs to the interval below it: 250 Hz stops at i = 1 with t = 1, which gives
        // bands[1].
        if (frequency_hz <= kOctaveBands_hz[i]) {
            // The centres are an octave apart: the fraction is log2(f / f_low).
            const double t = std::log2(frequency_hz / kOctaveBands_hz[i - 1]);
            // For the carpet row at 707 Hz, i is 3 and t about 0.5: 0.14 + (0.37 - 0.14) * 0.5 =
            // 0.255.
            return bands[i - 1] + (bands[i] - bands[i - 1]) * t;
        }
    }
    return bands.back();
}

} // namespace muravel::room
