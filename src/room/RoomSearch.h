#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "room/PlacementGrid.h"
#include "room/PlacementScore.h"

namespace muravel::room {

// The exhaustive search of `muravel place`: every placement of the grid that
// the rules leave in is scored from its levels at the band's frequencies, on
// as many threads as asked, keeping only the best few and streaming the rest
// in the order of the grid. The result does not depend on the threads: every
// placement is worked out alone by the same code, and the best are ranked by
// a total order (the score, then the position in the grid).

// What works out the levels of one placement. Each thread has its own, made
// before the threads start, so one can keep buffers and whatever it has
// worked out for earlier placements.
class PlacementLevels {
public:
    virtual ~PlacementLevels() = default;
    // The level of every seat (seatsOf's order) at every band frequency, in
    // dB, seat by seat: level_db[seat * frequencies + k].
    virtual void levels(const PairPlacement& placement, double* level_db) = 0;
};
using PlacementLevelsFactory = std::function<std::unique_ptr<PlacementLevels>()>;

struct RoomSearch {
    PlacementGrid grid;
    PlaceMetric metric = PlaceMetric::StdDev;
    size_t frequencies = 0;  // of the band, at least 1
    size_t top = 10;         // how many of the best to keep
};

// A placement that was scored.
struct ScoredPlacement {
    int64_t index = 0;  // its position in the grid
    PairPlacement placement;
    double score_db = 0.0;
    std::vector<SeatExtremes> seats;  // in seatsOf's order
};

// True when a ranks before b: the lower score, ties (and scores that are not
// numbers, which rank last) going to the earlier position in the grid.
bool ranksBefore(const ScoredPlacement& a, const ScoredPlacement& b);

struct SearchSummary {
    std::vector<ScoredPlacement> best;  // best first, at most top
    int64_t gridSize = 0;               // every placement, left out or not
    int64_t scored = 0;
    std::array<int64_t, kLeftOutKinds> leftOut{};  // by LeftOut, None unused
    std::chrono::steady_clock::duration elapsed{};
    unsigned threads = 0;  // that searched: the jobs asked for, no more than the placements or than started
};

// Called on the searching thread with every placement scored, in the order of
// the grid; what it is handed is valid during the call only.
using PlacementSink = std::function<void(const ScoredPlacement&)>;
// Called on the searching thread about ten times a second while the search
// runs, with the placements scored so far, of all those the rules keep (what
// the work is; one left out costs nothing), and the time since the start.
using RoomSearchProgress =
    std::function<void(int64_t done, int64_t total, std::chrono::steady_clock::duration elapsed)>;

// How many placements the rules leave out for each reason, and at None how
// many they keep, without working out any level: quick, for a refusal before
// a long search.
std::array<int64_t, kLeftOutKinds> countLeftOut(const PlacementGrid& grid);
// The position of the first placement the rules keep, or -1 for none; as quick.
int64_t firstKept(const PlacementGrid& grid);

// Searches the grid (free of gridProblem) on jobs threads (at least one);
// when the system cannot start that many, on as many as it starts, down to
// the calling thread alone, with the same result. The memory it takes
// depends on the threads and top, not on the grid's size; what the threads'
// levels need is had before any work is done, or std::bad_alloc is thrown.
SearchSummary searchRoom(const RoomSearch& search, const PlacementLevelsFactory& makeLevels, unsigned jobs,
                         const PlacementSink& sink = {}, const RoomSearchProgress& onProgress = {});

} // namespace muravel::room
