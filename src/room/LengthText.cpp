#include "room/LengthText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "numbers/RealText.h"

namespace muravel::room {

namespace {

constexpr long kSixteenthsPerInch = 16;

// Whole and tenths (or thousandths) of a count of millimetres: 1382 in
// metres is 1.382, in centimetres 138.2; trailing zeros and a bare point go.
std::string decimalOf(long long count, int decimals) {
    const bool negative = count < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(count) : count;
    unsigned long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string text = std::to_string(magnitude / scale);
    if (decimals > 0) {
        std::string part = std::to_string(magnitude % scale);
        part.insert(0, size_t(decimals) - part.size(), '0');
        while (!part.empty() && part.back() == '0') part.pop_back();
        if (!part.empty()) text += "." + part;
    }
    return (negative && magnitude != 0 ? "-" : "") + text;
}

// Inches and sixteenths: 6, 6 1/2, 1/2 (the fraction reduced).
std::string inchesOf(unsigned long long sixteenths, bool zeroAsWhole) {
    const unsigned long long whole = sixteenths / kSixteenthsPerInch;
    const long part = long(sixteenths % kSixteenthsPerInch);
    if (part == 0) return std::to_string(whole);
    const long common = std::gcd(part, kSixteenthsPerInch);
    const std::string f = std::to_string(part / common) + "/" + std::to_string(kSixteenthsPerInch / common);
    return whole == 0 && !zeroAsWhole ? f : std::to_string(whole) + " " + f;
}

} // namespace

std::string tapeLength(double length_m, LengthUnit unit) {
    if (!std::isfinite(length_m)) return numbers::shortest(length_m);
    switch (unit) {
    case LengthUnit::Metre: return decimalOf(std::llround(length_m * 1000.0), 3);
    case LengthUnit::Centimetre: return decimalOf(std::llround(length_m * 1000.0), 1);
    case LengthUnit::Millimetre: return decimalOf(std::llround(length_m * 1000.0), 0);
    case LengthUnit::Foot:
    case LengthUnit::Inch: break;
    }
    const long long signedSixteenths = std::llround(length_m / metresPer(LengthUnit::Inch) * kSixteenthsPerInch);
    const bool negative = signedSixteenths < 0;
    const unsigned long long sixteenths =
        negative ? 0ULL - static_cast<unsigned long long>(signedSixteenths) : signedSixteenths;
    // A negative length in feet and inches reads two ways (is -1'6" -18
    // inches or -6?); it is written in decimal inches, as the reader takes it.
    if (negative) return "-" + numbers::shortest(double(sixteenths) / kSixteenthsPerInch) + "\"";
    constexpr unsigned long long kPerFoot = 12 * kSixteenthsPerInch;
    if (unit == LengthUnit::Inch || sixteenths < kPerFoot) return inchesOf(sixteenths, false) + "\"";
    return std::to_string(sixteenths / kPerFoot) + "'" + inchesOf(sixteenths % kPerFoot, false) + "\"";
}

std::string tapeLengthWithUnit(double length_m, LengthUnit unit) {
    if (unit == LengthUnit::Foot || unit == LengthUnit::Inch) return tapeLength(length_m, unit);
    return tapeLength(length_m, unit) + " " + std::string(lengthUnitName(unit));
}

namespace {

// The shortest number in the unit that reads back to exactly length_m.
std::optional<std::string> shortestIn(double length_m, LengthUnit unit) {
    const double per = metresPer(unit);
    if (per == 1.0) return numbers::shortest(length_m);
    // The quotient is within an ulp or two of a number that reads back, when
    // one exists; the shortest text among those that do is taken.
    std::optional<std::string> best;
    double candidate = length_m / per;
    for (int i = 0; i < 4; ++i) candidate = std::nextafter(candidate, -INFINITY);
    for (int i = 0; i < 9; ++i, candidate = std::nextafter(candidate, INFINITY)) {
        if (candidate * per != length_m) continue;
        const std::string text = numbers::shortest(candidate);
        if (!best || text.size() < best->size()) best = text;
    }
    return best;
}

} // namespace

ExactLength exactLength(double length_m, LengthUnit unit) {
    if (!std::isfinite(length_m)) return {numbers::shortest(length_m), true};
    if (const std::optional<std::string> bare = shortestIn(length_m, unit)) return {*bare, true};
    // Another unit, with its name: 38in in a room in feet is 0.9652 m, which
    // no number of feet gives; the metres always do.
    std::string best = numbers::shortest(length_m) + "m";
    for (LengthUnit other : {LengthUnit::Inch, LengthUnit::Foot, LengthUnit::Millimetre, LengthUnit::Centimetre})
        if (const std::optional<std::string> text = shortestIn(length_m, other))
            if (text->size() + lengthUnitName(other).size() < best.size()) best = *text + std::string(lengthUnitName(other));
    return {best, false};
}

std::string exactPointText(double x_m, double y_m, double z_m, LengthUnit unit) {
    return exactLength(x_m, unit).text + "," + exactLength(y_m, unit).text + "," + exactLength(z_m, unit).text;
}

} // namespace muravel::room
