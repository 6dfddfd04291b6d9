#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "room/RoomSetup.h"

namespace muravel::room {

// The one reading of a room's settings from text, for the command line and
// the room file alike: the lengths, positions, absorption, band and order as
// typed. A refusal is a RoomSettingError naming the setting and the fault.

// The settings as typed; a setting left out keeps the room file's value, or
// the default.
struct RoomSetupTexts {
    std::optional<std::string> size;
    std::vector<std::string> speakers;
    std::vector<std::string> seats;
    std::optional<std::string> pair;  // FRONT,APART,HEIGHT
    std::optional<std::string> absorption;
    std::optional<std::string> order;  // "auto" or a whole number
    bool exact = false;
    std::optional<std::string> band;
    std::optional<int> pointsPerOctave;
    std::optional<std::string> units;
    std::optional<double> speedOfSound_mps;
};

// m, cm, mm, ft or in; `what` names the setting in the refusal.
LengthUnit unitOf(std::string_view text, std::string_view what);

// The absorption of a value text: a number from 0 to 1 or a material name;
// nullopt with the reason in error.
std::optional<AbsorptionSetting> absorptionOf(std::string_view text, std::string& error);
// One value or material for all six boundaries, or NAME=VALUE pairs with
// NAME left, right, front, back, floor, ceiling or walls (the four walls; a
// wall named on its own wins over walls): the boundaries named set, the
// others left as they are.
void applyAbsorption(std::string_view text, BoundaryAbsorption& absorption);
// "LO..HI" in hertz.
void applyBand(std::string_view text, RoomSetup& setup);
// The image order: "auto" (nullopt) or a whole number from 0 to kMaxOrder.
std::optional<int> orderOf(std::string_view text, std::string_view what);

// The typed settings over `setup` (from a room file, or the defaults).
// Speakers and seats given replace the file's; the pair adds two speakers on
// the room's centre line, FRONT from the front wall, APART from each other,
// HEIGHT above the floor. The units given become the setup's.
void applyTexts(const RoomSetupTexts& texts, RoomSetup& setup);

// The materials' names, for help texts.
std::string materialList();

} // namespace muravel::room
