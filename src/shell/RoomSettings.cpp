/*
 * Turns the menu's settings into the forms that the model and the graph take, and a search result
 * back into settings. A surface travels inside the entry text as a letter: placementEntryText()
 * writes it and surfaceOf() reads it back. The settings live in the current run's record, so a
 * reference from roomSettings() dangles once resetRunState() has replaced that record.
 */
#include "shell/RoomSettings.h"

#include <charconv>

#include "shell/RunState.h"

namespace muravel::shell {

RoomSettings& roomSettings() { return runState().settings; }

model::SurfaceTreatment surfaceOf(std::string_view entryText) {
    // C is tested first, so a text holding both letters is carpeted.
    if (entryText.find('C') != std::string_view::npos) return model::SurfaceTreatment::Carpeted;
    if (entryText.find('D') != std::string_view::npos) return model::SurfaceTreatment::Draped;
    return model::SurfaceTreatment::Hard;
}

model::RoomGeometry roomGeometry(const RoomSettings& s) {
    return {s.roomHeight,          s.listenDistance,      s.floorDistance,      s.sideDistance, s.rearDistance,
            surfaceOf(s.floorEntry), surfaceOf(s.sideEntry), surfaceOf(s.rearEntry)};
}

std::string placementEntryText(int16_t distance_in, model::SurfaceTreatment surface) {
    // to_chars may fill six places, enough for -32768, which leaves room for the letter; 33 on a
    // carpeted surface gives 33C, on a hard one plain 33.
    char text[8];
    char* end = std::to_chars(text, text + 6, distance_in).ptr;
    if (surface == model::SurfaceTreatment::Carpeted) *end++ = 'C';
    if (surface == model::SurfaceTreatment::Draped) *end++ = 'D';
    return std::string(text, end);
}

void placementSettings(const model::PlacementSearch& s, model::Placement p, RoomSettings& settings) {
    settings.roomHeight = s.roomHeight;
    settings.listenDistance = s.listenDistance;
    settings.floorDistance = p.floor_in;
    settings.floorEntry = placementEntryText(p.floor_in, s.floorSurface);
    settings.sideDistance = p.side_in;
    settings.sideEntry = placementEntryText(p.side_in, s.sideSurface);
    settings.rearDistance = p.rear_in;
    settings.rearEntry = placementEntryText(p.rear_in, s.rearSurface);
}

graph::LegendValues legendValues(const RoomSettings& s) {
    return {s.roomHeight, s.listenDistance, s.floorDistance, s.floorEntry, s.sideEntry, s.rearEntry};
}

} // namespace muravel::shell
