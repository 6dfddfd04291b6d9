#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "room/Geometry.h"
#include "room/ImageSources.h"
#include "room/LateReflections.h"
#include "room/Materials.h"
#include "room/SourceFilters.h"

namespace muravel::room {

inline constexpr double kDefaultSpeedOfSound_mps = 343.0;
inline constexpr double kDefaultAbsorption = 0.1;
// The order `--order N` and the automatic order may reach: beyond kEarlyOrder
// the late reflections are summed through their impulse response
// (LateReflections.h), whose cost grows with the images, not with the band.
inline constexpr int kMaxOrder = 300;
inline constexpr double kDefaultBandLow_hz = 20.0;
inline constexpr double kDefaultBandHigh_hz = 300.0;
inline constexpr int kDefaultPointsPerOctave = 24;

// The frequencies lo * 2^(k / pointsPerOctave) for k = 0, 1, ... while they
// stay at or below hi, hi itself counted when a frequency misses it by a
// relative 1e-9 or less (so 20..320 at 24 per octave ends on 320). Each
// frequency from the second octave on is exactly twice the one
// pointsPerOctave below it.
std::vector<double> bandFrequencies(double lo_hz, double hi_hz, int pointsPerOctave);

// A whole room as plain values: everything its response depends on.
struct RoomSpec {
    RoomSize size;
    std::vector<Point> speakers;  // the mains, then the subwoofers
    // Each speaker's gain, delay, polarity and filters, applied to its
    // pressure before the speakers add; empty, or one per speaker (empty:
    // every speaker plays the same signal in phase).
    std::vector<SourceChain> chains;
    size_t subwoofers = 0;  // the last of the speakers that are subwoofers, for the words said of them
    std::vector<Point> seats;
    // Each boundary's absorption by octave band (a number is the same in every band).
    std::array<OctaveCoefficients, kBoundaryCount> absorption = {
        flatAbsorption(kDefaultAbsorption), flatAbsorption(kDefaultAbsorption), flatAbsorption(kDefaultAbsorption),
        flatAbsorption(kDefaultAbsorption), flatAbsorption(kDefaultAbsorption), flatAbsorption(kDefaultAbsorption)};
    int order = kEarlyOrder;
    // Every image summed term by term at every frequency, the reference; off,
    // the images of more than kEarlyOrder reflections go through the late
    // reflections' impulse response (or, in a room and band where that would
    // not fit, the exact sum all the same). The exact sum takes orders up to
    // kMaxImageOrder only.
    bool exact = false;
    double speedOfSound_mps = kDefaultSpeedOfSound_mps;
    std::vector<double> frequencies_hz;
    // Off only to compare with the four-boundary model, which does not weaken
    // a path with its length.
    bool spreadingLoss = true;
};

// Why the room cannot be computed, or nullopt when it can: a size that is not
// positive, a speaker or seat outside the room or on a wall, a seat at a
// speaker, an absorption outside [0, 1], an order outside 0..kMaxImageOrder,
// a speed of sound that is not positive, fewer than two frequencies, no
// speaker or no seat, chains that are neither none nor one per speaker, a
// chain's gain or delay that is not finite, a crossover, F3 or Q that is not
// positive.
std::optional<std::string> checkRoomSpec(const RoomSpec& spec);

// The six reflection factors at each frequency of the spec.
std::vector<PerBoundary> reflectionFactors(const RoomSpec& spec);

// Levels in dB relative to one speaker's free-field pressure at 1 m, 20 log10 |p|,
// per seat and frequency.
struct RoomResponse {
    std::vector<double> frequencies_hz;
    size_t seatCount = 0;
    std::vector<double> level_db;  // [seat * frequencies + frequency]

    double level(size_t seat, size_t frequency) const { return level_db[seat * frequencies_hz.size() + frequency]; }
};

// The response of a checked spec (checkRoomSpec gave nullopt); throws
// std::invalid_argument otherwise.
RoomResponse computeRoomResponse(const RoomSpec& spec);

// After each speaker and seat pair: how many of how many are done.
using ResponseProgress = std::function<void(size_t done, size_t total)>;
RoomResponse computeRoomResponse(const RoomSpec& spec, const ResponseProgress& progress);

// The same on `jobs` threads (at least one; fewer when the system cannot start
// them all): the speaker and seat pairs share out over the threads, each
// pair's sum made alone and the speakers added in their order at each seat,
// so the levels are the same bits for any number of threads.
RoomResponse computeRoomResponse(const RoomSpec& spec, const ResponseProgress& progress, unsigned jobs);

// The complex pressure sum per seat and frequency, for callers that combine
// responses themselves: re and im laid out as RoomResponse::level_db.
void computeRoomPressure(const RoomSpec& spec, std::vector<double>& re, std::vector<double>& im,
                         const ResponseProgress& progress = {}, unsigned jobs = 1);

// What the pressure of one speaker at one seat needs, built once per room and
// band and shared read-only by every thread: the early images (all of them
// for the exact sum) with their gains, and the late model beyond them.
struct PairModel {
    RoomSize size;
    bool spreadingLoss = true;
    int order = 0;
    ImageLattice lattice;
    ImageGains gains;
    std::vector<double> wavenumber_per_m;
    bool late = false;  // the images above kEarlyOrder go through lateModel
    LateModel lateModel;
};

PairModel makePairModel(const RoomSpec& spec);

// The pressure of the source's images at the seat (the source's images placed
// by placeImages with the model's lattice), added to (re, im); the late part
// uses `impulse` as its buffer and leaves it cleared.
void addPairPressure(const PairModel& model, const SourceImages& images, const Point& source, const Point& seat,
                     std::span<double> re, std::span<double> im, LateImpulse& impulse);

} // namespace muravel::room
