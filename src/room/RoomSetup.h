#pragma once
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// Every setting of a room as given (on the command line, in a room file),
// lengths in metres: what a room file holds and the command line changes.
struct RoomSetup {
    std::optional<RoomSize> size;
    std::vector<Point> speakers;
    std::vector<Point> seats;
    BoundaryAbsorption absorption{};
    int order = kDefaultOrder;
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

// The octave-band coefficients of a setting.
OctaveCoefficients coefficientsOf(const AbsorptionSetting& setting);

// Refuses (RoomSettingError) what no room can be computed with, short of
// its speakers and seats: an order, points per octave or speed of sound out
// of range, a band with fewer than two frequencies (or beyond 100000), a size
// that is not positive, a speaker or seat given outside the room.
void checkRoomSetup(const RoomSetup& setup);

// The model's description of the room; refuses (RoomSettingError) a room
// without a size, a speaker or a seat, and whatever checkRoomSetup and
// checkRoomSpec refuse.
RoomSpec roomSpecOf(const RoomSetup& setup);

} // namespace muravel::room
