#include "model/PathTable.h"

#include <cmath>

#include "numbers/Rounding.h"

namespace muravel::model {

std::string_view surfaceName(SurfaceTreatment surface) {
    switch (surface) {
    case SurfaceTreatment::Carpeted: return "carpeted";
    case SurfaceTreatment::Draped: return "draped";
    case SurfaceTreatment::Hard: break;
    }
    return "hard";
}

namespace {

// The image of the speaker mirrored in a boundary at distance d lies 2d
// across the listening axis: the reflected path is twice the hypotenuse of
// d and half the listening distance.
float imagePathDifference(int32_t d, int32_t halfListenSquared, int16_t listenDistance) {
    const float boundary = float(d);
    const float hypotenuseSquared = boundary * boundary + float(halfListenSquared);
    return std::sqrt(hypotenuseSquared) * 2.0f - float(listenDistance);
}

} // namespace

PathTable computePathTable(const RoomGeometry& room) {
    PathTable table;
    const float half = float(room.listenDistance) / 2.0f;
    table.halfListenSquared = numbers::roundHalfEven(half * half);
    table.ceilingDistance = int32_t(room.roomHeight) - int32_t(room.floorDistance);

    auto& slot = table.slots;
    slot[size_t(PathSlot::Direct)] = {0.0f, SurfaceTreatment::Hard};
    slot[size_t(PathSlot::Floor)] = {imagePathDifference(room.floorDistance, table.halfListenSquared, room.listenDistance),
                                     room.floorSurface};
    slot[size_t(PathSlot::SideWall)] = {imagePathDifference(room.sideDistance, table.halfListenSquared, room.listenDistance),
                                        room.sideSurface};
    // The rear wall's image lies on the listening axis, twice its distance
    // behind the speaker. Doubled in 32 bits: -32768 doubled stays exact.
    slot[size_t(PathSlot::RearWall)] = {float(2 * int32_t(room.rearDistance)), room.rearSurface};
    slot[size_t(PathSlot::Ceiling)] = {
        imagePathDifference(table.ceilingDistance, table.halfListenSquared, room.listenDistance), SurfaceTreatment::Hard};
    table.termCount = room.roomHeight != 0 ? 5 : 4;
    return table;
}

} // namespace muravel::model
