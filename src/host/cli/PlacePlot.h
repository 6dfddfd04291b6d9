#pragma once
#include <optional>

#include "host/cli/PlaceCommand.h"
#include "host/cli/PlotOptions.h"

namespace muravel::host {

// `muravel place --plot`: the levels of the best placement, beside those of
// a starting placement (--start FRONT,APART,HEIGHT,SEAT_FRONT) when given.
struct PlacePlot {
    PlotRequest request;
    std::optional<room::PairPlacement> start;  // metres
};

// The checked options; room::RoomSettingError for a bad picture option, or
// a start that is not four lengths or puts a speaker or seat outside the room.
PlacePlot placePlotOf(const PlaceCommandOptions& options, const PlaceSetup& setup);

// Draws the plot of the best placement (the search's first) to the file asked.
void writePlacePlot(const PlacePlot& plot, const PlaceSetup& setup, const room::PairPlacement& best);

} // namespace muravel::host
