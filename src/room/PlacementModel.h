#pragma once
#include <vector>

#include "room/ImageSources.h"
#include "room/PlacementGrid.h"
#include "room/RoomResponse.h"
#include "room/RoomSearch.h"

namespace muravel::room {

// The room's response for the placement search: what depends on neither the
// speakers nor the seats (the early images with their reflection gains at
// every band frequency, the wavenumbers, the late reflections' model) is
// built once for the whole search and shared by its threads; each thread
// keeps its speakers' images while the speakers stay and only the seat moves.
// Each speaker's pressure at a seat is the sum computeRoomResponse makes for
// that pair (the early images term by term, the late ones through their
// impulse response), the right speaker's added to the left's, so every level
// is the one `muravel room` gives for that placement at the same order.
//
// Where the left and right walls reflect alike at every frequency, the pair,
// which stands symmetric about the centre line, makes the room symmetric
// too: the right speaker's sum at a seat is the left speaker's at the seat
// mirrored across the centre line. The seats of a search are themselves
// symmetric (the main one on the centre line, a sofa's offsets in pairs), so
// the left speaker's sums at the seats give the right speaker's as well, and
// a placement costs half the sums. Its levels then agree with `muravel room`
// to the last few bits only (about 1e-13 dB: the same images, added in
// another order), not bit for bit.
//
// Above the early orders the late reflections are shared between
// placements: their images split into two halves along the run axis
// (LateHalf), each of which depends on the speaker's and the seat's
// coordinates along it only through their difference or their sum, which a
// grid repeats. Each half is worked out once for every placement with the
// same key (the other coordinates, and the difference or sum held to about
// 1e-9 m), from the key alone, so the levels are the same bits for any
// number of threads; they agree with `muravel room` to the rounding of the
// halves' buffers (within 2e-4 dB at a dip 40 dB down, 1e-5 dB elsewhere).
struct PlacementModel {
    PairModel pair;
    bool mirrored = false;  // the left and right walls' reflection factors are the same at every frequency

    size_t frequencies() const { return pair.wavenumber_per_m.size(); }
};

// The model of a checked spec's room, absorption, order, band and speed of
// sound; its speakers and seats are not used.
PlacementModel makePlacementModel(const RoomSpec& spec);

// Levels of the grid's placements in that room. The grid and the model must
// outlive every PlacementLevels made.
PlacementLevelsFactory roomLevels(const PlacementGrid& grid, const PlacementModel& model);

} // namespace muravel::room
