/*
 * Works out where an axis carries marks and what text stands at them. Both log tick lists come
 * from one walk over the powers of ten and differ in the multiples they keep; a level axis is
 * first rounded out to its step and then lists its own ticks.
 */
#include "plot/Ticks.h"

#include <cmath>
#include <cstdio>

namespace muravel::plot {

namespace {

// A tick that misses the range's end by a rounding still counts.
constexpr double kSlack = 1e-9;

template <class Keep>
std::vector<double> decadeMultiples(double lo, double hi, Keep keep) {
    std::vector<double> ticks;
    if (!(lo > 0.0) || !(hi >= lo) || !std::isfinite(hi)) return ticks;
    // Starts a decade early so that a rounding in log10 loses no tick; the range test drops the
    // extras. From 20 the walk begins at 1.
    for (int e = int(std::floor(std::log10(lo))) - 1; e <= int(std::ceil(std::log10(hi))); ++e) {
        const double decade = std::pow(10.0, e);
        for (int m = 1; m <= 9; ++m) {
            const double v = m * decade;
            if (keep(m) && v >= lo * (1.0 - kSlack) && v <= hi * (1.0 + kSlack)) ticks.push_back(v);
        }
    }
    return ticks;
}

} // namespace

std::vector<double> logTicks125(double lo, double hi) {
    return decadeMultiples(lo, hi, [](int m) { return m == 1 || m == 2 || m == 5; });
}

std::vector<double> logMinorTicks(double lo, double hi) {
    return decadeMultiples(lo, hi, [](int m) { return m != 1 && m != 2 && m != 5; });
}

std::vector<double> LinearAxis::ticks() const {
    std::vector<double> t;
    // Rounding to a multiple of the step removes the drift of repeated adding, so 0 dB comes out
    // as exactly 0.
    for (double v = lo; v <= hi + step * kSlack; v += step) t.push_back(std::round(v / step) * step);
    return t;
}

LinearAxis levelAxis(double lowest, double highest) {
    LinearAxis axis;
    if (!std::isfinite(lowest) || !std::isfinite(highest) || lowest > highest) {
        axis.lo = -10.0;
        axis.hi = 10.0;
        return axis;
    }
    const double span = highest - lowest;
    axis.step = span > 120.0 ? 20.0 : span > 60.0 ? 10.0 : 5.0;
    axis.lo = std::floor(lowest / axis.step) * axis.step;
    axis.hi = std::ceil(highest / axis.step) * axis.step;
    // Levels that are all 5 dB would give an axis from 5 to 5, with no height to divide by; this
    // makes it 5 to 10.
    if (axis.hi - axis.lo < axis.step) axis.hi = axis.lo + axis.step;
    return axis;
}

std::string frequencyLabel(double hz) {
    char text[32];
    // The general format alone would write 20000 as 2e+04.
    if (std::fabs(hz - std::round(hz)) < 1e-6 * hz) std::snprintf(text, sizeof text, "%.0f", hz);
    else std::snprintf(text, sizeof text, "%.4g", hz);
    return text;
}

std::string levelLabel(double db) {
    char text[32];
    // Rounds before the zero test, so -0.04 reads 0 without a sign.
    const double v = std::round(db * 10.0) / 10.0;
    if (v == 0.0) return "0";
    std::snprintf(text, sizeof text, v == std::round(v) ? "%+.0f" : "%+.1f", v);
    // The minus of print, not the hyphen.
    std::string s = text;
    if (s[0] == '-') s = "\u2212" + s.substr(1);
    return s;
}

} // namespace muravel::plot
