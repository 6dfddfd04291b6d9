#include "room/Units.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace muravel::room {

namespace {

struct UnitName {
    std::string_view name;
    LengthUnit unit;
    double metres;
};

constexpr UnitName kUnits[] = {
    {"m", LengthUnit::Metre, 1.0},         {"cm", LengthUnit::Centimetre, 0.01},
    {"mm", LengthUnit::Millimetre, 0.001}, {"ft", LengthUnit::Foot, 0.3048},
    {"in", LengthUnit::Inch, 0.0254},
};

// The decimal number at the start of text; how many characters it took.
std::optional<double> leadingNumber(std::string_view text, size_t& used) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars would read "inf" and "nan" and hex with its own flags; only
    // plain decimals are lengths.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return std::nullopt;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    used = size_t(end - first);
    return value;
}

} // namespace

std::optional<LengthUnit> lengthUnitNamed(std::string_view name) {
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

std::optional<double> parseLength(std::string_view text, LengthUnit defaultUnit, std::string& error) {
    const std::string shown = "\"" + std::string(text) + "\"";
    size_t used = 0;
    const std::optional<double> number = leadingNumber(text, used);
    if (!number) {
        error = shown + " is not a length (a number with an optional unit: m, cm, mm, ft, in, ' or \")";
        return std::nullopt;
    }
    const std::string_view rest = text.substr(used);
    if (rest.empty()) return *number * metresPer(defaultUnit);
    if (rest == "\"") return *number * metresPer(LengthUnit::Inch);
    if (rest[0] == '\'') {
        // Feet, with inches after them: 8' or 8'6" or 8'6.
        std::string_view inches = rest.substr(1);
        if (inches.empty()) return *number * metresPer(LengthUnit::Foot);
        if (inches.back() == '"') inches.remove_suffix(1);
        size_t inchesUsed = 0;
        const std::optional<double> in = leadingNumber(inches, inchesUsed);
        if (!in || inchesUsed != inches.size() || *in < 0.0 || *number < 0.0) {
            error = shown + " is not a length in feet and inches (as 8'6\")";
            return std::nullopt;
        }
        return *number * metresPer(LengthUnit::Foot) + *in * metresPer(LengthUnit::Inch);
    }
    if (const std::optional<LengthUnit> unit = lengthUnitNamed(rest)) return *number * metresPer(*unit);
    error = shown + " has an unknown unit \"" + std::string(rest) + "\" (m, cm, mm, ft, in, ' or \")";
    return std::nullopt;
}

namespace {

std::optional<std::array<double, 3>> parseTriple(std::string_view text, LengthUnit defaultUnit, std::string& error) {
    std::array<double, 3> values{};
    size_t count = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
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
