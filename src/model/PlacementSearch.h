#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/PathTable.h"
#include "model/Sweep.h"

namespace muravel::model {

// Where to put the speakers: every placement of a grid of floor, side and
// rear distances swept with the same path table and response code as the
// curve display, each scored by how unevenly its levels spread over a band.

// Whole-inch distances first_in, first_in + step_in, ... not beyond last_in.
struct DistanceRange {
    int16_t first_in = 0;
    int16_t last_in = 0;
    int16_t step_in = 1;

    // How many distances the range holds (first_in <= last_in, step_in >= 1).
    int32_t count() const { return (int32_t(last_in) - int32_t(first_in)) / int32_t(step_in) + 1; }
    int16_t at(int32_t index) const { return int16_t(int32_t(first_in) + index * int32_t(step_in)); }
};

// How a placement's levels over the band are scored; lower is better.
enum class SpreadMetric : uint8_t {
    StdDev,  // standard deviation of the levels about their mean
    Range,   // highest level minus lowest
    Notch,   // the deepest dip: the mean minus the lowest level
};
// "stddev", "range", "notch".
std::string_view metricName(SpreadMetric metric);
// The metric of a name as metricName gives it; false for any other text.
bool metricOf(std::string_view name, SpreadMetric& metric);

// The frequencies whose levels are scored, both ends included.
struct FrequencyBand {
    float low_hz = 21.0f;
    float high_hz = 300.0f;
};

// What the search is asked: the room as it stays (the starting room's unless
// told), and the distances it tries.
struct PlacementSearch {
    int16_t roomHeight = kStartingRoom.roomHeight;  // 0: sloped ceiling
    int16_t listenDistance = kStartingRoom.listenDistance;
    // The surfaces of the three boundaries, the same at every distance.
    SurfaceTreatment floorSurface = kStartingRoom.floorSurface;
    SurfaceTreatment sideSurface = kStartingRoom.sideSurface;
    SurfaceTreatment rearSurface = kStartingRoom.rearSurface;
    DistanceRange floor{20, 48, 1};
    DistanceRange side{12, 120, 1};
    DistanceRange rear{6, 120, 1};
    float stepFactor = 1.017f;  // SHIGH
    FrequencyBand band{};
    SpreadMetric metric = SpreadMetric::StdDev;
};

// The largest grid a search takes: minutes of work on one core.
inline constexpr int64_t kMaxPlacements = 20'000'000;

// What is wrong with a search, in a sentence naming the option concerned, or
// an empty text when it can run: ranges that run backwards or have a step
// below 1, a grid beyond kMaxPlacements, floor distances above the ceiling,
// a band outside the sweep or holding fewer than two of its frequencies.
std::string searchProblem(const PlacementSearch& search);

// One speaker position.
struct Placement {
    int16_t floor_in = 0;
    int16_t side_in = 0;
    int16_t rear_in = 0;
};

// The placement at a position of the grid: the rear distance runs fastest,
// then the side, then the floor.
Placement placementAt(const PlacementSearch& search, int64_t index);
int64_t placementCount(const PlacementSearch& search);

// The room of a placement: the search's room and surfaces at the
// placement's three distances.
RoomGeometry placementGeometry(const PlacementSearch& search, Placement placement);

// The sweep's frequencies that lie in the band, with their gains: the same
// single-precision values the curve display steps through.
SweepGrid bandGrid(float stepFactor, FrequencyBand band);

// A placement's score and the extremes of its levels over the band; the
// points are indices into the band's frequencies (the first one where a level
// occurs more than once).
struct BandSpread {
    float score_db = 0.0f;
    float lowest_db = 0.0f;
    float highest_db = 0.0f;
    uint16_t lowestPoint = 0;
    uint16_t highestPoint = 0;
};

// The score of count levels (count at least 1), the mean worked out in double
// precision.
BandSpread bandSpread(const float* level_db, size_t count, SpreadMetric metric);

// A placement of the grid and its spread.
struct RankedPlacement {
    int64_t index = 0;
    BandSpread spread;
};

// The best placements offered, at most count of them, in a heap of that
// size: a placement ranks before another by its lower score, ties going to
// the earlier grid position. Memory stays the same however many are offered.
class BestPlacements {
public:
    explicit BestPlacements(size_t count);
    void offer(int64_t index, const BandSpread& spread);
    // Takes in the placements another heap kept.
    void merge(const BestPlacements& other);
    // Best first.
    std::vector<RankedPlacement> ranked() const;

private:
    size_t count_;
    std::vector<RankedPlacement> heap_;
};

// What a search gives: the band the scores are over, how many placements
// were scored, and the best of them, best first.
struct SearchResult {
    SweepGrid band;
    int64_t placements = 0;
    std::vector<RankedPlacement> best;
};

// Called on the searching thread about ten times a second while the search
// runs, with the placements done, of all, and the time since the start.
using SearchProgress = std::function<void(int64_t done, int64_t total, std::chrono::steady_clock::duration elapsed)>;

// Every row of the grid as it is scored (one floor and side distance, every
// rear distance), for output of every placement in memory that does not grow
// with the grid.
struct SearchRows {
    // On the scoring threads, once per row, rows in any order: the count
    // placements from grid position first. What it puts in text (empty at
    // the call) is what write is given.
    std::function<void(int64_t first, const BandSpread* spreads, size_t count, std::string& text)> take;
    // On the thread that called the search, each row's text in grid order;
    // what it throws ends the search and is thrown on. Without it, no row is
    // held back to keep the order.
    std::function<void(const std::string& text)> write;
    // The most bytes take puts in text for one placement: every text buffer
    // is made that large before the threads start, so none grows while they
    // run.
    size_t textPerPlacement = 0;
};

// Scores every placement on jobs threads (at least one), keeping the best
// `top` of them; when the system cannot start that many threads, on as many
// as it starts, down to the calling thread alone. The search must be free of
// problems (searchProblem); the scores do not depend on jobs. Memory that
// cannot be had throws std::bad_alloc before any work is done. The terms that stay the same along the grid
// are worked out once: the floor's for each floor distance, the side wall's
// for each row; each thread takes whole rows. Every score is bit for bit the
// one placementSpread gives.
SearchResult searchPlacements(const PlacementSearch& search, unsigned jobs, size_t top,
                              const SearchProgress& onProgress = {}, const SearchRows* rowOutput = nullptr);

// One placement's spread worked out on its own, as the curve display sweeps
// it: the path table, the response at every frequency of the band, the
// score. What the search computes, the plain way.
BandSpread placementSpread(const PlacementSearch& search, const SweepGrid& band, Placement placement);

} // namespace muravel::model
