#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "room/Geometry.h"

namespace muravel::room {

enum class LengthUnit { Metre, Centimetre, Millimetre, Foot, Inch };

// m, cm, mm, ft, in.
std::optional<LengthUnit> lengthUnitNamed(std::string_view name);
std::string_view lengthUnitName(LengthUnit unit);
double metresPer(LengthUnit unit);

// A length as typed: a decimal number (an exponent allowed: 1e3mm) with an
// optional unit suffix (2.4m, 240cm, 2400mm, 8ft, 96in, 8' or 96"), feet and
// inches together (8'6", 8'6, 8' 6", 8'6 1/2"), inches with a fraction
// (102 1/2"), or a bare number in defaultUnit. A negative length in feet and
// inches (-0'6") reads two ways and is refused: a negative length takes one
// unit. Gives metres, or nullopt with the reason in error.
std::optional<double> parseLength(std::string_view text, LengthUnit defaultUnit, std::string& error);

// A length counted in `unit`: a bare number as it stands, so that a value
// typed comes back as typed; a length with a unit of its own converted, to
// twelve significant digits (1.8m in centimetres is 180, not 180.00000000000003).
std::optional<double> parseLengthIn(std::string_view text, LengthUnit unit, std::string& error);

// Three lengths separated by commas, "x,y,z".
std::optional<Point> parsePoint(std::string_view text, LengthUnit defaultUnit, std::string& error);
std::optional<RoomSize> parseSize(std::string_view text, LengthUnit defaultUnit, std::string& error);

// A plain decimal number making up the whole text (an exponent allowed, no
// unit, no "inf" or "nan"), for the values that are not lengths.
std::optional<double> parseNumber(std::string_view text);

} // namespace muravel::room
