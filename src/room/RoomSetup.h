#pragma once
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "room/ImageOrder.h"
#include "room/RoomResponse.h"
#include "room/Units.h"

namespace muravel::room {

// One boundary's absorption as the user gave it: a material of the table or
// a number.
struct AbsorptionSetting {
    std::string material;  // empty for a number
    double value = kDefaultAbsorption;
};
using BoundaryAbsorption = std::array<AbsorptionSetting, kBoundaryCount>;

// A stereo pair on the room's centre line: FRONT from the front wall, APART
// from each other, HEIGHT above the floor.
struct PairSetting {
    double front_m = 0.0;
    double apart_m = 0.0;
    double height_m = 0.0;
};

// A subwoofer as given: where it stands, its level, delay and polarity.
struct SubSetting {
    Point at;
    double gain_db = 0.0;
    double delay_ms = 0.0;
    bool invert = false;
};

// Every setting of a room as given (on the command line, in a room file),
// lengths in metres: what a room file holds and the command line changes.
struct RoomSetup {
    std::optional<RoomSize> size;
    std::vector<Point> speakers;        // given one by one
    std::optional<PairSetting> pair;    // two more, kept as given
    std::vector<SubSetting> subs;       // after the speakers, in the order given
    // The mains high-passed and the subwoofers low-passed at this frequency
    // (a 4th-order Linkwitz-Riley pair); without it every source plays the
    // whole band.
    std::optional<double> crossover_hz;
    std::optional<RollOff> mainsRollOff;  // the speakers' low end
    std::optional<RollOff> subRollOff;    // the subwoofers'
    std::vector<Point> seats;
    BoundaryAbsorption absorption{};
    // The image order, or nullopt for the automatic one (ImageOrder.h).
    std::optional<int> order;
    // The exact term-by-term sum at every order (not kept in a room file).
    bool exact = false;
    double bandLow_hz = kDefaultBandLow_hz;
    double bandHigh_hz = kDefaultBandHigh_hz;
    int pointsPerOctave = kDefaultPointsPerOctave;
    double speedOfSound_mps = kDefaultSpeedOfSound_mps;
    // The unit the user works in: of the lengths given without one, and of
    // every length written back.
    LengthUnit unit = LengthUnit::Metre;
};

// A value refused; the message names the setting and the fault.
struct RoomSettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every speaker: those given one by one, then the pair's two (left, right),
// which need the room's size to find its centre line.
std::vector<Point> speakersOf(const RoomSetup& setup);

// The filters, gain, delay and polarity of each of speakersOf's speakers,
// then of each subwoofer; empty when every source plays the signal as it is.
std::vector<SourceChain> chainsOf(const RoomSetup& setup);

// The octave-band coefficients of a setting.
OctaveCoefficients coefficientsOf(const AbsorptionSetting& setting);

// Refuses (RoomSettingError) what no room can be computed with, short of
// its speakers and seats: an order, points per octave or speed of sound out
// of range, a band with fewer than two frequencies (or beyond 100000), a size
// that is not positive, a speaker, subwoofer or seat given outside the room,
// a crossover or sub roll-off without a subwoofer.
void checkRoomSetup(const RoomSetup& setup);

// The model's description of the room; refuses (RoomSettingError) a room
// without a size, a speaker or a seat, and whatever checkRoomSetup and
// checkRoomSpec refuse.
RoomSpec roomSpecOf(const RoomSetup& setup);

// The order the setup asks for, into the spec: a fixed one is left as it is
// (nullopt); the automatic one is chosen for the spec's room, speakers, seats
// and band on `jobs` threads and returned with how well it converged.
std::optional<OrderChoice> settleOrder(const RoomSetup& setup, RoomSpec& spec, unsigned jobs);

} // namespace muravel::room
