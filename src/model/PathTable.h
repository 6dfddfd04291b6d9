#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace muravel::model {

// How a boundary's surface lowers its reflection.
enum class SurfaceTreatment : uint8_t { Hard, Carpeted, Draped };
// "hard", "carpeted", "draped".
std::string_view surfaceName(SurfaceTreatment surface);

// The five sound paths, in the order the response adds them up.
enum class PathSlot : uint8_t { Direct, Floor, SideWall, RearWall, Ceiling };
inline constexpr int kPathSlotCount = 5;

struct PathEntry {
    float pathDifference = 0.0f;  // reflected path minus direct path, inches
    SurfaceTreatment surface = SurfaceTreatment::Hard;
};

// What the response needs of the room: one entry per PathSlot, and how many
// leading entries take part in the sum (4 under a sloped ceiling).
struct PathTable {
    std::array<PathEntry, kPathSlotCount> slots{};
    int16_t termCount = kPathSlotCount;
    // The two intermediate values, kept for the explanation of the paths.
    int32_t halfListenSquared = 0;  // (listenDistance / 2) squared, rounded
    int32_t ceilingDistance = 0;    // roomHeight - floorDistance

    const PathEntry& operator[](PathSlot slot) const { return slots[size_t(slot)]; }
};

// The room as the paths see it: the distances in inches and the treatment
// of the three boundaries a setting can mark.
struct RoomGeometry {
    int16_t roomHeight = 0;  // 0 means a sloped ceiling
    int16_t listenDistance = 0;
    int16_t floorDistance = 0;
    int16_t sideDistance = 0;
    int16_t rearDistance = 0;
    SurfaceTreatment floorSurface = SurfaceTreatment::Hard;
    SurfaceTreatment sideSurface = SurfaceTreatment::Hard;
    SurfaceTreatment rearSurface = SurfaceTreatment::Hard;
};

// The room the program starts with: 108 inches high, the listener 120
// inches from the speaker plane, the speaker 33 inches above a carpeted floor,
// 45 from a hard side wall and 55 from a draped rear wall. The menu's settings
// and the placement search start from it.
inline constexpr RoomGeometry kStartingRoom{108, 120, 33, 45, 55, SurfaceTreatment::Carpeted,
                                            SurfaceTreatment::Hard, SurfaceTreatment::Draped};

// The path table of a room. Pure: reads the geometry and nothing else.
// Half the listening distance squared and the ceiling distance are held in
// 32 bits, so every 16-bit setting gives its true geometry instead of an
// overflow.
PathTable computePathTable(const RoomGeometry& room);

} // namespace muravel::model
