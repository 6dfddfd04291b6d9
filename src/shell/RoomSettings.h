#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "graph/GraphLabels.h"
#include "model/PathTable.h"
#include "model/PlacementSearch.h"

namespace muravel::shell {

// The entry text of a distance on a surface: its digits, then C or D.
std::string placementEntryText(int16_t distance_in, model::SurfaceTreatment surface);

// The six settings of the main menu, for the whole run, starting as the
// model's starting room. Each distance and its entry text are set together,
// so the number is the one read from the text; after an entry every text
// holds exactly six characters.
struct RoomSettings {
    int16_t roomHeight = model::kStartingRoom.roomHeight;  // inches; 0 means a sloped ceiling
    int16_t listenDistance = model::kStartingRoom.listenDistance;  // listener to the speaker plane, inches
    int16_t floorDistance = model::kStartingRoom.floorDistance;
    std::string floorEntry = placementEntryText(floorDistance, model::kStartingRoom.floorSurface);
    int16_t sideDistance = model::kStartingRoom.sideDistance;
    std::string sideEntry = placementEntryText(sideDistance, model::kStartingRoom.sideSurface);
    int16_t rearDistance = model::kStartingRoom.rearDistance;
    std::string rearEntry = placementEntryText(rearDistance, model::kStartingRoom.rearSurface);
    std::string resolutionName = "MED   ";
};

RoomSettings& roomSettings();

// The treatment an entry text asks for: a capital C anywhere makes it
// carpeted, else a capital D draped, else hard.
model::SurfaceTreatment surfaceOf(std::string_view entryText);
// The room the settings describe, as the reflection paths take it.
model::RoomGeometry roomGeometry(const RoomSettings& settings);

// The settings the curve display would be given for a placement of a
// search: the room, the three distances and their entry texts with the
// surface letter ("33C").
void placementSettings(const model::PlacementSearch& search, model::Placement placement, RoomSettings& settings);

// What the graph's legend shows of the settings.
graph::LegendValues legendValues(const RoomSettings& settings);

} // namespace muravel::shell
