#pragma once
#include <vector>

#include "room/ImageSources.h"
#include "room/PlacementGrid.h"
#include "room/RoomResponse.h"
#include "room/RoomSearch.h"

namespace muravel::room {

// The room's response for the placement search: what depends on neither the
// speakers nor the seats (the images of the order, their reflection gains at
// every band frequency, the wavenumbers) is built once for the whole search
// and shared by its threads; each thread keeps its speakers' images while the
// speakers stay and only the seat moves. The sum itself is the one
// computeRoomResponse does, term for term in the same order (the left speaker,
// then the right, into each seat), so every level is the one `muravel room`
// gives for that placement, to the last bit.
struct PlacementModel {
    RoomSize size;
    bool spreadingLoss = true;
    ImageLattice lattice;
    ImageGains gains;
    std::vector<double> wavenumber_per_m;

    size_t frequencies() const { return wavenumber_per_m.size(); }
};

// The model of a checked spec's room, absorption, order, band and speed of
// sound; its speakers and seats are not used.
PlacementModel makePlacementModel(const RoomSpec& spec);

// Levels of the grid's placements in that room. The grid and the model must
// outlive every PlacementLevels made.
PlacementLevelsFactory roomLevels(const PlacementGrid& grid, const PlacementModel& model);

} // namespace muravel::room
