#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "room/SourceFilters.h"
#include "room/PlacementGrid.h"
#include "room/PlacementModel.h"
#include "room/PlacementScore.h"

namespace muravel::room {

// A map of where to sit: every seat position of a grid over the floor, at
// one height, scored with the speakers where they stand by the metric of the
// placement search. Speakers that are a pair of the search (searchPairOf)
// are scored by the search's own levels, a row of seats at a time, so each
// score on the centre line is the one `muravel place` gives for that pair
// and seat, to the last bit; other speakers by the sum of `muravel room`,
// term for term, so each score is that of room's levels at the seat.

// Within this distance of a speaker, seen from above, its direct sound
// outweighs the room's reflections, so every position there scores well and
// none is a seat to listen from: the map leaves them out.
inline constexpr double kSpeakerClearance_m = 0.5;

// The grid, in its unit (metresPerUnit metres each), the room and the
// speakers in metres: the positions across (x) and along (y) are the whole
// multiples of the step that keep minWall from every wall; those within
// kSpeakerClearance_m of a speaker are left out.
struct SeatMapGrid {
    RoomSize room;
    std::vector<Point> speakers;
    // Each speaker's gain, delay, polarity and filters (RoomSpec's chains):
    // empty, or one per speaker, at the frequencies of the band (those of the
    // model the grid is scored with).
    std::vector<SourceChain> chains;
    std::vector<double> frequencies_hz;
    double metresPerUnit = 1.0;
    LengthRange across;  // x from the left wall
    LengthRange along;   // y from the front wall
    double seatHeight = 1.0;

    int64_t size() const { return across.count() * along.count(); }
    // Position i, x running fastest, in metres.
    Point seatAt(int64_t index) const;
    // False for a position within kSpeakerClearance_m of a speaker.
    bool keeps(int64_t index) const;
};

// The most positions a map takes.
inline constexpr int64_t kMaxMapSeats = 1'000'000;

// The grid for a step and a minimum distance to the walls, all in the unit.
// Writes to problem why it holds no seat, or holds too many, in a sentence
// naming the option (a step that is not positive, a seat height too near the
// floor or the ceiling, a room too small for the step and the distance, more
// than kMaxMapSeats positions), lengths written by lengthText; leaves it
// empty for a grid that can be scored.
SeatMapGrid seatMapGridOf(const RoomSize& room, const std::vector<Point>& speakers, double metresPerUnit, double step, double minWall, double seatHeight,
                          std::string& problem, const LengthText& lengthText = metresText);

struct SeatMapResult {
    std::vector<double> score_db;  // by position; NaN at one left out
    int64_t best = -1;             // the lowest score, the first of equals; -1 when none was scored
    std::chrono::steady_clock::duration elapsed{};
    unsigned threads = 0;
};

// The placement search's pair that stands exactly where two speakers do:
// the same height and distance from the front wall, either side of the
// centre line, the left one first; nullopt for any other speakers.
std::optional<PairPlacement> searchPairOf(const RoomSize& room, const std::vector<Point>& speakers);

// Called about ten times a second on the calling thread: positions scored,
// of all the grid keeps.
using SeatMapProgress =
    std::function<void(int64_t done, int64_t total, std::chrono::steady_clock::duration elapsed)>;

// Scores every position the grid keeps with its speakers, in a model's room
// (makePlacementModel), on jobs threads; the result does not depend on them.
SeatMapResult scoreSeatMap(const SeatMapGrid& grid, const PlacementModel& model, PlaceMetric metric, unsigned jobs,
                           const SeatMapProgress& progress = {});

} // namespace muravel::room
