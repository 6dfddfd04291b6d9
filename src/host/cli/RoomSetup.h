#pragma once
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "room/RoomResponse.h"
#include "room/Units.h"

namespace muravel::host {

// One boundary's absorption as the user gave it: a material of the table or
// a number.
struct AbsorptionSetting {
    std::string material;  // empty for a number
    double value = room::kDefaultAbsorption;
};

// Every setting of `muravel room`, lengths in metres: what a room file holds
// and the command line changes.
struct RoomSetup {
    std::optional<room::RoomSize> size;
    std::vector<room::Point> speakers;
    std::vector<room::Point> seats;
    std::array<AbsorptionSetting, room::kBoundaryCount> absorption{};
    int order = room::kDefaultOrder;
    double bandLow_hz = room::kDefaultBandLow_hz;
    double bandHigh_hz = room::kDefaultBandHigh_hz;
    int pointsPerOctave = room::kDefaultPointsPerOctave;
    double speedOfSound_mps = room::kDefaultSpeedOfSound_mps;
};

// The options of the command line as typed; a setting left out keeps the
// room file's value, or the default.
struct RoomSetupTexts {
    std::optional<std::string> size;
    std::vector<std::string> speakers;
    std::vector<std::string> seats;
    std::optional<std::string> pair;  // FRONT,APART,HEIGHT
    std::optional<std::string> absorption;
    std::optional<int> order;
    std::optional<std::string> band;
    std::optional<int> pointsPerOctave;
    std::optional<std::string> units;
    std::optional<double> speedOfSound_mps;
};

// A value the command refuses; the message names the option and the fault.
struct RoomSettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The absorption of a value text: a number from 0 to 1 or a material name.
AbsorptionSetting absorptionOf(const std::string& text, std::string& error);
// "left=A,right=A,...": the boundaries named set, the others left as they are.
void applyAbsorption(const std::string& text, std::array<AbsorptionSetting, room::kBoundaryCount>& absorption);
// "LO..HI" in hertz.
void applyBand(const std::string& text, RoomSetup& setup);

// The command line's settings over `setup` (from a room file, or the
// defaults). Speakers and seats given on the command line replace the file's;
// --pair adds two speakers on the room's centre line, FRONT from the front
// wall, APART from each other, HEIGHT above the floor.
void applyTexts(const RoomSetupTexts& texts, RoomSetup& setup);

// The model's description of the room; refuses (RoomSettingError) a room
// without a size, a speaker or a seat, and whatever room::checkRoomSpec refuses.
room::RoomSpec roomSpecOf(const RoomSetup& setup);

// The octave-band coefficients of a setting.
room::OctaveCoefficients coefficientsOf(const AbsorptionSetting& setting);

// The list of materials for --help.
std::string materialList();

} // namespace muravel::host
