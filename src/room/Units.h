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

// A length as typed: a decimal number with an optional unit suffix (2.4m,
// 240cm, 2400mm, 8ft, 96in, 8' or 96"), feet and inches together (8'6" or
// 8'6), or a bare number in defaultUnit. Gives metres, or nullopt with the
// reason in error.
std::optional<double> parseLength(std::string_view text, LengthUnit defaultUnit, std::string& error);

// Three lengths separated by commas, "x,y,z".
std::optional<Point> parsePoint(std::string_view text, LengthUnit defaultUnit, std::string& error);
std::optional<RoomSize> parseSize(std::string_view text, LengthUnit defaultUnit, std::string& error);

} // namespace muravel::room
