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
    std::vector<std::string> subs;    // x,y,z[,gain=DB][,delay=MS][,invert]
    std::optional<std::string> crossover;     // hertz
    std::optional<std::string> mainsRollOff;  // F3[,Q] or ported:F3
    std::optional<std::string> subRollOff;
    bool noSubs = false;  // the room file's subwoofers, crossover and roll-offs left out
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

// A subwoofer: x,y,z (lengths in `unit` unless they carry their own), then
// any of gain=DB (-60 to +30), delay=MS (0 to 1000) and invert, each once.
SubSetting subOf(std::string_view text, LengthUnit unit);
// A low end: F3[,Q] (or sealed:F3[,Q]) for a sealed box's 2nd-order high
// pass, Q 0.707 unless given; ported:F3 for a 4th-order Butterworth high pass.
// `what` names the option in the refusal.
RollOff rollOffOf(std::string_view text, std::string_view what);
// The same written back, as rollOffOf reads it.
std::string rollOffText(const RollOff& rollOff);
// A crossover frequency in hertz, above 0 and at most 20000.
double crossoverOf(std::string_view text, std::string_view what);
// The limits of a subwoofer's gain and delay.
inline constexpr double kMostSubGain_db = 30.0, kLeastSubGain_db = -60.0, kMostSubDelay_ms = 1000.0;

// The typed settings over `setup` (from a room file, or the defaults).
// Speakers and seats given replace the file's; the pair adds two speakers on
// the room's centre line, FRONT from the front wall, APART from each other,
// HEIGHT above the floor. Subwoofers given replace the file's. The units
// given become the setup's.
void applyTexts(const RoomSetupTexts& texts, RoomSetup& setup);

// The materials' names, for help texts.
std::string materialList();

} // namespace muravel::room
