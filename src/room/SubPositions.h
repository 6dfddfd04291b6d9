#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "room/Geometry.h"

namespace muravel::room {

// Where the subwoofer search may put a subwoofer: every candidate stands at
// the same height, its driver `wall` from the walls it is near.
enum class SubLayout {
    Corners,   // the four corners: front left, front right, back left, back right
    Midwalls,  // the middle of each wall: front, back, left, right
    Both,      // the corners, then the middles of the walls
    Grid,      // along all four walls, `step` apart
};

// "corners", "midwalls", "both", "grid"; nullopt for any other text.
std::optional<SubLayout> subLayoutOf(std::string_view name);
std::string_view subLayoutName(SubLayout layout);

// The candidates of the layout, metres, in the order above. The grid runs
// along the front wall from left to right (corners included), along the back
// wall the same way, then up the left and the right wall between them, each
// wall's positions from `wall` on `step` apart while they keep `wall` from
// its far end; a room too narrow for a wall's line (less than twice `wall`)
// has none there; a point two candidates share is listed once. Nothing else
// is checked: the caller checks the room.
std::vector<Point> subPositions(const RoomSize& size, SubLayout layout, double wall_m, double height_m,
                                double step_m);

} // namespace muravel::room
