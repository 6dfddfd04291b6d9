#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace muravel::room {

// A position in the room, metres: x across from the left wall, y from the
// front wall (behind the speakers) toward the listener, z up from the floor.
struct Point {
    double x_m = 0.0;
    double y_m = 0.0;
    double z_m = 0.0;

    double operator[](size_t axis) const { return axis == 0 ? x_m : axis == 1 ? y_m : z_m; }
    friend bool operator==(const Point&, const Point&) = default;
};

// The room's inner dimensions, metres: width X, length Y, height Z.
struct RoomSize {
    double x_m = 0.0;
    double y_m = 0.0;
    double z_m = 0.0;

    double operator[](size_t axis) const { return axis == 0 ? x_m : axis == 1 ? y_m : z_m; }
};

// The six boundaries, the low wall of each axis before its high wall.
enum class Boundary : uint8_t { Left, Right, Front, Back, Floor, Ceiling };
inline constexpr size_t kBoundaryCount = 6;
inline constexpr size_t kAxisCount = 3;

inline constexpr size_t lowBoundaryOf(size_t axis) { return 2 * axis; }
inline constexpr size_t highBoundaryOf(size_t axis) { return 2 * axis + 1; }

inline constexpr std::array<std::string_view, kBoundaryCount> kBoundaryNames = {
    "left", "right", "front", "back", "floor", "ceiling"};

inline std::string_view boundaryName(Boundary b) { return kBoundaryNames[size_t(b)]; }

// A value per boundary, in the order of Boundary: absorption coefficients or
// pressure reflection factors.
using PerBoundary = std::array<double, kBoundaryCount>;

// The pressure reflection factor of a boundary that absorbs the fraction a of
// the incident energy: sqrt(1 - a), real, so the reflection keeps its phase.
double reflectionFactorOf(double absorption);

} // namespace muravel::room
