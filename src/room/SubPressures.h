#pragma once
#include <cstddef>
#include <vector>

#include "room/Geometry.h"
#include "room/PlacementScore.h"
#include "room/RoomResponse.h"
#include "room/SourceFilters.h"

namespace muravel::room {

// What the subwoofer search tries at one position: a gain, a delay and a
// polarity, as `--sub x,y,z,gain=DB,delay=MS,invert` gives them.
struct SubTuning {
    double gain_db = 0.0;
    double delay_ms = 0.0;
    bool invert = false;
};

// The chain of a subwoofer with the setting: the setting's gain, delay
// (delay_ms / 1000, as the room's settings convert it) and polarity, the
// filters' crossover half and roll-off.
SourceChain subChainOf(const SubTuning& setting, const SourceChain& filters);

// Everything a trial of subwoofer settings needs, worked out once: the
// mains' pressure at every seat and frequency with their chains (the sum
// `muravel room` makes of them), and each candidate position's image sum at
// every seat and frequency alone, before any setting or filter. A trial then
// costs a sum over the sources, not over their images.
struct SubPressureTable {
    std::vector<double> frequencies_hz;
    size_t seats = 0;
    std::vector<Point> positions;
    std::vector<double> mainsRe, mainsIm;  // [seat * frequencies + k]
    std::vector<double> re, im;            // [(position * seats + seat) * frequencies + k]
    SourceChain subFilters;                // the subwoofers' crossover half and roll-off
    ChainFilters filters;                  // subFilters' at every frequency

    size_t frequencies() const { return frequencies_hz.size(); }
    size_t at(size_t position, size_t seat) const { return (position * seats + seat) * frequencies(); }
};

// The table of a room: spec holds the mains (speakers, their chains or none)
// and the seats, at the band and order the subwoofers are scored at; every
// position is a subwoofer with the filters of subFilters (whose gain, delay
// and polarity are not used). The sums share out over `jobs` threads, each
// made alone, so the table is the same bits for any number of them. Throws
// std::invalid_argument with the room's reason where the spec with the
// positions as subwoofers cannot be computed (a position outside the room or
// at a seat). progress is called after each sum, under a lock.
SubPressureTable makeSubPressureTable(const RoomSpec& spec, const std::vector<Point>& positions,
                                      const SourceChain& subFilters, unsigned jobs,
                                      const ResponseProgress& progress = {});

// The levels and the score of a trial: the mains and a subwoofer at each of
// the positions given, with its setting, added seat by seat and frequency by
// frequency as `muravel room` adds its sources (the mains in their order, then
// the subwoofers in the order given), so that room, given the same sources,
// gives the same levels to the bit. Keeps its buffers between trials; one
// per thread.
class SubTrial {
public:
    explicit SubTrial(const SubPressureTable& table);

    // level_db[seat * frequencies + k], for `subs` subwoofers at the table's
    // positions[position[i]] with settings[i].
    void levels(const size_t* position, const SubTuning* settings, size_t subs, double* level_db);
    // The score of those levels by the metric, each seat's extremes into
    // extremes (one per seat) when it is not null.
    double score(const size_t* position, const SubTuning* settings, size_t subs, PlaceMetric metric,
                 SeatExtremes* extremes = nullptr);

    const SubPressureTable& table() const { return table_; }

private:
    const SubPressureTable& table_;
    std::vector<double> re_, im_, level_;
    std::vector<SeatExtremes> extremes_;
};

} // namespace muravel::room
