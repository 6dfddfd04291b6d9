/*
 * Turns typed lengths into metres, and triples of them into points and room sizes. Each parser
 * reads a number at the front of the text and lets what follows it decide the form: nothing, a
 * unit, a feet mark with inches, or a fraction. The small helpers return nullopt without a reason;
 * parseLength and parseTriple write the message into error, and leave it alone on success. The
 * whole text has to be used up, so stray characters are refused rather than skipped.
 */
#include "room/Units.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numbers/RoundTripText.h"

namespace muravel::room {

namespace {

struct UnitName {
    std::string_view name;
    LengthUnit unit;
    double metres;
};

// The one table behind names, lookups and factors; a new unit needs its row here, or metresPer
// falls back to 1.
constexpr UnitName kUnits[] = {
    {"m", LengthUnit::Metre, 1.0},         {"cm", LengthUnit::Centimetre, 0.01},
    {"mm", LengthUnit::Millimetre, 0.001}, {"ft", LengthUnit::Foot, 0.3048},
    {"in", LengthUnit::Inch, 0.0254},
};

// A lone "-" or "." passes this test and is refused by the number reader afterwards.
bool startsANumber(std::string_view text) {
    return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.');
}

// The decimal number at the start of text; how many characters it took.
std::optional<double> leadingNumber(std::string_view text, size_t& used) {
    // from_chars would read "inf", "nan" and a leading "+"; only plain
    // decimals are lengths, so the first character must start one.
    if (!startsANumber(text)) return std::nullopt;
    double value = 0.0;
#if defined(__EMSCRIPTEN__)
    // The web build's C++ library reads no reals with from_chars.
    const size_t taken = numbers::readLeadingReal(text, value);
    if (taken == 0 || !std::isfinite(value)) return std::nullopt;
    used = taken;
#else
    // Reading stops at the first character that cannot continue the number: "8ft" gives 8 with one
    // character used, "1e3mm" gives 1000 with three. A value out of double's range, such as 1e999,
    // comes back as an error.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    used = size_t(end - text.data());
#endif
    return value;
}

// Whole digits making up the whole text.
std::optional<long> wholeNumber(std::string_view text) {
    // from_chars would accept a minus sign for a long, so the first character must be a digit.
    // Digits too many for a long are refused by the error code below.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "N/D", a proper fraction of an inch.
std::optional<double> fraction(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::optional<long> n = wholeNumber(text.substr(0, slash)), d = wholeNumber(text.substr(slash + 1));
    // Besides a zero denominator this refuses 2/2 and 3/2; 0/2 passes and gives 0.
    if (!n || !d || *d == 0 || *n >= *d) return std::nullopt;
    return double(*n) / double(*d);
}

// Inches after the feet mark, or after the whole inches of "102 1/2"": "6",
// "6.5", "6 1/2", "1/2", each with an optional closing '"'.
std::optional<double> inchesPart(std::string_view text) {
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // Tried before the plain number, which would stop at the slash of "1/2" and be refused for the
    // characters left over.
    if (const std::optional<double> f = fraction(text)) return f;
    const size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        // "6 1/2" splits at its first blank into 6 and 0.5, giving 6.5. The part before the blank
        // must be whole, so "6.5 1/2" is refused.
        const std::optional<long> whole = wholeNumber(text.substr(0, blank));
        const std::optional<double> f = fraction(text.substr(blank + 1));
        if (!whole || !f) return std::nullopt;
        return double(*whole) + *f;
    }
    size_t used = 0;
    const std::optional<double> in = leadingNumber(text, used);
    if (!in || used != text.size() || text[0] == '-') return std::nullopt;
    return in;
}

} // namespace

std::optional<LengthUnit> lengthUnitNamed(std::string_view name) {
    // The match is exact, case included: "MM" or " mm" finds nothing.
    for (const UnitName& u : kUnits)
        if (u.name == name) return u.unit;
    return std::nullopt;
}

std::string_view lengthUnitName(LengthUnit unit) {
    for (const UnitName& u : kUnits)
        if (u.unit == unit) return u.name;
    return "m";
}

double metresPer(LengthUnit unit) {
    for (const UnitName& u : kUnits)
        if (u.unit == unit) return u.metres;
    return 1.0;
}

std::optional<double> parseNumber(std::string_view text) {
    size_t used = 0;
    const std::optional<double> v = leadingNumber(text, used);
    if (!v || used != text.size()) return std::nullopt;
    return v;
}

// Tries the forms in turn: a lone fraction of an inch, a bare number, inches, feet with or without
// inches, whole inches with a fraction, and last a named unit. The order matters, because each
// later form relies on the earlier ones having returned.
std::optional<double> parseLength(std::string_view text, LengthUnit defaultUnit, std::string& error) {
    const std::string shown = "\"" + std::string(text) + "\"";
    // A fraction of an inch alone: 1/2".
    if (text.size() > 1 && text.back() == '"')
        if (const std::optional<double> f = fraction(text.substr(0, text.size() - 1))) return *f * metresPer(LengthUnit::Inch);
    size_t used = 0;
    const std::optional<double> number = leadingNumber(text, used);
    if (!number) {
        error = shown + " is not a length (a number with an optional unit: m, cm, mm, ft, in, ' or \")";
        return std::nullopt;
    }
    // Taken from the sign character, not the value: the -0 read from -0'6" is not less than zero,
    // yet has to be refused.
    const bool negative = text[0] == '-';
    const std::string_view rest = text.substr(used);
    if (rest.empty()) return *number * metresPer(defaultUnit);
    if (rest == "\"") return *number * metresPer(LengthUnit::Inch);
    const std::string negativeError = shown + " is negative in feet and inches, which reads two ways; give a "
                                              "negative length in one unit (as -6in or -0.5ft)";
    // For 8'6 1/2" the number is 8 and the inches come to 6.5, so the result is 8 * 0.3048 + 6.5 *
    // 0.0254 = 2.6035 m.
    if (rest[0] == '\'') {
        // Feet with inches after them: 8' or 8'6" or 8' 6" or 8'6 1/2".
        std::string_view inches = rest.substr(1);
        // Feet alone are in one unit, so -8' returns here, ahead of the refusal of negative feet
        // and inches.
        if (inches.empty()) return *number * metresPer(LengthUnit::Foot);
        if (inches[0] == ' ') inches.remove_prefix(1);
        const std::optional<double> in = inchesPart(inches);
        if (!in) {
            error = shown + " is not a length in feet and inches (as 8'6\" or 8'6 1/2\")";
            return std::nullopt;
        }
        if (negative) {
            error = negativeError;
            return std::nullopt;
        }
        return *number * metresPer(LengthUnit::Foot) + *in * metresPer(LengthUnit::Inch);
    }
    if (rest[0] == ' ' && rest.find('/') != std::string_view::npos) {
        // Whole inches with a fraction: 102 1/2".
        const std::string_view digits = text.substr(negative ? 1 : 0, used - (negative ? 1 : 0));
        const std::string_view tail = rest.substr(1);
        // The closing inch mark is required here, unlike after a feet mark: 102 1/2 without it is
        // refused.
        const std::optional<double> part =
            tail.size() > 1 && tail.back() == '"' ? fraction(tail.substr(0, tail.size() - 1)) : std::nullopt;
        // The digits are checked again as text because leadingNumber also takes 1.5 or 1e2, which
        // may not precede a fraction.
        if (!wholeNumber(digits) || !part) {
            error = shown + " is not a length in inches with a fraction (as 102 1/2\")";
            return std::nullopt;
        }
        if (negative) {
            error = negativeError;
            return std::nullopt;
        }
        // For 102 1/2" this is 102.5 * 0.0254 = 2.6035 m, the same length as 8'6 1/2".
        return (*number + *part) * metresPer(LengthUnit::Inch);
    }
    if (const std::optional<LengthUnit> unit = lengthUnitNamed(rest)) return *number * metresPer(*unit);
    error = shown + " has an unknown unit \"" + std::string(rest) + "\" (m, cm, mm, ft, in, ' or \", written right "
                    "after the number)";
    return std::nullopt;
}

std::optional<double> parseLengthIn(std::string_view text, LengthUnit unit, std::string& error) {
    // Returned without a trip through metres, whose multiplication and division could change the
    // last digits.
    if (const std::optional<double> plain = parseNumber(text)) return plain;
    const std::optional<double> metres = parseLength(text, unit, error);
    if (!metres) return std::nullopt;
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.12g", *metres / metresPer(unit));
    return std::strtod(digits, nullptr);
}

namespace {

std::optional<std::array<double, 3>> parseTriple(std::string_view text, LengthUnit defaultUnit, std::string& error) {
    std::array<double, 3> values{};
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        // A fourth part is not parsed; the count of 4 only makes the check below refuse the text.
        // Fewer than three parts fail the same check, while an empty part, as in "1,,2", is
        // refused by parseLength with its own message.
        if (count == 3) {
            count = 4;
            break;
        }
        const std::optional<double> v = parseLength(part, defaultUnit, error);
        if (!v) return std::nullopt;
        values[count++] = *v;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count != 3) {
        error = "\"" + std::string(text) + "\" is not three lengths separated by commas";
        return std::nullopt;
    }
    return values;
}

} // namespace

std::optional<Point> parsePoint(std::string_view text, LengthUnit defaultUnit, std::string& error) {
    const auto v = parseTriple(text, defaultUnit, error);
    if (!v) return std::nullopt;
    return Point{(*v)[0], (*v)[1], (*v)[2]};
}

std::optional<RoomSize> parseSize(std::string_view text, LengthUnit defaultUnit, std::string& error) {
    const auto v = parseTriple(text, defaultUnit, error);
    if (!v) return std::nullopt;
    return RoomSize{(*v)[0], (*v)[1], (*v)[2]};
}

} // namespace muravel::room
