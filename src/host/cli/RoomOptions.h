#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/RoomSettings.h"

namespace CLI {
class App;
}

namespace muravel::host {

// The six menu settings as a command's options take them, as typed. An
// option left out keeps the value the program starts with.
struct RoomOptionTexts {
    std::optional<std::string> roomHeight;
    std::optional<std::string> listenDistance;
    std::optional<std::string> floor;
    std::optional<std::string> side;
    std::optional<std::string> rear;
    std::optional<std::string> resolution;
};

// Adds --room-height, --listen, --floor, --side, --rear and --resolution.
void addRoomOptions(CLI::App& command, RoomOptionTexts& texts);

// A setting the menu's entry could not have stored; the message names the
// option and says what is wrong.
struct SettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A typed text as the menu's entry field stores it: code page 437, letters
// a to z as capitals, blank-padded to the field's six characters. Refuses a
// text the field cannot hold: longer than six characters (blanks beyond the
// sixth aside), or with a character that cannot be typed into it.
std::string entryTextOf(std::string_view option, std::string_view typed);

// The settings of the options, each text through the entry's rules and each
// distance read from its text as the menu reads it. Refuses a distance with
// no number in it or one outside -32768 to 32767. The resolution name is
// stored as it is; what it means is the curve's to decide.
shell::RoomSettings roomSettingsFrom(const RoomOptionTexts& texts);

} // namespace muravel::host
